#include "platform/cximage/detail/FastDeflate.h"

#include "platform/cximage/detail/HuffmanCodes.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace cximage
{
namespace
{
constexpr size_t kWindow = 32768;
constexpr size_t kMinMatch = 4, kMaxMatch = 258;
constexpr unsigned kHashBits = 15;
// The table keeps the last two places of each hash.
constexpr size_t kBucket = 2;
// Matches shorter than this have every place in them put in the table.
constexpr size_t kInsertBelow = 16;
// Literals in a row before the probes start to skip ahead.
constexpr unsigned kMissesBeforeSkipping = 32;
// Symbols of one block: enough that a table's cost is small beside its data, few enough
// that it follows a change of content.
constexpr size_t kBlockSymbols = size_t(1) << 15;
constexpr size_t kLitLenSymbols = 286, kDistSymbols = 30, kCodeLengthSymbols = 19;
constexpr uint32_t kMatchFlag = 0x80000000u;

constexpr uint16_t kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                      31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                      2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint16_t kDistBase[30] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                    33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                    1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr uint8_t kDistExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                    6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
constexpr uint8_t kCodeLengthOrder[kCodeLengthSymbols] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                          11, 4,  12, 3, 13, 2, 14, 1, 15};

struct Tables
{
    uint8_t lengthCode[256]; // by length - 3
    uint8_t distCode[512];   // by distance - 1 below 256, else 256 + (distance - 1) / 128
    Tables()
    {
        for (uint8_t c = 0; c < 29; ++c)
            for (unsigned len = kLengthBase[c]; len < kLengthBase[c] + (1u << kLengthExtra[c]) && len <= 258;
                 ++len)
                lengthCode[len - 3] = c;
        for (uint8_t c = 0; c < 30; ++c)
            for (unsigned d = kDistBase[c]; d < kDistBase[c] + (1u << kDistExtra[c]); ++d)
            {
                const unsigned i = d - 1;
                distCode[i < 256 ? i : 256 + (i >> 7)] = c;
            }
    }
    unsigned DistCode(unsigned dist) const
    {
        const unsigned i = dist - 1;
        return distCode[i < 256 ? i : 256 + (i >> 7)];
    }
};
const Tables kTables;

uint32_t Load32(const BYTE* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

uint64_t Load64(const BYTE* p)
{
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

uint32_t Hash(uint32_t v)
{
    return (v * 2654435761u) >> (32 - kHashBits);
}

// The common length of a and b, at most max.
[[gnu::always_inline]] inline size_t MatchLength(const BYTE* a, const BYTE* b, size_t max)
{
    size_t n = 0;
#ifdef __SSE2__
    // 32 bytes a step while they are equal.
    for (; n + 32 <= max; n += 32)
    {
        const __m128i* pa = reinterpret_cast<const __m128i*>(a + n);
        const __m128i* pb = reinterpret_cast<const __m128i*>(b + n);
        const __m128i equal = _mm_and_si128(_mm_cmpeq_epi8(_mm_loadu_si128(pa), _mm_loadu_si128(pb)),
                                            _mm_cmpeq_epi8(_mm_loadu_si128(pa + 1), _mm_loadu_si128(pb + 1)));
        if (_mm_movemask_epi8(equal) != 0xFFFF)
            break;
    }
    for (; n + 16 <= max; n += 16)
        if (const unsigned differ = ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(
                                        _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + n)),
                                        _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + n))))) &
                                    0xFFFFu)
            return n + static_cast<size_t>(__builtin_ctz(differ));
#endif
    for (; n + 8 <= max; n += 8)
        if (const uint64_t x = Load64(a + n) ^ Load64(b + n))
            return n + (static_cast<size_t>(__builtin_ctzll(x)) >> 3);
    while (n < max && a[n] == b[n])
        ++n;
    return n;
}

