// The PNG writer's colour path: the exact bytes of its chunks and scanlines, and one valid
// zlib stream however many threads compressed its pieces, or one call.
#include "platform/cximage/CxImage.h"
#include "platform/cximage/detail/RowDeflate.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Images with known pixels are encoded, the file is split into chunks, the IDAT data is joined and
// inflated, and the scanlines are compared with bytes worked out by hand; larger images go through
// the kit's decoder or libpng instead. The RowDeflate tests leave PNG out and call the compressor
// directly, with a source that makes rows on demand and a sink that collects the stream. They vary
// threads, piece size, level and strategy, and make the sink fail. Inflate is the common check: it
// accepts only one complete zlib stream with nothing behind it.
struct Chunk
{
    std::string type;
    std::vector<BYTE> data;
};

// Needs four readable bytes. Each is widened before its shift, since a byte of 0x80 or more
// shifted by 24 would not fit a signed int.
uint32_t BigEndian(const BYTE* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// The chunks after the signature, each with its CRC checked.
std::vector<Chunk> Chunks(const std::vector<BYTE>& file)
{
    static const BYTE kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<Chunk> chunks;
    EXPECT_GE(file.size(), 8u);
    EXPECT_EQ(0, std::memcmp(file.data(), kSignature, 8));
    size_t at = 8;
    // Twelve bytes are the smallest chunk: length, type and CRC of four bytes each, with no data.
    while (at + 12 <= file.size())
    {
        const uint32_t length = BigEndian(&file[at]);
        EXPECT_LE(at + 12 + length, file.size());
        // A length that runs past the end has already failed the test; stopping here keeps the
        // copy below within the file.
        if (at + 12 + length > file.size())
            break;
        Chunk c{std::string(reinterpret_cast<const char*>(&file[at + 4]), 4),
                std::vector<BYTE>(file.begin() + long(at) + 8, file.begin() + long(at) + 8 + length)};
        // The CRC covers the type and the data but not the length field, hence the start at 4 and
        // the size 4 + length.
        const uLong crc = crc32(0, &file[at + 4], 4 + length);
        EXPECT_EQ(crc, BigEndian(&file[at + 8 + length])) << c.type;
        chunks.push_back(std::move(c));
        at += 12 + length;
    }
    EXPECT_EQ(at, file.size()) << "nothing after the last chunk";
    return chunks;
}

// Inflates one whole zlib stream; fails the test unless it ends exactly at the end.
std::vector<BYTE> Inflate(const std::vector<BYTE>& stream)
{
    std::vector<BYTE> out(1 << 16);
    z_stream z{};
    // The zeroed z_stream makes zlib use its default allocator and must be set up before this
    // call.
    EXPECT_EQ(Z_OK, inflateInit(&z));
    z.next_in = const_cast<BYTE*>(stream.data());
    z.avail_in = static_cast<uInt>(stream.size());
    int rc = Z_OK;
    size_t used = 0;
    // A truncated stream ends the loop too: with no input left inflate can make no progress and
    // returns Z_BUF_ERROR, which the check below reports.
    while (rc == Z_OK)
    {
        // At least 4096 bytes stay free before each call, so a full output buffer can't be what
        // stops inflate.
        if (out.size() - used < 4096)
            out.resize(out.size() * 2);
        // Set anew on each round, because the resize may have moved the buffer.
        z.next_out = out.data() + used;
        z.avail_out = static_cast<uInt>(out.size() - used);
        rc = inflate(&z, Z_NO_FLUSH);
        used = out.size() - z.avail_out;
    }
    // zlib returns Z_STREAM_END only after the Adler-32 at the end has matched the inflated data,
    // so this checks the trailer as well.
    EXPECT_EQ(Z_STREAM_END, rc) << (z.msg ? z.msg : "");
    EXPECT_EQ(0u, z.avail_in) << "bytes after the end of the stream";
    inflateEnd(&z);
    out.resize(used);
    return out;
}

// IDAT boundaries have no meaning to zlib, so the data must be joined in file order before it is
// inflated.
std::vector<BYTE> ImageData(const std::vector<Chunk>& chunks)
{
    std::vector<BYTE> stream;
    for (const Chunk& c : chunks)
        if (c.type == "IDAT")
            stream.insert(stream.end(), c.data.begin(), c.data.end());
    return stream;
}

// Rows from the top: red, green, blue per pixel.
CxImage MakeImage(const std::vector<std::vector<BYTE>>& rgbRows, DWORD bpp)
{
    // The first row sets the width, so there must be at least one row and all must be equally
    // long. Nine bytes make three pixels.
    const DWORD w = static_cast<DWORD>(rgbRows[0].size() / 3), h = static_cast<DWORD>(rgbRows.size());
    CxImage img;
    img.Create(w, h, bpp, CXIMAGE_FORMAT_PNG);
    for (DWORD y = 0; y < h; ++y)
        for (DWORD x = 0; x < w; ++x)
        {
            const BYTE* p = &rgbRows[y][3 * x];
            // The last row given becomes CxImage's row 0, which is the bottom one, and RGBQUAD
            // takes blue first.
            img.SetPixelColor(static_cast<long>(x), static_cast<long>(h - 1 - y),
                              RGBQUAD{p[2], p[1], p[0], 0});
        }
    return img;
}

TEST(PngWrite, ChunksAndFilteredScanlinesAreExact)
{
    // 3 x 2, chosen so that every filter gives other bytes (and AVG rounds down).
    const std::vector<std::vector<BYTE>> rows = {{10, 20, 30, 15, 25, 35, 5, 200, 100},
                                                 {11, 22, 33, 40, 30, 20, 255, 0, 1}};
    // Each scanline starts with its filter's number, and differences wrap modulo 256. Sub turns
    // the third red of row one into 5 - 15 = 246. Up gives 0 - 200 = 56 for the last green.
    // Average gives 30 - (22 + 25) / 2 = 30 - 23 = 7. Paeth predicts the last red from 40 on the
    // left, 5 above and 15 diagonally: 40 + 5 - 15 = 30 is nearest to 40, so 255 - 40 = 215.
    const struct
    {
        int filters;
        std::vector<BYTE> scanlines; // what the IDAT stream inflates to
    } cases[] = {
        {PNG_FILTER_NONE, {0, 10, 20, 30, 15, 25, 35, 5, 200, 100, 0, 11, 22, 33, 40, 30, 20, 255, 0, 1}},
        {PNG_FILTER_SUB, {1, 10, 20, 30, 5, 5, 5, 246, 175, 65, 1, 11, 22, 33, 29, 8, 243, 215, 226, 237}},
        {PNG_FILTER_UP, {2, 10, 20, 30, 15, 25, 35, 5, 200, 100, 2, 1, 2, 3, 25, 5, 241, 250, 56, 157}},
        // Left and up averaged; the first row averages with zeros above.
        {PNG_FILTER_AVG, {3, 10, 20, 30, 10, 15, 20, 254, 188, 83, 3, 6, 12, 18, 27, 7, 242, 233, 141, 197}},
        {PNG_FILTER_PAETH, {4, 10, 20, 30, 5, 5, 5, 246, 175, 65, 4, 1, 2, 3, 25, 5, 241, 215, 56, 157}},
    };
    // Both depths must give the same scanlines: without alpha, the fourth byte of a 32-bit pixel
    // has no place in the file.
    for (const DWORD bpp : {24u, 32u})
        for (const auto& c : cases)
        {
            CxImage img = MakeImage(rows, bpp);
            img.SetPngFilters(c.filters);
            // The two values differ so that swapped axes would show. 96 / 0.0254 is 3779.5 and
            // rounds up, 120 / 0.0254 is 4724.4 and rounds down.
            img.SetXDPI(96);
            img.SetYDPI(120);
            std::vector<BYTE> file;
            ASSERT_TRUE(img.Encode(file, CXIMAGE_FORMAT_PNG)) << img.GetLastError();
            const std::vector<Chunk> chunks = Chunks(file);
            // IHDR, pHYs, at least one IDAT and IEND; the indexing below relies on it.
            ASSERT_GE(chunks.size(), 4u);
            EXPECT_EQ("IHDR", chunks[0].type);
            // 3 x 2, 8 bits, colour type 2 (RGB), deflate, adaptive filtering, no interlace.
            EXPECT_EQ((std::vector<BYTE>{0, 0, 0, 3, 0, 0, 0, 2, 8, 2, 0, 0, 0}), chunks[0].data);
            EXPECT_EQ("pHYs", chunks[1].type);
            // 96 and 120 dpi in pixels per metre (3780, 4724), unit metre.
            EXPECT_EQ((std::vector<BYTE>{0, 0, 0x0E, 0xC4, 0, 0, 0x12, 0x74, 1}), chunks[1].data);
            EXPECT_EQ("IEND", chunks.back().type);
            EXPECT_TRUE(chunks.back().data.empty());
            const std::vector<BYTE> iend = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
            // An IEND chunk has no data, so its twelve bytes, CRC included, are the same in any
            // PNG.
            EXPECT_EQ(iend, std::vector<BYTE>(file.end() - 12, file.end()));
            // Everything between pHYs and IEND must be IDAT, because PNG requires the IDAT chunks
            // to follow one another directly.
            for (size_t i = 2; i + 1 < chunks.size(); ++i)
                EXPECT_EQ("IDAT", chunks[i].type) << i;
            const std::vector<BYTE> stream = ImageData(chunks);
            ASSERT_GE(stream.size(), 2u);
            // Deflate with a 32 KiB window; level 3 is of the "fast" kind (1); a valid check.
            EXPECT_EQ(0x78, stream[0]);
            EXPECT_EQ(1, stream[1] >> 6);
            // The two header bytes read as a big-endian number must divide by 31: 0x78 0x5E is
            // 30814 = 31 * 994.
            EXPECT_EQ(0, (stream[0] * 256 + stream[1]) % 31);
            EXPECT_EQ(c.scanlines, Inflate(stream)) << "filters " << c.filters << ", " << bpp << " bits";
        }
}

TEST(PngWrite, AlphaIsTheFourthSampleOfEachPixel)
{
    CxImage img = MakeImage({{1, 2, 3, 4, 5, 6}}, 24);
    img.AlphaCreate();
    // Only the first pixel's alpha is set. The second is expected as 0xFF, which pins that
    // AlphaCreate starts out opaque.
    img.AlphaSet(0, 0, 0x80);
    img.SetPngFilters(PNG_FILTER_NONE);
    std::vector<BYTE> file;
    ASSERT_TRUE(img.Encode(file, CXIMAGE_FORMAT_PNG));
    const std::vector<Chunk> chunks = Chunks(file);
    ASSERT_FALSE(chunks.empty());
    // Byte 9 of IHDR follows four bytes of width, four of height and one of bit depth.
    EXPECT_EQ(6, chunks[0].data[9]) << "colour type 6: RGB and alpha";
    EXPECT_EQ((std::vector<BYTE>{0, 1, 2, 3, 0x80, 4, 5, 6, 0xFF}), Inflate(ImageData(chunks)));
}

// Images of several pieces of the stream decode to every pixel, at every level and filter.
TEST(PngWrite, LargeImagesRoundTripExactly)
{
    const struct
    {
        DWORD width, height, bpp;
        bool alpha;
        int level, filters;
    } cases[] = {
        {1000, 1100, 24, false, 3, PNG_FILTER_SUB},  {1000, 1100, 32, false, 1, PNG_FILTER_UP},
        {999, 700, 24, true, 6, PNG_FILTER_PAETH},   {640, 1700, 24, false, 0, PNG_FILTER_AVG},
        {1000, 1100, 24, false, 9, PNG_FILTER_NONE},
    };
    for (const auto& c : cases)
    {
        CxImage img;
        ASSERT_TRUE(img.Create(c.width, c.height, c.bpp, CXIMAGE_FORMAT_PNG));
        uint32_t seed = 7;
        for (DWORD y = 0; y < c.height; ++y)
        {
            BYTE* row = img.GetBits(y);
            // GetEffWidth counts the row's padding too: 999 pixels of 24 bits take 2997 bytes,
            // padded to 3000. The comparison below goes by pixels, so what lands in the padding
            // doesn't matter.
            for (DWORD x = 0; x < img.GetEffWidth(); ++x)
            {
                seed = seed * 1664525u + 1013904223u;
                // Flat stretches and noise, so that matches cross the pieces' cuts.
                row[x] = (x / 97 + y / 13) % 3 ? static_cast<BYTE>(x / 7 + y) : static_cast<BYTE>(seed >> 24);
            }
        }
        if (c.alpha)
        {
            img.AlphaCreate();
            // One pixel per row, along a diagonal, gets an alpha of its own; the rest keep what
            // AlphaCreate gave them.
            for (DWORD y = 0; y < c.height; ++y)
                img.AlphaSet(static_cast<long>(y % c.width), static_cast<long>(y), static_cast<BYTE>(y));
        }
        img.SetPngCompressionLevel(c.level);
        img.SetPngFilters(c.filters);
        std::vector<BYTE> file;
        ASSERT_TRUE(img.Encode(file, CXIMAGE_FORMAT_PNG)) << img.GetLastError();
        const std::vector<BYTE> scanlines = Inflate(ImageData(Chunks(file)));
        // One filter byte per row plus the samples, without padding: 999 x 700 with alpha gives
        // 700 * (1 + 3996) = 2797900 bytes.
        EXPECT_EQ(size_t(c.height) * (1 + size_t(c.width) * (c.alpha ? 4 : 3)), scanlines.size());
        CxImage back;
        ASSERT_TRUE(back.Decode(file.data(), static_cast<DWORD>(file.size()), CXIMAGE_FORMAT_PNG))
            << back.GetLastError();
        ASSERT_EQ(c.width, back.GetWidth());
        ASSERT_EQ(c.height, back.GetHeight());
        ASSERT_EQ(c.alpha, back.AlphaIsValid());
        // Differences are counted and reported once, since an expectation per pixel could print a
        // million failures.
        long wrong = 0;
        for (DWORD y = 0; y < c.height; ++y)
            for (DWORD x = 0; x < c.width; ++x)
            {
                const RGBQUAD a = img.GetPixelColor(long(x), long(y)),
                              b = back.GetPixelColor(long(x), long(y));
                wrong += a.rgbRed != b.rgbRed || a.rgbGreen != b.rgbGreen || a.rgbBlue != b.rgbBlue ||
                         a.rgbReserved != b.rgbReserved;
            }
        EXPECT_EQ(0, wrong) << c.width << " x " << c.height << " level " << c.level << " filters "
                            << c.filters;
    }
}

// Each byte depends only on its row and column, so a range made on its own equals the same part of
// the whole. Row 2, byte 4 is (62 + 4 * 2) ^ 1 = 71. In rows divisible by 5 the column counts only
// through i / 3.
std::vector<BYTE> Rows(size_t first, size_t last, size_t rowBytes)
{
    std::vector<BYTE> out;
    for (size_t y = first; y < last; ++y)
        for (size_t i = 0; i < rowBytes; ++i)
            out.push_back(static_cast<BYTE>((y * 31 + i * (y % 5)) ^ (i / 3)));
    return out;
}

// Many small pieces on many threads: the same data as one thread gives, in one stream.
TEST(RowDeflate, PiecesOnAnyNumberOfThreadsMakeOneStream)
{
    constexpr size_t kRows = 700, kRowBytes = 53;
    // The source holds no state, so ranges may be asked for in any order and from several threads
    // at once.
    const cximage::RowSource source = [](size_t first, size_t last, BYTE* out)
    {
        const std::vector<BYTE> rows = Rows(first, last, kRowBytes);
        std::copy(rows.begin(), rows.end(), out);
    };
    const std::vector<BYTE> expected = Rows(0, kRows, kRowBytes);
    const struct
    {
        size_t rows;
        unsigned threads;
        size_t pieceBytes;
        int level;
    } cases[] = {
        {kRows, 1, 500, 3},  {kRows, 4, 500, 3}, {kRows, 8, 1, 1}, // one row per piece
        {kRows, 3, 4000, 9}, {kRows, 2, 200, 0},                   // stored blocks
        {1, 4, 500, 6},      {0, 4, 500, 6},                       // no rows: an empty stream
    };
    for (const auto& c : cases)
    {
        std::vector<BYTE> stream;
        std::string error;
        size_t calls = 0;
        // It appends without a lock, so the test relies on the sink being called by one thread at
        // a time and in stream order.
        const cximage::StreamSink sink = [&](const BYTE* data, size_t size)
        {
            ++calls;
            stream.insert(stream.end(), data, data + size);
            return true;
        };
        ASSERT_TRUE(cximage::DeflateRows(c.rows, kRowBytes, c.level, Z_DEFAULT_STRATEGY, source, sink, error,
                                         c.threads, c.pieceBytes))
            << error;
        // Row contents don't depend on the number of rows, so a shorter case expects a prefix, and
        // zero rows an empty one.
        const std::vector<BYTE> want(expected.begin(), expected.begin() + long(c.rows * kRowBytes));
        EXPECT_EQ(want, Inflate(stream)) << c.rows << " rows, " << c.threads << " threads";
        // A lower bound, two calls more than the full pieces: 700 rows of 53 bytes in pieces of
        // 500 need at least 2 + 74 = 76. A piece can't be smaller than a row, so with pieceBytes 1
        // the bound is 2 + 700.
        EXPECT_GE(calls, 2 + (c.rows * kRowBytes) / std::max(c.pieceBytes, kRowBytes))
            << "one call per piece";
    }
}

// Compressors are kept from one call to the next: each call must still get one of its own
// level and strategy, and calls on several threads at once never share one. zlib's streams
// are the same bytes for the same settings whatever came before; our own deflate's depend on
// what its table saw before (still the same rows), so only its data is compared.
TEST(RowDeflate, EveryCallCompressesAsItsOwnSettingsSayWhateverCameBefore)
{
    constexpr size_t kRows = 400, kRowBytes = 301;
    const cximage::RowSource source = [](size_t first, size_t last, BYTE* out)
    {
        const std::vector<BYTE> rows = Rows(first, last, kRowBytes);
        std::copy(rows.begin(), rows.end(), out);
    };
    // Level 9 appears with both strategies, so a compressor reused for its level alone would give
    // other bytes.
    const struct
    {
        int level;
        int strategy;
        unsigned threads;
    } settings[] = {{3, Z_DEFAULT_STRATEGY, 3}, {9, Z_FILTERED, 1},         {6, Z_DEFAULT_STRATEGY, 3},
                    {9, Z_DEFAULT_STRATEGY, 2}, {1, Z_DEFAULT_STRATEGY, 1}, {4, Z_FILTERED, 4}};
    // All it writes is local, so several threads can run it at once. 400 rows of 301 bytes are
    // 120400, so pieces of 20000 split the work several times.
    const auto compress = [&](size_t i)
    {
        std::vector<BYTE> stream;
        std::string error;
        const cximage::StreamSink sink = [&](const BYTE* data, size_t size)
        {
            stream.insert(stream.end(), data, data + size);
            return true;
        };
        EXPECT_TRUE(cximage::DeflateRows(kRows, kRowBytes, settings[i].level, settings[i].strategy, source,
                                         sink, error, settings[i].threads, 20000))
            << error;
        return stream;
    };
    const auto same = [&](size_t i, const std::vector<BYTE>& a, const std::vector<BYTE>& b)
    {
        // Up to kFastestLevels the bytes may differ between calls, so those levels are judged only
        // by the rows they inflate to.
        if (settings[i].level > cximage::kFastestLevels)
        {
            EXPECT_EQ(a, b) << "level " << settings[i].level << ", strategy " << settings[i].strategy;
        }
        EXPECT_EQ(Rows(0, kRows, kRowBytes), Inflate(b)) << "level " << settings[i].level;
    };
    std::vector<std::vector<BYTE>> first;
    for (size_t i = 0; i < std::size(settings); ++i)
    {
        first.push_back(compress(i));
        ASSERT_EQ(Rows(0, kRows, kRowBytes), Inflate(first.back()));
    }
    // Both are level 9. If their streams were equal, comparing bytes could not reveal a mixed-up
    // strategy.
    EXPECT_NE(first[1], first[3]) << "the strategy tells the streams apart";
    // Again in the reverse order, and then all at once.
    for (size_t i = std::size(settings); i-- > 0;)
        same(i, first[i], compress(i));
    // Sized before the threads start: each writes only its own element and nothing is moved, so no
    // lock is needed.
    std::vector<std::vector<BYTE>> together(std::size(settings));
    std::vector<std::thread> callers;
    // The index is captured by value, since the loop changes it while the threads run.
    for (size_t i = 0; i < std::size(settings); ++i)
        callers.emplace_back([&, i] { together[i] = compress(i); });
    // Joining comes before the results are read, and a std::thread destroyed while still joinable
    // would end the program.
    for (std::thread& caller : callers)
        caller.join();
    for (size_t i = 0; i < std::size(settings); ++i)
        same(i, first[i], together[i]);
}

TEST(RowDeflate, AFailingSinkStopsTheWork)
{
    const cximage::RowSource source = [](size_t first, size_t last, BYTE* out)
    { std::fill_n(out, (last - first) * 100, BYTE(first)); };
    for (const size_t failAt : {0u, 1u, 5u})
    {
        size_t calls = 0;
        std::string error;
        // The count goes up on the refused call as well: with failAt 1 the first call succeeds,
        // the second fails and calls ends at 2.
        const cximage::StreamSink sink = [&](const BYTE*, size_t) { return calls++ < failAt; };
        // 400 rows of 100 bytes in pieces of 1000 make about 40 pieces, so even the sixth call
        // fails long before the work is done.
        EXPECT_FALSE(cximage::DeflateRows(400, 100, 3, Z_DEFAULT_STRATEGY, source, sink, error, 4, 1000));
        EXPECT_EQ(failAt + 1, calls) << "nothing is written after the failure";
        EXPECT_EQ("cannot write the file", error);
    }
}
} // namespace

