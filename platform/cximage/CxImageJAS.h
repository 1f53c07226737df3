// The JPEG 2000 family: JP2 files and JPEG 2000 code streams (JPC) through OpenJPEG, and
// the PGX, PNM and RAS formats through the kit's own codecs. Decoding finds which of the
// five the data are in by itself, whatever the type argument says, and GetType tells the
// one found. Encoding writes the type asked for (11 to 15); JPEG 2000 writes grey or RGB
// (RGBA for JP2 with alpha), lossless at JPEG quality 100, else at a rate from the quality.
#pragma once

#include "platform/cximage/CxImage.h"

class CxImageJAS : public CxImage
{
public:
    CxImageJAS() : CxImage(CXIMAGE_FORMAT_JP2) {}
    using CxImage::Decode;
    using CxImage::Encode;
    bool Decode(CxFile* hFile, DWORD imagetype = CXIMAGE_FORMAT_UNKNOWN);
    bool Encode(CxFile* hFile, DWORD imagetype);
    static bool EncodeImage(const CxImage& img, CxFile* hFile, DWORD imagetype, std::string& error);
};
