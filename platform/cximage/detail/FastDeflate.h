// Raw deflate (RFC 1951) made for screen pictures at many times zlib's speed: PNG rows of
// flat areas, repeated rows and small glyphs. At each position the last two places of the
// same four bytes' hash and the same place one row up; the longest match is taken greedily,
// compared 16 bytes at a time. Every place inside a short match goes into the table (dense
// text is made of short repeats), of a long one only its last; long stretches without a
// match are probed ever more sparsely. Each block of symbols gets one dynamic Huffman table
// built from its counts, and is written in one pass.
//
// Pieces compressed apart join into one stream: a piece may take its matches from up to
// 32 KiB of data before it (which an inflater has written by then), and ends byte-aligned
// (an empty stored block) unless it is the last, whose final block ends the stream.
#pragma once

#include "platform/win32/headless/WinTypes.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace cximage
{
// One per thread: its tables serve piece after piece (a position left from an earlier piece
// is only a candidate, whose bytes are compared before it is taken).
class FastDeflater
{
public:
    FastDeflater();
    ~FastDeflater();
    FastDeflater(const FastDeflater&) = delete;
    FastDeflater& operator=(const FastDeflater&) = delete;

    // Appends the deflate blocks of data[begin, end) to out; data[0, begin) is what comes
    // before in the stream. stride: the distance of the row above (0: no row probe).
    void Compress(const BYTE* data, size_t begin, size_t end, size_t stride, bool last,
                  std::vector<BYTE>& out);

private:
    std::unique_ptr<uint32_t[]> m_table;
    std::unique_ptr<uint32_t[]> m_symbols;
    std::unique_ptr<BYTE[]> m_scratch;
};
} // namespace cximage
