// The fast deflate of PNG rows: every input inflates back exactly, alone or cut into pieces
// that reach back over their cuts, dense text compresses about as zlib's fast levels do, and
// its Huffman codes stay complete and within 15 bits.
#include "platform/cximage/detail/FastDeflate.h"
#include "platform/cximage/detail/HuffmanCodes.h"
#include "platform/cximage/detail/PngScanlines.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace
{
// Inflates raw deflate data; fails the test unless the final block ends exactly at the end.
std::vector<BYTE> InflateRaw(const std::vector<BYTE>& stream, size_t expected)
{
    std::vector<BYTE> out(expected + 1);
    z_stream z{};
    EXPECT_EQ(Z_OK, inflateInit2(&z, -15));
    z.next_in = const_cast<BYTE*>(stream.data());
    z.avail_in = static_cast<uInt>(stream.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = inflate(&z, Z_FINISH);
    EXPECT_EQ(Z_STREAM_END, rc) << (z.msg ? z.msg : "");
    EXPECT_EQ(0u, z.avail_in) << "bytes after the final block";
    out.resize(out.size() - z.avail_out);
    inflateEnd(&z);
    return out;
}

uint32_t g_seed = 1;
BYTE Random()
{
    g_seed = g_seed * 1664525u + 1013904223u;
    return static_cast<BYTE>(g_seed >> 24);
}

// Rows of stride bytes as a screen has them: flat runs, a gradient, glyph-like specks and
// noise, each row mostly the one above.
std::vector<BYTE> ScreenRows(size_t rows, size_t stride)
{
    std::vector<BYTE> data(rows * stride);
    for (size_t y = 0; y < rows; ++y)
        for (size_t i = 0; i < stride; ++i)
        {
            BYTE v = 0xF0;
            if (i % 97 < 20)
                v = static_cast<BYTE>(i + y / 7);
            else if ((i * 31 + y / 9) % 23 == 0)
                v = 0x20;
            else if (i > stride * 3 / 4)
                v = Random();
            data[y * stride + i] = v;
        }
    return data;
}

// A terminal's dense text as PNG rows (filtered Up, stride bytes each): lines of words from
// a small vocabulary, in glyphs of 6 x 12 pixels from a set of 40, light on black. The
// window holds fewer pixel rows than a line of text, so what repeats are short pieces of
// glyphs and words within a row.
std::vector<BYTE> TextRows(size_t width, size_t lines, size_t& stride)
{
    constexpr size_t kGlyphWidth = 6, kGlyphHeight = 12, kGlyphs = 40;
    std::vector<std::vector<bool>> glyphs(kGlyphs, std::vector<bool>(kGlyphWidth * kGlyphHeight));
    // Ink in rows 3 to 10 only and never in the first column: the spacing of lines and letters.
    for (auto& glyph : glyphs)
        for (size_t i = 0; i < glyph.size(); ++i)
            glyph[i] =
                i % kGlyphWidth > 0 && i / kGlyphWidth > 2 && i / kGlyphWidth < 11 && Random() % 3 == 0;
    std::vector<std::vector<size_t>> words(150);
    for (auto& word : words)
    {
        word.resize(2 + Random() % 8);
        for (size_t& letter : word)
            letter = Random() % kGlyphs;
    }
    const size_t n = width * 3, height = lines * kGlyphHeight;
    std::vector<BYTE> pixels(height * n, 0);
    for (size_t line = 0; line < lines; ++line)
        for (size_t column = 0;;)
        {
            const auto& word = words[Random() % words.size()];
            if ((column + word.size() + 1) * kGlyphWidth > width)
                break;
            for (const size_t letter : word)
            {
                for (size_t i = 0; i < kGlyphWidth * kGlyphHeight; ++i)
                    if (glyphs[letter][i])
                    {
                        const size_t y = line * kGlyphHeight + i / kGlyphWidth,
                                     x = column * kGlyphWidth + i % kGlyphWidth;
                        BYTE* px = &pixels[y * n + 3 * x];
                        px[0] = px[1] = 0xD0;
                        px[2] = 0xC8;
                    }
                ++column;
            }
            ++column;
        }
    stride = n + 1;
    std::vector<BYTE> rows(height * stride);
    for (size_t y = 0; y < height; ++y)
        cximage::FilterRow(2, &pixels[y * n], y ? &pixels[(y - 1) * n] : nullptr, n, 3, &rows[y * stride]);
    return rows;
}

size_t g_textStride = 0;
const std::vector<BYTE> kText = TextRows(1000, 30, g_textStride);

const struct Input
{
    const char* name;
    std::vector<BYTE> data;
    size_t stride;
} kInputs[] = {
    {"empty", {}, 0},
    {"one byte", {7}, 0},
    {"three bytes", {1, 2, 3}, 3},
    {"a run longer than a match", std::vector<BYTE>(100000, 0), 1000},
    {"noise",
     []
     {
         std::vector<BYTE> v(70000);
         for (BYTE& b : v)
             b = Random();
         return v;
     }(),
     0},
    {"noise with a row probe",
     []
     {
         std::vector<BYTE> v(70000);
         for (BYTE& b : v)
             b = Random();
         return v;
     }(),
     300},
    {"screen rows: many blocks", ScreenRows(400, 3 * 641 + 1), 3 * 641 + 1},
    {"rows wider than the window", ScreenRows(8, 40000), 40000},
    {"dense text", kText, g_textStride},
    {"a short repeat that ends the data", {1, 2, 3, 4, 5, 9, 1, 2, 3, 4, 5}, 0},
    {"a period of three bytes",
     []
     {
         std::vector<BYTE> v(50000);
         for (size_t i = 0; i < v.size(); ++i)
             v[i] = BYTE(i % 3 * 80);
         return v;
     }(),
     0},
};

TEST(FastDeflate, EveryInputInflatesBackExactly)
{
    cximage::FastDeflater deflater;
    for (const Input& input : kInputs)
    {
        std::vector<BYTE> out;
        deflater.Compress(input.data.data(), 0, input.data.size(), input.stride, true, out);
        EXPECT_EQ(input.data, InflateRaw(out, input.data.size())) << input.name;
        if (input.data.size() >= 50000 && std::string(input.name).find("noise") == std::string::npos)
        {
            EXPECT_LT(out.size(), input.data.size() / 2) << input.name << " compresses";
        }
    }
}

// Raw deflate of data at a zlib level.
std::vector<BYTE> ZlibRaw(const std::vector<BYTE>& data, int level)
{
    z_stream z{};
    EXPECT_EQ(Z_OK, deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_FILTERED));
    std::vector<BYTE> out(deflateBound(&z, static_cast<uLong>(data.size())));
    z.next_in = const_cast<BYTE*>(data.data());
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(Z_STREAM_END, deflate(&z, Z_FINISH));
    out.resize(out.size() - z.avail_out);
    deflateEnd(&z);
    return out;
}

// Dense text is mostly short repeats: each has to be found from every place of the ones
// before it, as zlib's fast levels find them.
TEST(FastDeflate, DenseTextCompressesAsZlibsFastLevelsDo)
{
    cximage::FastDeflater deflater;
    std::vector<BYTE> out;
    deflater.Compress(kText.data(), 0, kText.size(), g_textStride, true, out);
    ASSERT_EQ(kText, InflateRaw(out, kText.size()));
    const size_t zlib = ZlibRaw(kText, 3).size();
    EXPECT_LE(double(out.size()), 1.1 * double(zlib)) << out.size() << " bytes, zlib's level 3 " << zlib;
}

// Pieces compressed apart, each with the data before it, make one stream; each but the
// last ends on a byte with an empty stored block.
TEST(FastDeflate, PiecesJoinIntoOneStream)
{
    const size_t stride = 3 * 700 + 1;
    const std::vector<BYTE> data = ScreenRows(60, stride);
    for (const size_t pieceBytes : {size_t(5), size_t(999), size_t(40000)})
    {
        cximage::FastDeflater deflater;
        std::vector<BYTE> stream;
        for (size_t begin = 0; begin < data.size(); begin += pieceBytes)
        {
            const size_t end = std::min(data.size(), begin + pieceBytes);
            const bool last = end == data.size();
            const size_t before = stream.size();
            deflater.Compress(data.data(), begin, end, stride, last, stream);
            if (!last)
            {
                ASSERT_GE(stream.size(), before + 5);
                EXPECT_EQ((std::vector<BYTE>{0, 0, 0xFF, 0xFF}),
                          std::vector<BYTE>(stream.end() - 4, stream.end()))
                    << "pieces of " << pieceBytes;
            }
        }
        EXPECT_EQ(data, InflateRaw(stream, data.size())) << "pieces of " << pieceBytes;
    }
}

// Kraft's sum of the lengths, in units of 2^-15: 2^15 for a complete code.
uint32_t KraftSum(const std::vector<uint8_t>& lengths)
{
    uint32_t sum = 0;
    for (const uint8_t len : lengths)
        if (len)
            sum += uint32_t(1) << (15 - len);
    return sum;
}

TEST(HuffmanCodes, LengthsAreCompleteAndWithinTheLimit)
{
    std::vector<uint32_t> fibonacci(30);
    fibonacci[0] = fibonacci[1] = 1;
    for (size_t i = 2; i < fibonacci.size(); ++i)
        fibonacci[i] = fibonacci[i - 1] + fibonacci[i - 2];
    std::vector<uint32_t> one(19, 0), none(30, 0), even(286, 5);
    one[7] = 1000;
    const struct
    {
        const char* name;
        std::vector<uint32_t> counts;
        unsigned maxBits;
    } cases[] = {
        {"Fibonacci counts want 29 bits", fibonacci, 15},
        {"Fibonacci counts at the code-length limit",
         std::vector<uint32_t>(fibonacci.begin(), fibonacci.begin() + 19), 7},
        {"one symbol used", one, 7},
        {"none used", none, 15},
        {"all equal", even, 15},
    };
    for (const auto& c : cases)
    {
        std::vector<uint8_t> lengths(c.counts.size());
        cximage::HuffmanLengths(c.counts.data(), c.counts.size(), c.maxBits, lengths.data());
        size_t coded = 0;
        for (size_t i = 0; i < lengths.size(); ++i)
        {
            EXPECT_LE(lengths[i], c.maxBits) << c.name;
            EXPECT_TRUE(lengths[i] > 0 || c.counts[i] == 0) << c.name << ": used symbol " << i;
            coded += lengths[i] > 0;
        }
        EXPECT_GE(coded, 2u) << c.name;
        EXPECT_EQ(uint32_t(1) << 15, KraftSum(lengths)) << c.name;
    }
    // The canonical codes of RFC 1951's example (lengths 3 3 3 3 3 2 4 4), bit-reversed.
    const uint8_t lengths[8] = {3, 3, 3, 3, 3, 2, 4, 4};
    uint16_t codes[8];
    cximage::HuffmanCodes(lengths, 8, codes);
    const uint16_t expected[8] = {0b010, 0b110, 0b001, 0b101, 0b011, 0b00, 0b0111, 0b1111};
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(expected[i], codes[i]) << "symbol " << i;
}
} // namespace
