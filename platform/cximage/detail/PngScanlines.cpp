/*
 * Filters raw rows for PNG and, the other way, inflates and unfilters them one at a time. The
 * inflater reads its input pieces as one continuous stream: the constructor takes the zlib header,
 * each row is then inflated, checksummed and unfiltered in place over the row before it, and the
 * end check takes the trailer. Only two rows are kept, swapped at each step, so rows come strictly
 * in order and the end check belongs after the last one.
 */
#include "platform/cximage/detail/PngScanlines.h"

#include <libdeflate.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace cximage
{
namespace
{
// Ties go to a, then b, then c; filtering and unfiltering must agree on this order. For a 10, b
// 20, c 12 the estimate is 18, the distances are 8, 2 and 6, and b is taken.
BYTE Paeth(int a, int b, int c)
{
    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return static_cast<BYTE>(pa <= pb && pa <= pc ? a : (pb <= pc ? b : c));
}
} // namespace

// out needs n + 1 bytes and must not overlap cur, whose raw bytes serve as left neighbours after
// their differences are written.
void FilterRow(int type, const BYTE* cur, const BYTE* prev, size_t n, size_t bpp, BYTE* out)
{
    out[0] = static_cast<BYTE>(type);
    ++out;
    switch (type)
    {
    case 1: // Sub
        for (size_t i = 0; i < bpp && i < n; ++i)
            out[i] = cur[i];
        for (size_t i = bpp; i < n; ++i)
            out[i] = static_cast<BYTE>(cur[i] - cur[i - bpp]);
        break;
    case 2: // Up, the default: 16 bytes at a time
    {
        // Against a row of zeros the differences are the samples themselves.
        if (!prev)
        {
            std::memcpy(out, cur, n);
            break;
        }
        size_t i = 0;
#ifdef __SSE2__
        for (; i + 16 <= n; i += 16)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                             _mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(cur + i)),
                                          _mm_loadu_si128(reinterpret_cast<const __m128i*>(prev + i))));
#endif
        for (; i < n; ++i)
            out[i] = static_cast<BYTE>(cur[i] - prev[i]);
        break;
    }
    case 3: // Average
        for (size_t i = 0; i < n; ++i)
        {
            // The sum is taken as int, since it can pass 255: left 200 and up 101 give 150.
            const int left = i >= bpp ? cur[i - bpp] : 0, up = prev ? prev[i] : 0;
            out[i] = static_cast<BYTE>(cur[i] - (left + up) / 2);
        }
        break;
    case 4: // Paeth
        for (size_t i = 0; i < n; ++i)
        {
            const int left = i >= bpp ? cur[i - bpp] : 0, up = prev ? prev[i] : 0;
            const int corner = i >= bpp && prev ? prev[i - bpp] : 0;
            out[i] = static_cast<BYTE>(cur[i] - Paeth(left, up, corner));
        }
        break;
    default:
        std::memcpy(out, cur, n);
        break;
    }
}

