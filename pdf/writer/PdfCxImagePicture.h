// How the writer reads the raster kit's pictures: rows of colours or palette indices, the
// eight-bit picture the JPEG and JPEG 2000 encoders take, one-bit rows for fax coding.
// Row numbers are the kit's: row 0 is the bottom row.
#pragma once

#include "pdf/writer/PdfRawPicture.h"
#include "platform/cximage/CxImage.h"

#include <cstdint>
#include <string>
#include <vector>

namespace PDFExport
{
// The colours (blue, green, red per pixel) of row y; alpha is not part of them.
// Returns a pointer into the picture (24 bits) or into scratch; null when invalid.
const uint8_t* ReadRowColors(const CxImage& image, uint32_t y, std::vector<uint8_t>& scratch);
// The palette indices of row y of a picture of 8 bits or fewer.
const uint8_t* ReadRowIndices(const CxImage& image, uint32_t y, std::vector<uint8_t>& scratch);

// Eight-bit gray (palette pictures whose colours are all gray) or RGB pixels in rows from
// the top, into storage. False for an invalid or too large picture.
bool MakeRawPicture(const CxImage& image, std::vector<uint8_t>& storage, PdfRawPicture& picture);

// The palette indices of a one-bit picture, rows from the top, eight pixels to a byte
// with the first in the most significant bit, each row padded with zero bits to a byte.
// False unless the picture has one bit per pixel.
bool MakeBilevelRows(const CxImage& image, std::string& rows);

namespace PDFEncoders
{
// The encoders of DCTDecode, JPXDecode and CCITTFaxDecode (Group 4, a 1 bit black, as
// MakeCCITTFaxFilter declares) over a picture of the kit. Each appends to output and
// leaves it unchanged when it fails.
bool EncodeJpegImage(const CxImage& image, int quality, std::string& output);
bool EncodeJpeg2000Image(const CxImage& image, int quality, std::string& output);
bool EncodeCCITTFaxImage(const CxImage& image, std::string& output);

// The picture of a stream's data: a device-independent bitmap, else any format the kit
// decodes.
bool DecodeStreamPicture(std::string_view input, std::vector<uint8_t>& storage, PdfRawPicture& picture);
} // namespace PDFEncoders
} // namespace PDFExport
