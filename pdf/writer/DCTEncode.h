// DCTDecode data: a baseline JFIF JPEG of the picture at the encoder's quality. The
// stream data are the picture as a device-independent bitmap (PdfRawPicture.h) or any
// picture file the raster kit decodes; a gray picture gives a one-component JPEG, any
// other a YCbCr one. The decode parameters are not read.
#pragma once

#include "pdf/writer/PdfEncoder.h"
#include "pdf/writer/PdfRawPicture.h"

#include <cstdint>
#include <functional>

namespace PDFExport::PDFEncoders
{
class CDCTEncode : public CJpegEncode
{
public:
    bool Encode(std::string_view input, const CPdfItem* parameters) override;
};

// Encodes picture as JPEG with quality 1 to 100 (clamped) and appends it to output.
// False, with output unchanged, when the picture is not encodable or libjpeg fails.
bool EncodeJpegPicture(const PdfRawPicture& picture, int quality, std::string& output);

// A picture whose rows are made one at a time, for pictures that are not at hand as one
// block of eight-bit rows: row(top) gives the samples of the row top rows below the first
// (width x components bytes: gray; red, green, blue; or, with bgr, blue, green, red). The
// pointer stays valid until the next call. row does not throw; null stops the encoding.
struct JpegRows
{
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t components = 0;
    bool bgr = false;
    std::function<const uint8_t*(uint32_t top)> row;
};

// As EncodeJpegPicture, over rows; the same samples give the same bytes in either order of
// the colours.
bool EncodeJpegRows(const JpegRows& rows, int quality, std::string& output);
} // namespace PDFExport::PDFEncoders
