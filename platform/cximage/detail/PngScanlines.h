// PNG scanlines: the five filter types one row at a time, and the rows of the image data
// inflated one at a time from the IDAT chunks, without the whole inflated image in memory.
#pragma once

#include "platform/win32/headless/WinTypes.h"

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace cximage
{
// The filtered scanline (type byte, then the differences) of raw row cur over row prev
// (null for the first row, which PNG filters against zeros); n bytes, bpp to a pixel.
void FilterRow(int type, const BYTE* cur, const BYTE* prev, size_t n, size_t bpp, BYTE* out);
// Undoes the filter of one scanline in place over the row above (already undone; null
// for the first row). False for a filter type that PNG does not have.
bool UnfilterRow(BYTE type, BYTE* row, const BYTE* prev, size_t n, size_t bpp);

// The unfiltered rows of one zlib stream cut into pieces (the IDAT chunks' bodies, which
// stay owned by the caller), top row first.
class ScanlineInflater
{
public:
    using Span = std::pair<const BYTE*, size_t>;
    // Rows of n sample bytes (a filter byte before each in the stream), bpp to a pixel.
    ScanlineInflater(std::vector<Span> pieces, size_t n, size_t bpp);
    ~ScanlineInflater();
    ScanlineInflater(const ScanlineInflater&) = delete;
    ScanlineInflater& operator=(const ScanlineInflater&) = delete;

    // The next row's n samples, valid until the next call; null when the data end early
    // or are damaged (a bad filter type or deflate data).
    const BYTE* NextRow();
    // After the last row: whether the stream ends there, its checksum right, with no
    // data left over.
    bool EndsCleanly();

private:
    // Input left (the next piece when one ends); the next size bytes of the pieces as they
    // stand; the next size inflated bytes.
    bool HaveInput();
    bool Take(BYTE* out, size_t size);
    bool Fill(BYTE* out, size_t size);

    z_stream m_z{};
    bool m_initialised = false;
    bool m_ready = false;
    std::vector<Span> m_pieces;
    size_t m_next = 0;
    size_t m_n, m_bpp;
    std::vector<BYTE> m_rows; // the current row (filter byte, samples), then the one above
    BYTE* m_cur;
    BYTE* m_prev;
    bool m_first = true;
    bool m_ended = false;
    uint32_t m_adler = 1;
};
} // namespace cximage