namespace
{
// One call: the same data in one stream, handed to the sink at once.
TEST(RowDeflate, OneCallMakesTheSameStream)
{
    constexpr size_t kRowBytes = 53;
    const cximage::RowSource source = [](size_t first, size_t last, BYTE* out)
    {
        const std::vector<BYTE> rows = Rows(first, last, kRowBytes);
        std::copy(rows.begin(), rows.end(), out);
    };
    // Zero rows must still give a valid stream, delivered in a single call like the others.
    for (const size_t rows : {size_t(700), size_t(1), size_t(0)})
        for (const int level : {0, 3, 9})
        {
            std::vector<BYTE> stream;
            size_t calls = 0;
            std::string error;
            const cximage::StreamSink sink = [&](const BYTE* data, size_t size)
            {
                ++calls;
                stream.insert(stream.end(), data, data + size);
                return true;
            };
            ASSERT_TRUE(cximage::DeflateRowsAtOnce(rows, kRowBytes, level, source, sink, error)) << error;
            EXPECT_EQ(Rows(0, rows, kRowBytes), Inflate(stream)) << rows << " rows, level " << level;
            EXPECT_EQ(1u, calls);
        }
    std::string error;
    // A refusal must give the same result and error text as in DeflateRows.
    EXPECT_FALSE(cximage::DeflateRowsAtOnce(
        10, kRowBytes, 3, source, [](const BYTE*, size_t) { return false; }, error));
    EXPECT_EQ("cannot write the file", error);
}

// The kit's own settings, read by libpng rather than by the kit's decoder.
TEST(PngWrite, TheDefaultEncodingReadsBackThroughLibpng)
{
    // Both widths leave padding in the image's rows: 3603 bytes are padded to 3604, and 9 to 12.
    // Level and filter are left unset on purpose, so the defaults are what gets tested.
    for (const DWORD width : {1201u, 3u})
    {
        CxImage img;
        ASSERT_TRUE(img.Create(width, 301, 24, CXIMAGE_FORMAT_PNG));
        for (DWORD y = 0; y < 301; ++y)
        {
            BYTE* row = img.GetBits(y);
            // Stripes of 20 flat and 20 varied pixels. Only the width * 3 pixel bytes are filled,
            // not the padding.
            for (DWORD x = 0; x < width * 3; ++x)
                row[x] = static_cast<BYTE>((x / 3) % 40 < 20 ? 0xF0 : x * 7 + y * 3);
        }
        std::vector<BYTE> file;
        ASSERT_TRUE(img.Encode(file, CXIMAGE_FORMAT_PNG)) << img.GetLastError();
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        ASSERT_TRUE(png_image_begin_read_from_memory(&image, file.data(), file.size()));
        // Blue first, as CxImage keeps its 24-bit pixels, so whole rows can be compared with
        // memcmp.
        image.format = PNG_FORMAT_BGR;
        std::vector<BYTE> pixels(PNG_IMAGE_SIZE(image));
        ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) << image.message;
        // Must hold before the loop, which uses width to find each row in libpng's buffer.
        ASSERT_EQ(width, image.width);
        // libpng's rows start at the top and are packed, GetBits counts from the bottom: top row 0
        // is compared with row 300, padding left out.
        for (DWORD top = 0; top < 301; ++top)
            ASSERT_EQ(0, std::memcmp(&pixels[size_t(top) * width * 3], img.GetBits(300 - top), width * 3))
                << "row " << top << " from the top, width " << width;
    }
}
} // namespace
