#include "pdf/writer/FlateEncode.h"

#include "pdf/writer/PdfLibException.h"

#include "platform/win32/headless/Processor.h"

#include <algorithm>
#include <climits>
#include <thread>
#include <vector>
#include <zlib.h>

namespace PDFExport::PDFEncoders
{
namespace
{
// Inputs from this size on are compressed in pieces on several processors.
constexpr size_t kParallelThreshold = size_t{4} << 20;
constexpr size_t kMinPiece = size_t{1} << 20;
constexpr size_t kMaxPieces = 8;
constexpr size_t kWindow = 32768;

// Runs deflate over input into out until status is reached; zlib counts in 32 bits, so
// large inputs go in pieces. out grows as needed (it starts small: screenshots compress
// to a fraction of their size, and a buffer of the worst-case size would be filled with
// zeros for nothing). False on a zlib error.
bool Deflate(z_stream& zs, std::string_view input, int flush, std::string& out)
{
    const auto* next = reinterpret_cast<const Bytef*>(input.data());
    size_t left = input.size();
    size_t produced = out.size();
    if (out.size() < produced + 65536)
        out.resize(produced + std::max<size_t>(65536, input.size() / 4));
    while (true)
    {
        if (zs.avail_in == 0 && left > 0)
        {
            const uInt chunk = static_cast<uInt>(std::min<size_t>(left, UINT_MAX));
            zs.next_in = const_cast<Bytef*>(next);
            zs.avail_in = chunk;
            next += chunk;
            left -= chunk;
        }
        if (produced == out.size())
            out.resize(out.size() * 2);
        const size_t room = std::min<size_t>(out.size() - produced, UINT_MAX);
        zs.next_out = reinterpret_cast<Bytef*>(out.data() + produced);
        zs.avail_out = static_cast<uInt>(room);
        const int status = deflate(&zs, left == 0 ? flush : Z_NO_FLUSH);
        produced += room - zs.avail_out;
        if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR)
            return false;
        if (flush == Z_FINISH ? status == Z_STREAM_END : left == 0 && zs.avail_in == 0 && zs.avail_out > 0)
            break;
    }
    out.resize(produced);
    return true;
}

struct Stream
{
    z_stream zs{};
    bool open = false;
    ~Stream()
    {
        if (open)
            deflateEnd(&zs);
    }
};

size_t ProcessorCount()
{
    return GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);
}

// One piece of a stream compressed on its own: raw deflate data primed with the 32 KiB
// before it (so matches reach back as in one stream), ended on a byte boundary (a sync
// flush) unless it is the last piece, and the Adler-32 of the piece.
struct Piece
{
    std::string_view input;
    std::string_view dictionary;
    bool last = false;
    std::string output;
    uLong adler = 0;
    bool ok = false;
};

void CompressPiece(Piece& piece)
{
    try
    {
        Stream stream;
        if (deflateInit2(&stream.zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            return;
        stream.open = true;
        if (!piece.dictionary.empty() &&
            deflateSetDictionary(&stream.zs, reinterpret_cast<const Bytef*>(piece.dictionary.data()),
                                 static_cast<uInt>(piece.dictionary.size())) != Z_OK)
            return;
        if (!Deflate(stream.zs, piece.input, piece.last ? Z_FINISH : Z_SYNC_FLUSH, piece.output))
            return;
        uLong adler = adler32(0L, Z_NULL, 0);
        for (size_t at = 0; at < piece.input.size(); at += UINT_MAX / 2)
        {
            const size_t count = std::min<size_t>(piece.input.size() - at, UINT_MAX / 2);
            adler = adler32(adler, reinterpret_cast<const Bytef*>(piece.input.data() + at),
                            static_cast<uInt>(count));
        }
        piece.adler = adler;
        piece.ok = true;
    }
    catch (...)
    {
        piece.ok = false;
    }
}

} // namespace

bool DeflateInPieces(std::string_view input, size_t count, std::string& out)
{
    if (count == 0)
        return false;
    std::vector<Piece> pieces(count);
    const size_t size = input.size() / count;
    for (size_t i = 0; i < count; ++i)
    {
        const size_t begin = i * size, end = i + 1 == count ? input.size() : begin + size;
        pieces[i].input = input.substr(begin, end - begin);
        pieces[i].dictionary = input.substr(begin - std::min(begin, kWindow), std::min(begin, kWindow));
        pieces[i].last = i + 1 == count;
    }
    std::vector<std::thread> workers;
    try
    {
        for (size_t i = 1; i < count; ++i)
            workers.emplace_back(CompressPiece, std::ref(pieces[i]));
    }
    catch (...)
    {
        // No thread to be had: the rest runs here.
    }
    CompressPiece(pieces[0]);
    for (size_t i = workers.size() + 1; i < count; ++i)
        CompressPiece(pieces[i]);
    for (std::thread& worker : workers)
        worker.join();

    size_t total = 6;
    for (const Piece& piece : pieces)
    {
        if (!piece.ok)
            return false;
        total += piece.output.size();
    }
    std::string encoded;
    encoded.reserve(total);
    encoded += "\x78\x9C";
    uLong adler = pieces[0].adler;
    for (size_t i = 0; i < count; ++i)
    {
        encoded += pieces[i].output;
        if (i > 0)
            adler = adler32_combine(adler, pieces[i].adler, static_cast<z_off_t>(pieces[i].input.size()));
    }
    for (int shift = 24; shift >= 0; shift -= 8)
        encoded.push_back(static_cast<char>((adler >> shift) & 0xFF));
    out.append(encoded);
    return true;
}

bool CFlateEncode::Encode(std::string_view input, const CPdfItem*)
{
    const size_t pieces = std::min({ProcessorCount(), kMaxPieces, input.size() / kMinPiece});
    if (input.size() >= kParallelThreshold && pieces > 1)
        return DeflateInPieces(input, pieces, *m_output);

    Stream stream;
    if (deflateInit(&stream.zs, Z_DEFAULT_COMPRESSION) != Z_OK)
        throw CPdfLibException("zlib cannot start", ERROR_NOT_ENOUGH_MEMORY);
    stream.open = true;
    std::string encoded;
    if (!Deflate(stream.zs, input, Z_FINISH, encoded))
        return false;
    m_output->append(encoded);
    return true;
}
} // namespace PDFExport::PDFEncoders
