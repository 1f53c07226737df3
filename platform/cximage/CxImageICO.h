// Windows icons and cursors: the entry of GetFrame, in DIB form (XOR image and AND mask,
// which becomes the alpha plane) or PNG form. Writes one entry (PNG form above 256 pixels).
// Contract of Decode and Encode: CxImage.h.
#pragma once

#include "platform/cximage/CxImage.h"

class CxImageICO : public CxImage
{
public:
    CxImageICO() : CxImage(CXIMAGE_FORMAT_ICO) {}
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
