/*
 * Appends the two digits of each byte to m_output, keeping what is already there; empty input adds
 * nothing and still succeeds.
 */
#include "pdf/writer/ASCIIHexEncode.h"

namespace PDFExport::PDFEncoders
{
bool CASCIIHexEncode::Encode(std::string_view input, const CPdfItem*)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string& out = *m_output;
    out.reserve(out.size() + 2 * input.size());
    for (const char c : input)
    {
        const unsigned char byte = static_cast<unsigned char>(c);
        out.push_back(kDigits[byte >> 4]);
        out.push_back(kDigits[byte & 0x0F]);
    }
    return true;
}
} // namespace PDFExport::PDFEncoders
