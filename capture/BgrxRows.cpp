#include "capture/BgrxRows.h"

#include <bit>
#include <cstring>

#if defined(__x86_64__)
#include <tmmintrin.h>
#endif

namespace snap
{
namespace
{
void CopyBgrxToBgrPortable(const std::uint8_t* source, std::uint8_t* target, std::size_t pixels)
{
    // Four pixels a step as three words: a byte at a time, a 4K screen took longer than
    // the grab itself.
    if constexpr (std::endian::native == std::endian::little)
        for (; pixels >= 4; pixels -= 4, source += 16, target += 12)
        {
            std::uint32_t in[4];
            std::memcpy(in, source, sizeof in);
            const std::uint32_t out[3] = {(in[0] & 0xFFFFFFu) | (in[1] << 24),
                                          ((in[1] >> 8) & 0xFFFFu) | (in[2] << 16),
                                          ((in[2] >> 16) & 0xFFu) | (in[3] << 8)};
            std::memcpy(target, out, sizeof out);
        }
    for (; pixels > 0; --pixels, source += 4, target += 3)
    {
        target[0] = source[0];
        target[1] = source[1];
        target[2] = source[2];
    }
}

#if defined(__x86_64__)
// One byte shuffle takes four pixels to twelve bytes: five times the words' speed on a 4K
// screen. Each store writes four bytes more, which the next step writes again, so it stops
// while six pixels are left and the rest goes the portable way.
__attribute__((target("ssse3"))) void CopyBgrxToBgrShuffled(const std::uint8_t* source, std::uint8_t* target,
                                                            std::size_t pixels)
{
    const __m128i order = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    for (; pixels >= 6; pixels -= 4, source += 16, target += 12)
    {
        const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(target), _mm_shuffle_epi8(in, order));
    }
    CopyBgrxToBgrPortable(source, target, pixels);
}

const bool g_shuffles = []
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("ssse3") != 0;
}();
#endif
} // namespace

void CopyBgrxToBgr(const std::uint8_t* source, std::uint8_t* target, std::size_t pixels)
{
#if defined(__x86_64__)
    if (g_shuffles)
        return CopyBgrxToBgrShuffled(source, target, pixels);
#endif
    CopyBgrxToBgrPortable(source, target, pixels);
}
} // namespace snap
