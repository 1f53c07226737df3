// Windows metafiles (placeable or not) rendered through libwmf's bitmap device at 96 dpi;
// the metafile's records are checked before libwmf sees them. nMaxWidth and nMaxHeight
// (0: none) shrink the picture to fit, keeping its aspect ratio; the kit's limits apply in
// every case. Whatever the metafile claims, the picture is at most 2^22 pixels and 8 pixels
// for each unit of its drawing, pens are at most 32 pixels wide, and drawing that takes more
// than 2 s of processor time fails. Enhanced metafiles are not supported; nothing is written.
#pragma once

#include "platform/cximage/CxImage.h"

class CxImageWMF : public CxImage
{
public:
    CxImageWMF() : CxImage(CXIMAGE_FORMAT_WMF) {}
    using CxImage::Decode;
    using CxImage::Encode;
    bool Decode(CxFile* hFile, long nMaxWidth = 0, long nMaxHeight = 0);
    bool Encode(CxFile* hFile);
    static bool EncodeImage(const CxImage& img, CxFile* hFile, std::string& error);
};
