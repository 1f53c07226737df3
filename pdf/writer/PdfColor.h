// A colour value as callers fill it in: the kind of its colour space and its components.
// Kinds: 0 DeviceGray, 1 DeviceRGB, 2 DeviceCMYK, 7 Indexed, 8 Pattern over a tiling
// pattern, 9 Pattern over a shading pattern, 13 none. Components are not clamped here;
// the colour spaces clamp when they convert.
#pragma once

#include <string>
#include <vector>

namespace PDFExport
{
enum PdfColorKind : int
{
    kPdfColorGray = 0,
    kPdfColorRGB = 1,
    kPdfColorCMYK = 2,
    kPdfColorIndexed = 7,
    kPdfColorPattern = 8,
    kPdfColorShading = 9,
    kPdfColorNone = 13,
};

struct CPdfColor
{
    int kind = kPdfColorNone;
    std::vector<double> components = {0.0, 0.0, 0.0};
    // Resource name of the pattern, for kind 8.
    std::string name;
    // Above 0: the components are samples of that many bits.
    int bitsPerComponent = 0;

    // Stores kinds 0 to 11 and fits the components to the kind's layout (the leading values
    // kept, 0.0 added; emptied together with the name for 8). True only for the kinds with
    // a layout (0, 1, 2, 7, 8); a kind outside 0 to 11 is refused without change.
    bool SetKind(int newKind);
    void SetRGB(double r, double g, double b);
    void SetCMYK(double c, double m, double y, double k);
};

// Red, green and blue in [0, 1].
struct RgbTriple
{
    double r = 0.0;
    double g = 0.0;
    double b = 0.0;

    // Each value clamped to [0, 1].
    void Set(double red, double green, double blue);
};

// Clamps to [0, 1].
double ClampUnit(double value);
} // namespace PDFExport
