// Length-limited canonical Huffman codes (RFC 1951, 3.2.2) made from symbol counts, as a
// deflate block's dynamic tables need them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace cximage
{
// lengths[i] for the n symbols of counts (0 for an unused one), none longer than maxBits
// (n at most 288). At least two symbols get a length even when fewer are used: inflaters
// accept only complete codes.
void HuffmanLengths(const uint32_t* counts, size_t n, unsigned maxBits, uint8_t* lengths);
// The canonical codes of those lengths, each bit-reversed: deflate packs a code from its
// most significant bit into a stream filled from the least significant one.
void HuffmanCodes(const uint8_t* lengths, size_t n, uint16_t* codes);
} // namespace cximage
