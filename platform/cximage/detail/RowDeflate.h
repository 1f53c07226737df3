// One zlib stream (RFC 1950) of a sequence of equal rows, compressed by several threads at
// once: the way a large image's PNG data is written in a fraction of one compressor's time.
//
// The rows are cut into pieces of about kRowDeflatePieceBytes. Each piece is compressed on its own as
// raw deflate, primed with the 32 KiB of data before it (so matches reach back over the
// cut as one compressor's would) and ended with a sync flush (an empty stored block, byte
// aligned), except the last, which ends the stream. Concatenated after the zlib header and
// followed by the Adler-32 of all the data, the pieces are one valid stream that any
// inflater reads as a whole; the pieces arrive at the sink in order.
//
// The row source makes the bytes of rows on demand, from any of the threads and for the
// same row more than once (the data before a piece is made again by its own thread): it
// must be a pure function of the row numbers and must not throw.
//
// Levels 1 to kFastestLevels are compressed by our own deflate for screen pictures
// (FastDeflate.h), many times zlib's speed at about the size of its level 6 for screenshots;
// the others by zlib.
//
// Memory: at most about two pieces per thread are held at once, whatever the image's size.
// The compressors, with their tables and a piece's rows each, are kept for the next call
// (as many as one call uses at most), so that a new picture does not touch fresh memory.
// Errors: false with a message (zlib's failure, or the sink's false, which stops the rest).
//
// DeflateRowsAtOnce makes the same stream in one call of libdeflate, about twice zlib's
// speed on one processor, holding all the rows and their compressed form at once: the way
// at zlib's levels where too few processors are idle for the pieces to win.
#pragma once

#include "platform/win32/headless/WinTypes.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace cximage
{
constexpr size_t kRowDeflatePieceBytes = size_t(1) << 20;
constexpr int kFastestLevels = 3;

// Writes the bytes of rows [first, last), each rowBytes long, to out.
using RowSource = std::function<void(size_t first, size_t last, BYTE* out)>;
// Takes the next part of the stream; false stops the compression.
using StreamSink = std::function<bool(const BYTE* data, size_t size)>;

// level 0 to 9 and strategy (zlib's levels only) as zlib's deflateInit2 takes them; threads 0: one per
// processor (at most 8). One piece (a small image) is compressed on the calling thread. A piece holds whole
// rows, at least one.
bool DeflateRows(size_t rows, size_t rowBytes, int level, int strategy, const RowSource& source,
                 const StreamSink& sink, std::string& error, unsigned threads = 0,
                 size_t pieceBytes = kRowDeflatePieceBytes);
// level 0 to 9 as above (libdeflate's levels of the same numbers); the sink has the stream
// in one call.
bool DeflateRowsAtOnce(size_t rows, size_t rowBytes, int level, const RowSource& source,
                       const StreamSink& sink, std::string& error);
// The processors this process may run on, at least 1.
unsigned AllowedProcessors();
// Those of them that the load average leaves idle (the caller's own counted as idle): at
// least 1, at most 8.
unsigned IdleProcessors();
} // namespace cximage