// Bits from the least significant end, written out a whole 8 bytes at a time into space
// that the caller has made (8 bytes beyond what the bits fill); resumed with the bits of a
// byte left unfinished.
class BitWriter
{
public:
    BitWriter(BYTE* at, uint64_t bits, unsigned count) : m_at(at), m_bits(bits), m_count(count) {}
    // At most 56 bits between two flushes.
    void Put(uint32_t bits, unsigned count)
    {
        m_bits |= uint64_t(bits) << m_count;
        m_count += count;
    }
    // Leaves fewer than 8 bits unwritten.
    void Flush()
    {
        std::memcpy(m_at, &m_bits, 8);
        m_at += m_count >> 3;
        m_bits >>= m_count & ~7u;
        m_count &= 7;
    }
    BYTE* At() const { return m_at; }
    uint64_t Bits() const { return m_bits; }
    unsigned Count() const { return m_count; }

private:
    BYTE* m_at;
    uint64_t m_bits;
    unsigned m_count;
};

class BlockWriter
{
public:
    // One dynamic block of symbols (literals below 256, else matches) with their counts.
    static void Write(const uint32_t* symbols, size_t count, uint32_t* litLenCounts,
                      const uint32_t* distCounts, bool final, BitWriter& out)
    {
        // A copy of its own, kept in registers.
        BitWriter bits = out;
        litLenCounts[256] = 1;
        uint8_t litLenBits[kLitLenSymbols], distBits[kDistSymbols];
        uint16_t litLenCode[kLitLenSymbols], distCode[kDistSymbols];
        HuffmanLengths(litLenCounts, kLitLenSymbols, 15, litLenBits);
        HuffmanLengths(distCounts, kDistSymbols, 15, distBits);
        HuffmanCodes(litLenBits, kLitLenSymbols, litLenCode);
        HuffmanCodes(distBits, kDistSymbols, distCode);
        WriteHeader(litLenBits, distBits, final, bits);
        // Each literal's code with its length in the top byte; each length's code with its
        // extra bits after it, and their length.
        uint32_t literal[256];
        for (unsigned b = 0; b < 256; ++b)
            literal[b] = litLenCode[b] | uint32_t(litLenBits[b]) << 24;
        uint32_t length[256];
        for (unsigned len = 3; len <= kMaxMatch; ++len)
        {
            const unsigned lc = kTables.lengthCode[len - 3], bitsOfCode = litLenBits[257 + lc];
            length[len - 3] = (litLenCode[257 + lc] | (len - kLengthBase[lc]) << bitsOfCode) |
                              uint32_t(bitsOfCode + kLengthExtra[lc]) << 24;
        }
        auto put = [&bits](uint32_t entry) { bits.Put(entry & 0xFFFFFF, entry >> 24); };
        for (size_t i = 0; i < count; ++i)
        {
            const uint32_t s = symbols[i];
            if (!(s & kMatchFlag))
            {
                put(literal[s]);
                if (++i < count && !(symbols[i] & kMatchFlag))
                {
                    // Two literals fit between flushes.
                    put(literal[symbols[i]]);
                    bits.Flush();
                    continue;
                }
                bits.Flush();
                if (i == count)
                    break;
            }
            const uint32_t m = symbols[i];
            const unsigned dist = (m & 0x7FFF) + 1, dc = kTables.DistCode(dist);
            put(length[m >> 15 & 0xFF]);
            bits.Put(distCode[dc] | (dist - kDistBase[dc]) << distBits[dc], distBits[dc] + kDistExtra[dc]);
            bits.Flush();
        }
        bits.Put(litLenCode[256], litLenBits[256]);
        bits.Flush();
        out = bits;
    }

