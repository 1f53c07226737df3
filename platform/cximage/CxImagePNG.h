// PNG through libpng: every colour type and depth (16-bit samples become 8-bit), tRNS and
// alpha into the alpha plane, pHYs into the resolution. Writes palette images with their
// palette (grey palettes as grey), colour images as RGB, alpha as RGBA, with the image's
// compression level and filters.
// Contract of Decode and Encode: CxImage.h.
#pragma once

#include "platform/cximage/CxImage.h"

class CxImagePNG : public CxImage
{
public:
    CxImagePNG() : CxImage(CXIMAGE_FORMAT_PNG) {}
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
