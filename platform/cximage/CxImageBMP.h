// Windows bitmaps: files with a "BM" header and packed DIBs without one; 1, 4, 8 bits
// (also RLE), 16, 24 and 32 bits (also bit fields), core and later headers. Writes the image's
// own depth uncompressed (alpha is not written).
// Contract of Decode and Encode: CxImage.h.
#pragma once

#include "platform/cximage/CxImage.h"

class CxImageBMP : public CxImage
{
public:
    CxImageBMP() : CxImage(CXIMAGE_FORMAT_BMP) {}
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
