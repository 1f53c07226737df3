/*
 * Checks a picture's sizes, format and row layout without reading a pixel.
 */
#include "pdf/writer/PdfRawPicture.h"

namespace PDFExport
{
bool IsEncodablePicture(const PdfRawPicture& picture)
{
    if (picture.width == 0 || picture.height == 0 || picture.width > kMaxPictureSide ||
        picture.height > kMaxPictureSide || !picture.pixels || picture.bitsPerComponent != 8 ||
        (picture.components != 1 && picture.components != 3))
        return false;
    // Widened to 64 bits first: 65500 * 3 * 65500 does not fit in 32.
    const uint64_t row = uint64_t{picture.width} * picture.components;
    return picture.rowBytes >= row && row * picture.height <= kMaxPictureBytes;
}

} // namespace PDFExport
