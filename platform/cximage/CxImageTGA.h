// Truevision TGA: colour-mapped, true-colour and grey images, raw or run-length encoded,
// 8, 15, 16, 24 and 32 bits, either orientation.
// Contract of Decode and Encode: CxImage.h.
#pragma once

#include "platform/cximage/CxImage.h"

class CxImageTGA : public CxImage
{
public:
    CxImageTGA() : CxImage(CXIMAGE_FORMAT_TGA) {}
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
