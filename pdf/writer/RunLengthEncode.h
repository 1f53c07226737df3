// RunLengthDecode data (the PackBits scheme): a run of 2 to 128 equal bytes becomes the
// length byte 257 - count and the byte; a stretch of 1 to 128 bytes without two equal
// neighbours becomes count - 1 and the bytes; the data end with 128.
#pragma once

#include "pdf/writer/PdfEncoder.h"

namespace PDFExport::PDFEncoders
{
class CRunLengthEncode : public CPdfEncoder
{
public:
    bool Encode(std::string_view input, const CPdfItem* parameters) override;
};
} // namespace PDFExport::PDFEncoders
