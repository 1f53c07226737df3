// PGX, the one-component test format of JPEG 2000: either byte order, signed or unsigned,
// 1 to 16 bits, read as 8-bit grey. Writes 8-bit grey.
// Contract of Decode and Encode: CxImage.h.
#pragma once

#include "platform/cximage/CxImage.h"

class CxImagePGX : public CxImage
{
public:
    CxImagePGX() : CxImage(CXIMAGE_FORMAT_PGX) {}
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
