// Conversions of whole pixel rows between the layouts that the capture road uses.
#pragma once

#include <cstddef>
#include <cstdint>

namespace snap
{
// pixels pixels of 4 bytes (blue, green, red, unused) to 3 bytes (blue, green, red): the
// snapshot's rows into a capture's. The rows must not overlap; neither needs any alignment.
void CopyBgrxToBgr(const std::uint8_t* source, std::uint8_t* target, std::size_t pixels);
} // namespace snap
