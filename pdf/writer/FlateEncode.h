// FlateDecode data: a zlib stream (RFC 1950) at zlib's default level, without predictor.
// The encoding succeeds only when zlib reports the stream complete. A zlib that cannot
// start (no memory) throws the integer 0.
#pragma once

#include "pdf/writer/PdfEncoder.h"

namespace PDFExport::PDFEncoders
{
class CFlateEncode : public CPdfEncoder
{
public:
    bool Encode(std::string_view input, const CPdfItem* parameters) override;
};
} // namespace PDFExport::PDFEncoders
