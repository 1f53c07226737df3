// FlateDecode data: a zlib stream (RFC 1950) at zlib's default level, without predictor.
// The encoding succeeds only when zlib reports the stream complete. A zlib that cannot
// start (no memory) throws CPdfLibException. Inputs of several megabytes (the pixels of a
// screenshot) are compressed in pieces on the processors the process may use, joined
// into one stream; the caller sees one encoding on its own thread.
#pragma once

#include "pdf/writer/PdfEncoder.h"

namespace PDFExport::PDFEncoders
{
class CFlateEncode : public CPdfEncoder
{
public:
    bool Encode(std::string_view input, const CPdfItem* parameters) override;
};

// A zlib stream of input made of count pieces deflated at the same time (each primed
// with the 32 KiB before it, all but the last ended on a byte boundary), appended to out.
// False, with out unchanged, on a zlib failure.
bool DeflateInPieces(std::string_view input, size_t count, std::string& out);
} // namespace PDFExport::PDFEncoders
