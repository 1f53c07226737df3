// The drawing state of a page: the text state (current font and size), the current
// transformation matrix and the current stroke and fill colour spaces with their colours. The page owns the
// record; the record owns its two colour spaces.
#pragma once

#include "pdf/writer/PdfColorSpace.h"
#include "pdf/writer/TextFont.h"

#include <memory>
#include <string>

namespace PDFExport
{
// An affine matrix [a b c d e f] of the PDF convention: a point is a row vector, so
// A * B applies A first.
template <typename T> struct TPdfMatrix
{
    T a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

    TPdfMatrix operator*(const TPdfMatrix& m) const
    {
        return {a * m.a + b * m.c, a * m.b + b * m.d,       c * m.a + d * m.c,
                c * m.b + d * m.d, e * m.a + f * m.c + m.e, e * m.b + f * m.d + m.f};
    }
};
using CPdfMatrix = TPdfMatrix<double>;
// Text matrices are built in single precision.
using CPdfTextMatrix = TPdfMatrix<float>;

class CPdfTextState
{
public:
    virtual ~CPdfTextState() = default;

    double m_charSpacing = 0.0;
    double m_wordSpacing = 0.0;
    double m_horizontalScaling = 100.0;
    double m_leading = 0.0;
    double m_fontSize = 12.0;
    // Not owned.
    ITextFont* m_font = nullptr;
    int m_renderMode = 0;
    double m_rise = 0.0;
};

class CPdfGraphicsState
{
public:
    CPdfGraphicsState() { Reset(); }
    CPdfGraphicsState(const CPdfGraphicsState&) = delete;
    CPdfGraphicsState& operator=(const CPdfGraphicsState&) = delete;

    // Default text state, DeviceGray black for stroke and fill.
    void Reset();

    // The operator line that sets the current colour of the fill ("g", "rg", "k", "sc",
    // "scn") or stroke ("G", "RG", "K", "SC", "SCN") space; empty for a space without one.
    std::string GetFillColorOperator() const;
    std::string GetStrokeColorOperator() const;

    CPdfTextState m_textState;
    // The page's own operators wrap every "cm" in "q" ... "Q", so between them the matrix
    // stays the identity; it is what text measures scale by.
    CPdfMatrix m_ctm;
    std::unique_ptr<CPdfColorSpace> m_strokeColorSpace;
    std::unique_ptr<CPdfColorSpace> m_fillColorSpace;
};

// The components of the space's current colour, each followed by a blank, then the fill
// or stroke operator and a line feed. A Pattern space writes "/" name " scn" and only
// while it holds a pattern; kinds without an operator write nothing.
std::string WriteColorOperator(const CPdfColorSpace* colorSpace, bool fill);
} // namespace PDFExport
