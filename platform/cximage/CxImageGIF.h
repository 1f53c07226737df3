// GIF through giflib: the frame of GetFrame on the logical screen, the transparent colour
// into the alpha plane; GetNumFrames counts the frames. Writes one frame; an image of more
// than 8 bits per pixel is written from a copy reduced with error diffusion.
// Contract of Decode and Encode: CxImage.h.
#pragma once

#include "platform/cximage/CxImage.h"

class CxImageGIF : public CxImage
{
public:
    CxImageGIF() : CxImage(CXIMAGE_FORMAT_GIF) {}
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
