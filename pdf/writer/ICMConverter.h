// Conversion of CMYK colours to RGB through colour profiles, over lcms2. The transform
// goes from the CMYK profile "USWebCoatedSWOP.ICC" to the RGB profile "sRGB Color Space
// Profile.ICM" with the perceptual intent; it is set up on the first CMYK conversion of the
// process and never again, even when profiles appear later. Without both profiles (or when
// lcms2 cannot build the transform) every conversion answers false, and the colour spaces
// use their fixed formula; nothing is reported.
//
// Profiles are looked up, first existing file wins, in the system colour folder
// (GetColorDirectoryW: /usr/share/color/icc, seam SNAPCREST_COLOR_DIR), in the maker's
// folder below the shared application-data folder (/usr/share/VarnelDocuments, seam
// SNAPCREST_COMMON_APPDATA) and in the program folder (seam SNAPCREST_PROGRAM_DIR).
// Threads: conversions run on the PDF worker thread; the set-up is guarded all the same.
#pragma once

#include <cstdint>
#include <string>

namespace PDFExport
{
// c, m, y, k in [0, 1] (callers clamp); true with the bytes blue, green, red in bgr.
bool ConvertCMYKToRGBByProfile(double c, double m, double y, double k, uint8_t bgr[3]);

// Test seam: a conversion that stands in for the colour profiles (null: the profiles again).
using PdfCMYKConversion = bool (*)(double c, double m, double y, double k, uint8_t bgr[3]);
void SetCMYKConversionForTest(PdfCMYKConversion conversion);

// The full path of the profile file name in the folders above, empty when there is none.
// skipSystemAndProgram leaves out the system colour folder and the program folder.
std::wstring FindColorProfile(const std::wstring& name, bool skipSystemAndProgram);

// The one converter of the process: a colour transform to the RGB profile, from a profile
// of the input colour type (1 gray, 2 RGB, 7 CMYK).
class CICMConverter
{
public:
    CICMConverter() = default;
    CICMConverter(const CICMConverter&) = delete;
    CICMConverter& operator=(const CICMConverter&) = delete;
    virtual ~CICMConverter();

    // A transform from the profile at sourcePath; false (an earlier transform kept for an
    // empty path, none left otherwise) when the path is empty, the RGB profile is missing
    // or the transform cannot be made.
    bool CreateTransform(const std::wstring& sourcePath, int inputType);
    bool HasTransform() const { return m_transform != nullptr; }
    // The colour (components in [0, 1], as many as the input type has) as bytes blue,
    // green, red; all zero without a transform.
    void Convert(uint8_t bgr[3], const double components[4]) const;

private:
    int m_inputType = 2;
    // The lcms2 transform and its context, kept out of this header.
    void* m_transform = nullptr;
    void* m_context = nullptr;
};

CICMConverter& GetICMConverter();
} // namespace PDFExport
