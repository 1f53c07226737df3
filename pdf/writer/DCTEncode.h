// DCTDecode data: a baseline JFIF JPEG of the picture at the encoder's quality. The
// stream data are the picture as a device-independent bitmap (PdfRawPicture.h); a gray
// picture gives a one-component JPEG, any other a YCbCr one. The decode parameters are
// not read.
#pragma once

#include "pdf/writer/PdfEncoder.h"
#include "pdf/writer/PdfRawPicture.h"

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
} // namespace PDFExport::PDFEncoders
