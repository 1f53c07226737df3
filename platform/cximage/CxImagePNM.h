// Netpbm PBM, PGM and PPM, plain and raw, any maximum value; writes raw PBM for black and
// white images, PGM for grey ones and PPM otherwise.
// Contract of Decode and Encode: CxImage.h.
#pragma once

#include "platform/cximage/CxImage.h"

class CxImagePNM : public CxImage
{
public:
    CxImagePNM() : CxImage(CXIMAGE_FORMAT_PNM) {}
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
