/*
 * Walks the input once, at each position taking either a run of equal bytes or a stretch that
 * stops where the next run begins, and appends the result to *m_output.
 */
#include "pdf/writer/RunLengthEncode.h"

namespace PDFExport::PDFEncoders
{
bool CRunLengthEncode::Encode(std::string_view input, const CPdfItem*)
{
    std::string& out = *m_output;
    const size_t n = input.size();
    size_t i = 0;
    while (i < n)
    {
        if (i + 1 < n && input[i] == input[i + 1])
        {
            size_t count = 2;
            while (count < 128 && i + count < n && input[i + count] == input[i])
                ++count;
            // A count of 2 to 128 gives 255 down to 129, so it cannot be mistaken for the end mark
            // 128. "AAAB" becomes 254, A, 0, B, 128.
            out.push_back(static_cast<char>(257 - count));
            out.push_back(input[i]);
            i += count;
        }
        else
        {
            // The stretch ends where a run begins, or at 128 bytes.
            size_t count = 1;
            while (count < 128 && i + count < n &&
                   !(i + count + 1 < n && input[i + count] == input[i + count + 1]))
                ++count;
            out.push_back(static_cast<char>(count - 1));
            out.append(input.substr(i, count));
            i += count;
        }
    }
    out.push_back(static_cast<char>(128));
    return true;
}
} // namespace PDFExport::PDFEncoders
