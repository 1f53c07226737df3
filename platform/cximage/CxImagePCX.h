// ZSoft PCX: 1 bit (1 and 4 planes), 2, 4 and 8 bits with palettes, 24 and 32 bits in
// planes, run-length encoded.
// Contract of Decode and Encode: CxImage.h.
#pragma once

#include "platform/cximage/CxImage.h"

class CxImagePCX : public CxImage
{
public:
    CxImagePCX() : CxImage(CXIMAGE_FORMAT_PCX) {}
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