    // The most bytes that Write makes of count symbols, with the 8 that a flush stores.
    static constexpr size_t Bound(size_t count) { return 1024 + count * 7 + 8; }

private:
    static void WriteHeader(const uint8_t* litLenBits, const uint8_t* distBits, bool final, BitWriter& bits)
    {
        size_t hlit = kLitLenSymbols, hdist = kDistSymbols;
        while (hlit > 257 && !litLenBits[hlit - 1])
            --hlit;
        while (hdist > 1 && !distBits[hdist - 1])
            --hdist;
        uint8_t all[kLitLenSymbols + kDistSymbols];
        std::memcpy(all, litLenBits, hlit);
        std::memcpy(all + hlit, distBits, hdist);
        const size_t total = hlit + hdist;
        // The lengths run-length coded: 16 repeats the last 3-6 times, 17 and 18 are 3-10 and
        // 11-138 zeros; each item is its symbol and the value of its extra bits.
        std::array<uint16_t, kLitLenSymbols + kDistSymbols> items;
        size_t itemCount = 0;
        uint32_t counts[kCodeLengthSymbols] = {};
        auto item = [&](unsigned symbol, unsigned extra)
        {
            items[itemCount++] = static_cast<uint16_t>(symbol | extra << 5);
            ++counts[symbol];
        };
        for (size_t i = 0; i < total;)
        {
            const uint8_t v = all[i];
            size_t run = 1;
            while (i + run < total && all[i + run] == v)
                ++run;
            i += run;
            if (v == 0)
            {
                for (; run >= 11; run -= std::min<size_t>(run, 138))
                    item(18, static_cast<unsigned>(std::min<size_t>(run, 138) - 11));
                if (run >= 3)
                {
                    item(17, static_cast<unsigned>(run - 3));
                    run = 0;
                }
            }
            else
            {
                item(v, 0);
                --run;
                for (; run >= 3; run -= std::min<size_t>(run, 6))
                    item(16, static_cast<unsigned>(std::min<size_t>(run, 6) - 3));
            }
            for (; run > 0; --run)
                item(v, 0);
        }
        uint8_t clBits[kCodeLengthSymbols];
        uint16_t clCode[kCodeLengthSymbols];
        HuffmanLengths(counts, kCodeLengthSymbols, 7, clBits);
        HuffmanCodes(clBits, kCodeLengthSymbols, clCode);
        size_t hclen = kCodeLengthSymbols;
        while (hclen > 4 && !clBits[kCodeLengthOrder[hclen - 1]])
            --hclen;
        bits.Put(final ? 1 : 0, 1);
        bits.Put(2, 2);
        bits.Put(static_cast<uint32_t>(hlit - 257), 5);
        bits.Put(static_cast<uint32_t>(hdist - 1), 5);
        bits.Put(static_cast<uint32_t>(hclen - 4), 4);
        bits.Flush();
        for (size_t i = 0; i < hclen; ++i)
        {
            bits.Put(clBits[kCodeLengthOrder[i]], 3);
            bits.Flush();
        }
        static constexpr uint8_t kExtraBits[3] = {2, 3, 7};
        for (size_t i = 0; i < itemCount; ++i)
        {
            const unsigned symbol = items[i] & 31, extra = items[i] >> 5;
            bits.Put(clCode[symbol], clBits[symbol]);
            if (symbol >= 16)
                bits.Put(extra, kExtraBits[symbol - 16]);
            bits.Flush();
        }
    }
};

class Compressor
{
public:
    Compressor(std::vector<BYTE>& out, uint32_t* table, uint32_t* symbols, BYTE* scratch)
        : m_out(out), m_table(table), m_symbols(symbols), m_scratch(scratch)
    {
    }

