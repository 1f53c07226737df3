// JPEG through libjpeg-turbo: grey and colour (YCbCr, RGB, CMYK) baseline and progressive
// files; writes grey images as grey and everything else as 24-bit colour with the JPEG
// quality, JFIF resolution included.
// Contract of Decode and Encode: CxImage.h.
#pragma once

#include "platform/cximage/CxImage.h"

class CxImageJPG : public CxImage
{
public:
    CxImageJPG() : CxImage(CXIMAGE_FORMAT_JPG) {}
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
