// Wireless bitmap (type 0): one bit per pixel, 1 = white. Other depths are written from a
// copy reduced to black and white with error diffusion.
// Contract of Decode and Encode: CxImage.h.
#pragma once

#include "platform/cximage/CxImage.h"

class CxImageWBMP : public CxImage
{
public:
    CxImageWBMP() : CxImage(CXIMAGE_FORMAT_WBMP) {}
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
