#include "pdf/writer/FlateEncode.h"

#include <algorithm>
#include <climits>
#include <zlib.h>

namespace PDFExport::PDFEncoders
{
bool CFlateEncode::Encode(std::string_view input, const CPdfItem*)
{
    z_stream zs{};
    if (deflateInit(&zs, Z_DEFAULT_COMPRESSION) != Z_OK)
        throw 0;
    struct End
    {
        z_stream& zs;
        ~End() { deflateEnd(&zs); }
    } end{zs};

    std::string encoded;
    encoded.resize(deflateBound(&zs, static_cast<uLong>(std::min<size_t>(input.size(), ULONG_MAX))) + 64);
    size_t produced = 0;
    const auto* next = reinterpret_cast<const Bytef*>(input.data());
    size_t left = input.size();
    int status = Z_OK;
    // zlib counts in 32 bits; large inputs go in pieces.
    while (status != Z_STREAM_END)
    {
        if (zs.avail_in == 0 && left > 0)
        {
            const uInt chunk = static_cast<uInt>(std::min<size_t>(left, UINT_MAX));
            zs.next_in = const_cast<Bytef*>(next);
            zs.avail_in = chunk;
            next += chunk;
            left -= chunk;
        }
        if (produced == encoded.size())
            encoded.resize(encoded.size() * 2);
        const size_t room = std::min<size_t>(encoded.size() - produced, UINT_MAX);
        zs.next_out = reinterpret_cast<Bytef*>(encoded.data() + produced);
        zs.avail_out = static_cast<uInt>(room);
        status = deflate(&zs, left == 0 ? Z_FINISH : Z_NO_FLUSH);
        produced += room - zs.avail_out;
        if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR)
            return false;
    }
    encoded.resize(produced);
    m_output->append(encoded);
    return true;
}
} // namespace PDFExport::PDFEncoders
