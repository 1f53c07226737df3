// ASCIIHexDecode data: two upper-case hexadecimal digits per byte, high half first, with
// no blanks, line breaks or end marker (the file identifiers and keys of encrypted files
// are written this way too).
#pragma once

#include "pdf/writer/PdfEncoder.h"

namespace PDFExport::PDFEncoders
{
class CASCIIHexEncode : public CPdfEncoder
{
public:
    bool Encode(std::string_view input, const CPdfItem* parameters) override;
};
} // namespace PDFExport::PDFEncoders
