// JPXDecode data: a JPEG 2000 file (JP2) of the picture through OpenJPEG. Quality 100 is
// lossless (reversible 5/3 wavelet); a lower quality q uses the 9/7 wavelet with the data
// cut to about q percent of the raw pixel size (a compression ratio of 100/q). The stream
// data are the picture as a device-independent bitmap (PdfRawPicture.h); the decode
// parameters are not read.
#pragma once

#include "pdf/writer/PdfEncoder.h"
#include "pdf/writer/PdfRawPicture.h"

namespace PDFExport::PDFEncoders
{
class CJ2KEncode : public CJpegEncode
{
public:
    bool Encode(std::string_view input, const CPdfItem* parameters) override;
};

// Encodes picture as a JP2 file with quality 1 to 100 (clamped) and appends it to output.
// False, with output unchanged, when the picture is not encodable or OpenJPEG fails.
bool EncodeJpeg2000Picture(const PdfRawPicture& picture, int quality, std::string& output);
} // namespace PDFExport::PDFEncoders
