// PNG through libpng: every colour type and depth (16-bit samples become 8-bit), tRNS and
// alpha into the alpha plane, pHYs into the resolution. The common kind (8-bit RGB or RGBA,
// not interlaced, no tRNS), which captures are, is read without libpng, faster and to the
// same pixels; a file of it that is damaged in any way goes to libpng after all, whose
// verdict stands. Writes palette images with their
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

private:
    // The image from the bytes after the signature when they are a sound PNG of the common
    // kind; otherwise false and the image empty. Sets end to the offset after IEND.
    bool DecodePlain(const std::vector<BYTE>& file, size_t& end);
    bool DecodeWithLibpng(CxFile* hFile);
};