namespace
{
// The filters over whole pixels of Bpp bytes, each sample's left neighbour kept in a
// register: the byte loops' dependence on the byte just written made them serial.
template <size_t Bpp, int Type> void UnfilterPixels(BYTE* row, const BYTE* prev, size_t n)
{
    BYTE left[Bpp] = {}, corner[Bpp] = {};
    for (size_t i = 0; i + Bpp <= n; i += Bpp)
        for (size_t c = 0; c < Bpp; ++c)
        {
            const int up = prev ? prev[i + c] : 0;
            int predicted = left[c];
            if constexpr (Type == 3)
                predicted = (left[c] + up) / 2;
            else if constexpr (Type == 4)
                predicted = Paeth(left[c], up, corner[c]);
            left[c] = row[i + c] = static_cast<BYTE>(row[i + c] + predicted);
            // Stored only after the prediction, because the next pixel's upper left is this
            // pixel's up.
            corner[c] = static_cast<BYTE>(up);
        }
}

// Sub, the filter of captures, one pixel per vector add (bytes wrap, as the filter's
// arithmetic does): the sum of a pixel's samples so far stays in one register.
template <size_t Bpp> void UnfilterSub(BYTE* row, size_t n)
{
#ifdef __SSE2__
    // Whole 32-bit loads and stores: a 3-byte copy through memory stalls each step. For 3
    // bytes a pixel the load takes the next pixel's first byte along and the store leaves
    // it; the last pixel has no byte after it.
    __m128i left = _mm_setzero_si128();
    size_t i = 0;
    // With 3 bytes a pixel and n = 9, the steps at 0 and 3 run here; the one at 6 would read a
    // tenth byte, so the loop below does it. The fourth byte of left then holds a meaningless sum,
    // which cannot carry into the other three and is not stored.
    for (; i + 4 <= n; i += Bpp)
    {
        uint32_t pixel;
        std::memcpy(&pixel, row + i, 4);
        left = _mm_add_epi8(left, _mm_cvtsi32_si128(static_cast<int>(pixel)));
        const auto sum = static_cast<uint32_t>(_mm_cvtsi128_si32(left));
        if constexpr (Bpp == 4)
            std::memcpy(row + i, &sum, 4);
        else
        {
            const auto low = static_cast<uint16_t>(sum);
            std::memcpy(row + i, &low, 2);
            row[i + 2] = static_cast<BYTE>(sum >> 16);
        }
    }
    for (; i + Bpp <= n; i += Bpp)
        for (size_t c = 0; c < Bpp; ++c)
            row[i + c] = static_cast<BYTE>(row[i + c] + (i >= Bpp ? row[i + c - Bpp] : 0));
#else
    UnfilterPixels<Bpp, 1>(row, nullptr, n);
#endif
}

template <size_t Bpp> void UnfilterPixels(BYTE type, BYTE* row, const BYTE* prev, size_t n)
{
    if (type == 1)
        UnfilterSub<Bpp>(row, n);
    else if (type == 3)
        UnfilterPixels<Bpp, 3>(row, prev, n);
    else
        UnfilterPixels<Bpp, 4>(row, prev, n);
}
} // namespace

bool UnfilterRow(BYTE type, BYTE* row, const BYTE* prev, size_t n, size_t bpp)
{
    switch (type)
    {
    case 0:
        return true;
    case 2:
        if (prev)
            for (size_t i = 0; i < n; ++i)
                row[i] = static_cast<BYTE>(row[i] + prev[i]);
        return true;
    case 1:
    case 3:
    case 4:
        // The pixel loops stop at the last whole pixel, so a row with bytes left over goes to the
        // byte loop instead.
        if (bpp == 3 && n % 3 == 0)
        {
            UnfilterPixels<3>(type, row, prev, n);
            return true;
        }
        if (bpp == 4 && n % 4 == 0)
        {
            UnfilterPixels<4>(type, row, prev, n);
            return true;
        }
        // Must run upwards: row[i - bpp] has to be unfiltered already when it is used.
        for (size_t i = 0; i < n; ++i)
        {
            const int left = i >= bpp ? row[i - bpp] : 0, up = prev ? prev[i] : 0;
            const int corner = i >= bpp && prev ? prev[i - bpp] : 0;
            const int predicted = type == 1 ? left : type == 3 ? (left + up) / 2 : Paeth(left, up, corner);
            row[i] = static_cast<BYTE>(row[i] + predicted);
        }
        return true;
    default:
        return false;
    }
}

