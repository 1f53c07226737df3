/*
 * Lends the encoder a local string for one run and swaps it into the caller's output after
 * success; the guard drops the borrowed pointer on return and exception alike.
 */
#include "pdf/writer/PdfEncoder.h"

namespace PDFExport::PDFEncoders
{
bool CPdfCompressor::Compress(CPdfEncoder& encoder, std::string_view input, std::string& output,
                              const CPdfItem* parameters)
{
    std::string encoded;
    struct RunGuard
    {
        CPdfCompressor& compressor;
        ~RunGuard() { compressor.m_output = nullptr; }
    } guard{encoder};
    encoder.m_output = &encoded;
    if (!encoder.Encode(input, parameters))
        return false;
    output.swap(encoded);
    return true;
}
} // namespace PDFExport::PDFEncoders
