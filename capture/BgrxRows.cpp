#include "capture/BgrxRows.h"

#include <bit>
#include <cstring>

namespace snap
{
void CopyBgrxToBgr(const std::uint8_t* source, std::uint8_t* target, std::size_t pixels)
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
} // namespace snap