    void Run(const BYTE* data, size_t begin, size_t end, size_t stride, bool last)
    {
        // No row probe: a row above that no position reaches.
        if (stride == 0 || stride > kWindow)
            stride = end + 1;
        uint32_t* const table = m_table;
        size_t p = begin;
        unsigned misses = 0;
        while (p + kMinMatch <= end)
        {
            const uint32_t v = Load32(data + p);
            uint32_t* const bucket = table + kBucket * Hash(v);
            const size_t newer = bucket[0], older = bucket[1];
            bucket[1] = static_cast<uint32_t>(newer);
            bucket[0] = static_cast<uint32_t>(p);
            const size_t most = std::min(kMaxMatch, end - p), max = most - kMinMatch;
            size_t len = 0, dist = 0;
            if (p - newer - 1 < kWindow && Load32(data + newer) == v)
            {
                len = kMinMatch + MatchLength(data + newer + kMinMatch, data + p + kMinMatch, max);
                dist = p - newer;
            }
            // The older place only where it could match longer: its byte after the length so far.
            if (len < most && p - older - 1 < kWindow && Load32(data + older) == v &&
                data[older + len] == data[p + len])
            {
                const size_t found =
                    kMinMatch + MatchLength(data + older + kMinMatch, data + p + kMinMatch, max);
                if (found > len)
                {
                    len = found;
                    dist = p - older;
                }
            }
            // The row above where it matches longer.
            if (len < most && p >= stride && Load32(data + p - stride) == v)
            {
                const size_t up =
                    kMinMatch + MatchLength(data + p - stride + kMinMatch, data + p + kMinMatch, max);
                if (up > len)
                {
                    len = up;
                    dist = stride;
                }
            }
            if (!len)
            {
                if (misses < kMissesBeforeSkipping)
                {
                    ++misses;
                    Literal(data[p++]);
                    continue;
                }
                // Literals: where none matches for long, the next probes skip ahead.
                const size_t step =
                    std::min<size_t>(1 + misses++ / kMissesBeforeSkipping, end - kMinMatch + 1 - p);
                for (size_t k = 0; k < step; ++k)
                    Literal(data[p + k]);
                p += step;
                continue;
            }
            misses = 0;
            Match(len, dist);
            // Short matches leave every place in them to be found (the glyphs of text repeat
            // in pieces); long ones, of flat areas, only their last.
            const size_t next = p + len;
            const size_t stop = std::min(next, end + 1 - kMinMatch);
            for (size_t q = len < kInsertBelow ? p + 1 : next - 1; q < stop; ++q)
                Insert(data, q);
            p = next;
        }
        for (; p < end; ++p)
            Literal(data[p]);
        if (m_count > 0 || last)
            WriteBlock(last);
        BitWriter bits = Open();
        if (!last)
        {
            // An empty stored block ends the piece on a byte.
            bits.Put(0, 3);
            bits.Flush();
            if (bits.Count())
                bits.Put(0, 8 - bits.Count());
            bits.Put(0xFFFF0000u, 32);
        }
        else if (bits.Count())
            bits.Put(0, 8 - bits.Count());
        Close(bits);
    }

private:
    void Insert(const BYTE* data, size_t q)
    {
        uint32_t* const bucket = m_table + kBucket * Hash(Load32(data + q));
        bucket[1] = bucket[0];
        bucket[0] = static_cast<uint32_t>(q);
    }

    void Literal(BYTE b)
    {
        ++m_litLen[b];
        m_symbols[m_count++] = b;
        if (m_count == kBlockSymbols)
            WriteBlock(false);
    }

    void Match(size_t len, size_t dist)
    {
        ++m_litLen[257 + kTables.lengthCode[len - 3]];
        ++m_dist[kTables.DistCode(static_cast<unsigned>(dist))];
        m_symbols[m_count++] =
            kMatchFlag | static_cast<uint32_t>(len - 3) << 15 | static_cast<uint32_t>(dist - 1);
        if (m_count == kBlockSymbols)
            WriteBlock(false);
    }

    // Blocks are written into the scratch space (uncleared, unlike a vector's growth), and
    // their whole bytes appended; the bits of a byte left unfinished carry over.
    BitWriter Open() { return BitWriter(m_scratch, m_bits, m_bitCount); }

    void Close(BitWriter& bits)
    {
        bits.Flush();
        m_out.insert(m_out.end(), m_scratch, bits.At());
        m_bits = bits.Bits();
        m_bitCount = bits.Count();
    }

    void WriteBlock(bool final)
    {
        BitWriter bits = Open();
        BlockWriter::Write(m_symbols, m_count, m_litLen.data(), m_dist.data(), final, bits);
        Close(bits);
        m_count = 0;
        m_litLen.fill(0);
        m_dist.fill(0);
    }

    std::vector<BYTE>& m_out;
    uint32_t* m_table;
    uint32_t* m_symbols;
    BYTE* m_scratch;
    size_t m_count = 0;
    std::array<uint32_t, kLitLenSymbols> m_litLen{};
    std::array<uint32_t, kDistSymbols> m_dist{};
    uint64_t m_bits = 0;
    unsigned m_bitCount = 0;
};
} // namespace

FastDeflater::FastDeflater()
    : m_table(new uint32_t[kBucket << kHashBits]()), m_symbols(new uint32_t[kBlockSymbols]),
      m_scratch(new BYTE[BlockWriter::Bound(kBlockSymbols)])
{
}

FastDeflater::~FastDeflater() = default;

void FastDeflater::Compress(const BYTE* data, size_t begin, size_t end, size_t stride, bool last,
                            std::vector<BYTE>& out)
{
    Compressor(out, m_table.get(), m_symbols.get(), m_scratch.get()).Run(data, begin, end, stride, last);
}
} // namespace cximage
