// DCTDecode data: a baseline JFIF JPEG of the picture at the encoder's quality. The
// stream data are the picture as a device-independent bitmap (PdfRawPicture.h) or any
// picture file the raster kit decodes; a gray picture gives a one-component JPEG, any
// other a YCbCr one. The decode parameters are not read.
#pragma once

#include "pdf/writer/PdfEncoder.h"
#include "pdf/writer/PdfRawPicture.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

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

// Room for a row source to make a row in: each thread that encodes has its own, sized for
// three bytes a pixel before the first row, so that filling it allocates nothing.
using JpegRowScratch = std::pair<std::vector<uint8_t>, std::vector<uint8_t>>;

// A picture whose rows are made one at a time, for pictures that are not at hand as one
// block of eight-bit rows: row(top, scratch) gives the samples of the row top rows below
// the first (width x components bytes: gray; red, green, blue; or, with bgr, blue, green,
// red), valid until the next call with that scratch. row is called from several threads at
// once (with a scratch each) and does not throw; null stops the encoding.
struct JpegRows
{
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t components = 0;
    bool bgr = false;
    std::function<const uint8_t*(uint32_t top, JpegRowScratch& scratch)> row;
};

// As EncodeJpegPicture, over rows; the same samples give the same bytes in either order of
// the colours. threads 0: a large picture (2 megapixels or more) is encoded in bands on
// one thread per processor (at most 8), which become its restart intervals; the pixels it
// decodes to are those of the picture encoded in one piece (threads 1).
bool EncodeJpegRows(const JpegRows& rows, int quality, std::string& output, unsigned threads = 0);
} // namespace PDFExport::PDFEncoders
