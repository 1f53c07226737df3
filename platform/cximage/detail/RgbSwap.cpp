#include "platform/cximage/detail/RgbSwap.h"

#include <bit>
#include <cstring>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define SNAP_HAVE_SSSE3_PATH 1
#endif

namespace cximage
{
namespace
{
static_assert(std::endian::native == std::endian::little);

// Each pixel read with the next one's first byte and written with a byte that the next one
// overwrites, except the last, which has neither.
void SwapWords(const BYTE* s, BYTE* d, uint32_t w)
{
    uint32_t x = 0;
    for (; x + 1 < w; ++x, s += 3, d += 3)
    {
        uint32_t v;
        std::memcpy(&v, s, 4);
        v = __builtin_bswap32(v) >> 8;
        std::memcpy(d, &v, 4);
    }
    if (x < w)
    {
        d[0] = s[2];
        d[1] = s[1];
        d[2] = s[0];
    }
}

void BgrxBytes(const BYTE* s, BYTE* d, uint32_t w)
{
    for (uint32_t x = 0; x < w; ++x, s += 4, d += 3)
    {
        d[0] = s[2];
        d[1] = s[1];
        d[2] = s[0];
    }
}

#ifdef SNAP_HAVE_SSSE3_PATH
// Four pixels a step: 16 bytes loaded and stored, 12 of them the pixels'; the rest is left
// to the byte loops so that nothing is read or written past either row.
[[gnu::target("ssse3")]] void SwapShuffled(const BYTE* s, BYTE* d, uint32_t w)
{
    const __m128i order = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 12, 13, 14, 15);
    uint32_t x = 0;
    for (; x + 6 <= w; x += 4)
        _mm_storeu_si128(
            reinterpret_cast<__m128i*>(d + 3 * size_t(x)),
            _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 3 * size_t(x))), order));
    SwapWords(s + 3 * size_t(x), d + 3 * size_t(x), w - x);
}

[[gnu::target("ssse3")]] void BgrxShuffled(const BYTE* s, BYTE* d, uint32_t w)
{
    const __m128i order = _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
    uint32_t x = 0;
    for (; x + 6 <= w; x += 4)
        _mm_storeu_si128(
            reinterpret_cast<__m128i*>(d + 3 * size_t(x)),
            _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 4 * size_t(x))), order));
    BgrxBytes(s + 4 * size_t(x), d + 3 * size_t(x), w - x);
}

const bool kShuffle = []
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("ssse3") != 0;
}();
#endif
} // namespace

void SwapRedAndBlue(const BYTE* s, BYTE* d, uint32_t w)
{
#ifdef SNAP_HAVE_SSSE3_PATH
    if (kShuffle)
        return SwapShuffled(s, d, w);
#endif
    SwapWords(s, d, w);
}

void BgrxToRgb(const BYTE* s, BYTE* d, uint32_t w)
{
#ifdef SNAP_HAVE_SSSE3_PATH
    if (kShuffle)
        return BgrxShuffled(s, d, w);
#endif
    BgrxBytes(s, d, w);
}
} // namespace cximage
