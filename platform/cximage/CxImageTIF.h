// TIFF through libtiff: the directory of GetFrame; bilevel (CCITT G3/G4, PackBits, LZW,
// none ...), palette, grey and RGB(A) strips directly, everything else through libtiff's RGBA
// reader. Writes 1-bit images with CCITT G4, others with LZW.
// Contract of Decode and Encode: CxImage.h.
#pragma once

#include "platform/cximage/CxImage.h"

class CxImageTIF : public CxImage
{
public:
    CxImageTIF() : CxImage(CXIMAGE_FORMAT_TIF) {}
    using CxImage::Decode;
    using CxImage::Encode;
    bool Decode(CxFile* hFile);
    bool Encode(CxFile* hFile)
    {
        std::string error;
        return EncodeImage(*this, hFile, error) || Fail(error);
    }
    // Writes img in this format without changing it; false with the reason in error.
    static bool EncodeImage(const CxImage& img, CxFile* hFile, std::string& error);
};
