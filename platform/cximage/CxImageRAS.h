// Sun raster: 1, 8 (with or without colour map), 24 and 32 bits, standard, RGB and
// run-length encoded types. Writes the standard type, 1, 8 or 24 bits.
// Contract of Decode and Encode: CxImage.h.
#pragma once

#include "platform/cximage/CxImage.h"

class CxImageRAS : public CxImage
{
public:
    CxImageRAS() : CxImage(CXIMAGE_FORMAT_RAS) {}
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