// m_cur and m_prev point into m_rows, which is therefore declared, and so built, before them.
ScanlineInflater::ScanlineInflater(std::vector<Span> pieces, size_t n, size_t bpp)
    : m_pieces(std::move(pieces)), m_n(n), m_bpp(bpp), m_rows(2 * (n + 1)), m_cur(m_rows.data()),
      m_prev(m_rows.data() + n + 1)
{
    // Raw deflate after the zlib header, checked here; the checksum is libdeflate's, a
    // fraction of zlib's time.
    BYTE header[2];
    // The header must name deflate, a window of at most 32 KiB and no preset dictionary, and
    // divide by 31: 0x78 0x9C is 30876 = 31 * 996. The negative window size makes inflate expect
    // neither header nor trailer, so the checksum bytes stay in the input for EndsCleanly.
    m_ready = Take(header, 2) && (header[0] & 0x0F) == 8 && (header[0] >> 4) <= 7 &&
              (header[0] * 256 + header[1]) % 31 == 0 && (header[1] & 0x20) == 0 &&
              inflateInit2(&m_z, -15) == Z_OK;
    m_initialised = m_ready;
}

ScanlineInflater::~ScanlineInflater()
{
    if (m_initialised)
        inflateEnd(&m_z);
}

bool ScanlineInflater::HaveInput()
{
    // A loop, not a single step, so that empty pieces are passed over.
    while (m_z.avail_in == 0)
    {
        if (m_next == m_pieces.size())
            return false;
        const Span& piece = m_pieces[m_next++];
        m_z.next_in = const_cast<BYTE*>(piece.first);
        m_z.avail_in = static_cast<uInt>(piece.second);
    }
    return true;
}

// Goes byte by byte because the header or trailer may be split between two pieces.
bool ScanlineInflater::Take(BYTE* out, size_t size)
{
    while (size > 0)
    {
        if (!HaveInput())
            return false;
        *out++ = *m_z.next_in++;
        --m_z.avail_in;
        --size;
    }
    return true;
}

bool ScanlineInflater::Fill(BYTE* out, size_t size)
{
    m_z.next_out = out;
    m_z.avail_out = static_cast<uInt>(size);
    while (m_z.avail_out > 0)
    {
        if (!HaveInput())
            return false;
        const int rc = inflate(&m_z, Z_NO_FLUSH);
        if (rc == Z_STREAM_END)
        {
            // The stream may end before out is full; the return value then tells the caller the
            // request came up short, while m_ended tells this from damage.
            m_ended = true;
            break;
        }
        if (rc != Z_OK)
            return false;
    }
    // Covers just the bytes written by this call, and before NextRow unfilters them, as the
    // checksum is over the filtered data.
    m_adler = libdeflate_adler32(m_adler, out, size - m_z.avail_out);
    return m_z.avail_out == 0;
}

const BYTE* ScanlineInflater::NextRow()
{
    if (!m_ready || m_ended)
        return nullptr;
    // The row returned last becomes the one above, and the older buffer is overwritten.
    std::swap(m_cur, m_prev);
    if (!Fill(m_cur, m_n + 1) ||
        !UnfilterRow(m_cur[0], m_cur + 1, m_first ? nullptr : m_prev + 1, m_n, m_bpp))
        return nullptr;
    m_first = false;
    return m_cur + 1;
}

bool ScanlineInflater::EndsCleanly()
{
    if (!m_ready)
        return false;
    // One byte of room: a stream with more rows than the image fills it.
    BYTE extra = 0;
    // inflate can fill the last row without having reported the end yet. Asking for one more byte
    // brings that out: the good outcome is that Fill fails with m_ended set, having written
    // nothing and left m_adler unchanged.
    if (!m_ended && (Fill(&extra, 1) || !m_ended))
        return false;
    BYTE trailer[4];
    // Stored most significant byte first. Taking these bytes uses them up, so a second call would
    // fail.
    if (!Take(trailer, 4) ||
        (uint32_t(trailer[0]) << 24 | uint32_t(trailer[1]) << 16 | uint32_t(trailer[2]) << 8 | trailer[3]) !=
            m_adler ||
        m_z.avail_in != 0)
        return false;
    // Further pieces are allowed only if they are empty.
    for (size_t k = m_next; k < m_pieces.size(); ++k)
        if (m_pieces[k].second != 0)
            return false;
    return true;
}
} // namespace cximage
