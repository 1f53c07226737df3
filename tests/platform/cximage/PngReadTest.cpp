// Reading PNG files of the common kind (8-bit RGB and RGBA, not interlaced): every filter
// type in any mix of rows, rows inflated one at a time, and damaged files, which must
// fare as libpng has them fare.
#include "platform/cximage/CxFile.h"
#include "platform/cximage/CxImage.h"
#include "platform/cximage/detail/PngScanlines.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{
// PNG stores its integers with the high byte first: 3937 becomes 00 00 0F 61.
void PutBE32(std::vector<BYTE>& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<BYTE>(v >> shift));
}

void AddChunk(std::vector<BYTE>& file, const char* type, const std::vector<BYTE>& body)
{
    // The length counts the body alone, while the CRC below also covers the four type bytes, hence
    // body.size() + 4 there. The type must therefore have at least four characters.
    PutBE32(file, static_cast<uint32_t>(body.size()));
    // An index is kept rather than a pointer because the inserts can reallocate the vector.
    const size_t start = file.size();
    file.insert(file.end(), type, type + 4);
    file.insert(file.end(), body.begin(), body.end());
    PutBE32(file, static_cast<uint32_t>(crc32(0, &file[start], static_cast<uInt>(body.size() + 4))));
}

// Picks the neighbour closest to a + b - c, with ties going to a, then b. For 10, 20 and 12 the
// estimate is 18, the distances are 8, 2 and 6, and the result is 20. The arguments are ints so
// that the estimate can leave the byte range.
BYTE Paeth(int a, int b, int c)
{
    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return static_cast<BYTE>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// A picture of samples, rows from the top, and the PNG parts made of it.
struct Picture
{
    uint32_t width = 0;
    uint32_t height = 0;
    bool alpha = false;
    std::vector<BYTE> samples; // red, green, blue (, alpha) per pixel

    size_t Channels() const { return alpha ? 4 : 3; }
    const BYTE* Row(uint32_t top) const { return samples.data() + size_t(top) * width * Channels(); }
};

Picture MakePicture(uint32_t width, uint32_t height, bool alpha, uint32_t seed)
{
    Picture p{width, height, alpha, {}};
    p.samples.resize(size_t(width) * height * p.Channels());
    for (size_t i = 0; i < p.samples.size(); ++i)
    {
        // Smooth areas and noise, so that every filter has work to do.
        seed = seed * 1664525u + 1013904223u;
        // Every seventh sample is the generator's top byte, and the others rise by one every five
        // samples. The same seed gives the same picture, so a failure repeats.
        p.samples[i] = static_cast<BYTE>(i % 7 == 0 ? seed >> 24 : (i / 5) & 0xFF);
    }
    return p;
}

// The filtered scanlines (type byte first), type of each row by filterOf(top).
std::vector<BYTE> Scanlines(const Picture& p, const std::function<BYTE(uint32_t)>& filterOf)
{
    // Here bpp counts bytes per pixel, not bits; it is the distance to the sample on the left.
    const size_t n = size_t(p.width) * p.Channels(), bpp = p.Channels();
    std::vector<BYTE> out;
    for (uint32_t top = 0; top < p.height; ++top)
    {
        const BYTE* cur = p.Row(top);
        const BYTE* prev = top > 0 ? p.Row(top - 1) : nullptr;
        const BYTE type = filterOf(top);
        out.push_back(type);
        for (size_t i = 0; i < n; ++i)
        {
            const int left = i >= bpp ? cur[i - bpp] : 0, up = prev ? prev[i] : 0;
            const int corner = i >= bpp && prev ? prev[i - bpp] : 0;
            // Neighbours outside the picture count as 0. A type outside 1 to 4 predicts 0 too, so
            // the damaged-file test can ask for type 5 and get plain bytes behind an invalid type
            // byte.
            const int predicted = type == 1   ? left
                                  : type == 2 ? up
                                  : type == 3 ? (left + up) / 2
                                  : type == 4 ? Paeth(left, up, corner)
                                              : 0;
            // The difference wraps modulo 256: 5 predicted as 10 is stored as 251, and the
            // reader's 251 + 10 wraps back to 5.
            out.push_back(static_cast<BYTE>(cur[i] - predicted));
        }
    }
    return out;
}

std::vector<BYTE> Deflate(const std::vector<BYTE>& data)
{
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::vector<BYTE> out(size);
    // On input size is the room in out, on return the bytes written. The result is a zlib stream,
    // with its two-byte header and the Adler-32 at its end.
    EXPECT_EQ(Z_OK, compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), 6));
    out.resize(size);
    return out;
}

// The parts stay apart so that a test can change one of them before File writes the chunk lengths
// and CRCs. The before and after members hold finished chunks, which File copies as they are.
struct PngParts
{
    std::vector<BYTE> header; // IHDR body
    std::vector<BYTE> before; // chunks between IHDR and the image data
    std::vector<BYTE> stream; // the zlib stream of the scanlines
    // Must not be 0, or the loop in File would not advance.
    size_t idatSize = 65536;  // the stream is cut into IDAT chunks of this size
    std::vector<BYTE> after;  // chunks between the image data and IEND
};

PngParts Parts(const Picture& p, const std::function<BYTE(uint32_t)>& filterOf)
{
    PngParts parts;
    PutBE32(parts.header, p.width);
    PutBE32(parts.header, p.height);
    // Bit depth 8, colour type 6 for RGBA or 2 for RGB, then compression, filter and interlace
    // methods of 0. With the two sizes this makes the 13 bytes of an IHDR.
    parts.header.insert(parts.header.end(), {8, BYTE(p.alpha ? 6 : 2), 0, 0, 0});
    parts.stream = Deflate(Scanlines(p, filterOf));
    return parts;
}

std::vector<BYTE> File(const PngParts& parts)
{
    std::vector<BYTE> file = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    AddChunk(file, "IHDR", parts.header);
    file.insert(file.end(), parts.before.begin(), parts.before.end());
    // The cuts ignore row boundaries, so a scanline may begin in one IDAT and end in another. Each
    // CRC is taken from the stream as it is now, damage included.
    for (size_t at = 0; at < parts.stream.size(); at += parts.idatSize)
    {
        const size_t end = std::min(parts.stream.size(), at + parts.idatSize);
        AddChunk(file, "IDAT",
                 std::vector<BYTE>(parts.stream.begin() + long(at), parts.stream.begin() + long(end)));
    }
    file.insert(file.end(), parts.after.begin(), parts.after.end());
    AddChunk(file, "IEND", {});
    return file;
}

std::vector<BYTE> Chunk(const char* type, const std::vector<BYTE>& body)
{
    std::vector<BYTE> out;
    AddChunk(out, type, body);
    return out;
}

// Every pixel (and alpha) of the image against the picture; the first difference.
std::string Difference(const CxImage& img, const Picture& p)
{
    // Alpha lives in a plane of its own, so an RGBA picture is expected as 24 bits too.
    if (!img.IsValid() || img.GetWidth() != p.width || img.GetHeight() != p.height || img.GetBpp() != 24)
        return "not a 24-bit image of the picture's size";
    if (img.AlphaIsValid() != p.alpha)
        return "alpha plane present: " + std::to_string(img.AlphaIsValid());
    for (uint32_t top = 0; top < p.height; ++top)
    {
        // The image keeps its bottom row first and its pixels as blue, green, red, while the
        // picture runs from the top in red, green, blue.
        const BYTE* bgr = img.GetBits(p.height - 1 - top);
        const BYTE* s = p.Row(top);
        for (uint32_t x = 0; x < p.width; ++x, s += p.Channels())
        {
            const bool same = bgr[3 * x] == s[2] && bgr[3 * x + 1] == s[1] && bgr[3 * x + 2] == s[0] &&
                              (!p.alpha || img.AlphaGet(long(x), long(p.height - 1 - top)) == s[3]);
            if (!same)
                return "pixel " + std::to_string(x) + " of row " + std::to_string(top) + " from the top";
        }
    }
    return "";
}

bool Decode(CxImage& img, const std::vector<BYTE>& file)
{
    return img.Decode(file.data(), static_cast<DWORD>(file.size()), CXIMAGE_FORMAT_PNG);
}
} // namespace

TEST(PngRead, EveryFilterInAnyMixGivesThePixels)
{
    // In the mixed large case rows 5, 42, 79 and so on use Sub, and the others use types 2 to 4,
    // which read the row above. Decoding can thus start afresh about every 37 rows.
    const struct
    {
        const char* name;
        uint32_t width, height;
        bool alpha;
        std::function<BYTE(uint32_t)> filterOf;
    } cases[] = {
        {"None", 13, 7, false, [](uint32_t) { return BYTE(0); }},
        {"Sub", 13, 7, false, [](uint32_t) { return BYTE(1); }},
        {"Up", 13, 7, false, [](uint32_t) { return BYTE(2); }},
        {"Average", 13, 7, false, [](uint32_t) { return BYTE(3); }},
        {"Paeth", 13, 7, false, [](uint32_t) { return BYTE(4); }},
        {"each in turn, RGBA", 9, 11, true, [](uint32_t top) { return BYTE(top % 5); }},
        // Large enough for pieces on several threads: Sub throughout splits evenly, rows
        // that read the row above stay with it, and rows that all read it are one piece.
        {"Sub, large", 1201, 300, false, [](uint32_t) { return BYTE(1); }},
        {"Sub, large RGBA", 700, 400, true, [](uint32_t) { return BYTE(1); }},
        {"mixed, large", 1201, 300, false,
         [](uint32_t top) { return BYTE(top % 37 == 5 ? 1 : 2 + top % 3); }},
        {"Paeth after the first row, large", 1201, 300, false,
         [](uint32_t top) { return BYTE(top == 0 ? 0 : 4); }},
    };
    for (const auto& c : cases)
    {
        const Picture picture = MakePicture(c.width, c.height, c.alpha, c.width * 31 + c.height);
        PngParts parts = Parts(picture, c.filterOf);
        // 3937 pixels per metre is 100 dpi.
        std::vector<BYTE> phys;
        PutBE32(phys, 3937);
        // Twice the horizontal value, so that swapped axes would show. The 1 after it gives the
        // unit as the metre: 7874 * 0.0254 is 200 dpi when rounded.
        PutBE32(phys, 7874);
        phys.push_back(1);
        parts.before = Chunk("pHYs", phys);
        parts.idatSize = 1000;
        CxImage img;
        ASSERT_TRUE(Decode(img, File(parts))) << c.name << ": " << img.GetLastError();
        EXPECT_EQ(Difference(img, picture), "") << c.name;
        EXPECT_EQ(img.GetXDPI(), 100) << c.name;
        EXPECT_EQ(img.GetYDPI(), 200) << c.name;
        EXPECT_EQ(img.GetNumFrames(), 1) << c.name;
    }
}

TEST(PngRead, ChunksAroundTheDataAndWhereTheFileIsLeft)
{
    const Picture picture = MakePicture(10, 6, false, 7);
    const PngParts plain = Parts(picture, [](uint32_t top) { return BYTE(top % 5); });
    std::vector<BYTE> text = Chunk("tEXt", {'a', 0, 'b'});
    std::vector<BYTE> badText = text;
    // The last byte of a chunk belongs to its CRC, so the text itself stays intact.
    badText.back() ^= 0xFF;
    std::vector<BYTE> unknownUnit;
    PutBE32(unknownUnit, 3937);
    PutBE32(unknownUnit, 3937);
    // Unit 0 means that the unit is unknown. The values then give an aspect ratio but no
    // resolution, and the expected 96 is the same as without the chunk.
    unknownUnit.push_back(0);

    const struct
    {
        const char* name;
        std::vector<BYTE> before, after;
        long dpi;
    } cases[] = {
        {"no ancillary chunk", {}, {}, 96},
        {"text before and after the data", text, text, 96},
        // libpng warns about an ancillary chunk with a wrong CRC and skips it.
        {"text with a wrong CRC", badText, badText, 96},
        {"resolution without a unit", Chunk("pHYs", unknownUnit), {}, 96},
    };
    for (const auto& c : cases)
    {
        PngParts parts = plain;
        parts.before = c.before;
        parts.after = c.after;
        std::vector<BYTE> file = File(parts);
        // Taken before the trailing bytes are added, so that the position check shows whether
        // decoding read past the CRC of IEND.
        const size_t pngSize = file.size();
        file.insert(file.end(), {'t', 'r', 'a', 'i', 'l'});
        CxMemFile memory(file.data(), file.size());
        CxImage img;
        ASSERT_TRUE(img.Decode(&memory, CXIMAGE_FORMAT_PNG)) << c.name << ": " << img.GetLastError();
        EXPECT_EQ(Difference(img, picture), "") << c.name;
        EXPECT_EQ(img.GetXDPI(), c.dpi) << c.name;
        EXPECT_EQ(memory.Tell(), long(pngSize)) << c.name << ": the file is left after IEND";
    }

    // A transparent colour makes an alpha plane (through libpng).
    PngParts keyed = plain;
    // For an RGB image tRNS holds one colour as three 16-bit samples, here black. It has to come
    // before the image data.
    keyed.before = Chunk("tRNS", {0, 0, 0, 0, 0, 0});
    CxImage img;
    ASSERT_TRUE(Decode(img, File(keyed))) << img.GetLastError();
    EXPECT_TRUE(img.AlphaIsValid());
}

TEST(PngRead, DamagedFilesFailAsLibpngHasThem)
{
    const Picture picture = MakePicture(16, 8, false, 3);
    const PngParts good = Parts(picture, [](uint32_t top) { return BYTE(top % 5); });
    // The change is made before File computes the CRCs, so these files have valid chunks and must
    // fail for what is inside them. Wrong CRCs are made by flipping bytes of a finished file
    // instead.
    const auto fileWith = [&](const std::function<void(PngParts&)>& change)
    {
        PngParts parts = good;
        change(parts);
        return File(parts);
    };
    std::vector<BYTE> wrongDataCrc = File(good);
    // Skips the 8 signature bytes, the 25 of the whole IHDR chunk (4 + 4 + 13 + 4) and the 8 of
    // the IDAT's length and type.
    wrongDataCrc[8 + 25 + 8 + 3] ^= 0x01; // a byte of the first IDAT's data
    std::vector<BYTE> wrongHeaderCrc = File(good);
    wrongHeaderCrc[8 + 8 + 13] ^= 0x01; // the IHDR's CRC
    std::vector<BYTE> cut = File(good);
    // IEND takes 12 bytes, so the other 8 are the IDAT's CRC and the Adler-32 before it.
    cut.resize(cut.size() - 20);

    // Byte 7 of the header is the low byte of the height: 9 there promises one row more than the 8
    // in the stream. The capital first letter of ABCD marks that chunk as critical, so a reader
    // may not skip it.
    const struct
    {
        const char* name;
        std::vector<BYTE> file;
    } cases[] = {
        {"a wrong CRC of the image data", wrongDataCrc},
        {"a wrong CRC of the header", wrongHeaderCrc},
        {"cut in the image data", cut},
        {"a filter type of 5",
         fileWith([&](PngParts& p)
                  { p.stream = Deflate(Scanlines(picture, [](uint32_t) { return BYTE(5); })); })},
        {"a wrong Adler-32", fileWith([](PngParts& p) { p.stream.back() ^= 0x01; })},
        {"one row too few", fileWith([&](PngParts& p) { p.header[7] = 9; })},
        {"an unknown critical chunk", fileWith([](PngParts& p) { p.before = Chunk("ABCD", {1}); })},
    };
    for (const auto& c : cases)
    {
        CxImage img;
        EXPECT_FALSE(Decode(img, c.file)) << c.name;
        EXPECT_FALSE(img.IsValid()) << c.name;
        EXPECT_STRNE(img.GetLastError(), "") << c.name;
    }
}

TEST(PngRead, RowsInflatedOneAtATimeAreThePicturesRows)
{
    // Odd widths, both pixel sizes, every filter type alone and mixed, the stream cut into
    // pieces of every size down to one byte.
    for (const bool alpha : {false, true})
        for (const uint32_t width : {1u, 2u, 13u, 301u})
            for (const int filter : {0, 1, 2, 3, 4, -1})
                for (const size_t cut : {size_t(1), size_t(7), size_t(100000)})
                {
                    const std::string name = "width " + std::to_string(width) + (alpha ? " RGBA" : " RGB") +
                                             ", filter " + std::to_string(filter) + ", pieces of " +
                                             std::to_string(cut);
                    const Picture picture = MakePicture(width, 9, alpha, width + 5);
                    const std::vector<BYTE> stream = Deflate(Scanlines(
                        picture, [&](uint32_t top) { return BYTE(filter >= 0 ? filter : top % 5); }));
                    // The spans point into stream, which must stay alive and unchanged while rows
                    // are read. With one-byte pieces even the zlib header is split.
                    std::vector<cximage::ScanlineInflater::Span> pieces;
                    for (size_t at = 0; at < stream.size(); at += cut)
                        pieces.emplace_back(stream.data() + at, std::min(cut, stream.size() - at));
                    const size_t n = size_t(width) * picture.Channels();
                    cximage::ScanlineInflater rows(pieces, n, picture.Channels());
                    for (uint32_t top = 0; top < picture.height; ++top)
                    {
                        // Each row is compared before the next is asked for, so the test does not
                        // count on the pointer staying valid.
                        const BYTE* row = rows.NextRow();
                        ASSERT_NE(row, nullptr) << name << ", row " << top;
                        ASSERT_EQ(0, std::memcmp(row, picture.Row(top), n)) << name << ", row " << top;
                    }
                    EXPECT_TRUE(rows.EndsCleanly()) << name;
                }
}

TEST(PngRead, RowInflationFailsOnDataThatDoNotFitTheRows)
{
    const Picture picture = MakePicture(5, 4, false, 1);
    const auto stream = [&](uint32_t rows)
    {
        Picture p = picture;
        p.height = rows;
        // A row is 5 * 3 = 15 bytes. Three rows cut the samples to 45 bytes, and five extend them
        // to 75 with a constant fill.
        p.samples.resize(size_t(rows) * 15, 0x42);
        return Deflate(Scanlines(p, [](uint32_t top) { return BYTE(top % 5); }));
    };
    const std::vector<BYTE> fewer = stream(3), more = stream(5), exact = stream(4);
    std::vector<BYTE> cut = exact;
    // Removes the four bytes of the Adler-32 and the last byte of the deflate data. The rows are
    // still expected, but not a clean end.
    cut.resize(cut.size() - 5);
    std::vector<BYTE> trailing = exact;
    trailing.push_back(0);
    std::vector<BYTE> wrongSum = exact;
    wrongSum.back() ^= 0x01;
    std::vector<BYTE> presetDictionary = exact;
    // The header bytes 78 BB make 30907 = 31 * 997, so the header's own check passes and the
    // refusal must come from the dictionary flag.
    presetDictionary[1] = 0xBB; // FDICT set, still a multiple of 31
    const struct
    {
        const char* name;
        const std::vector<BYTE>& data;
        bool rows, ends;
    } cases[] = {
        {"a row too few", fewer, false, false},
        {"a row too many", more, true, false},
        {"cut before the checksum", cut, true, false},
        {"a byte after the stream", trailing, true, false},
        {"a wrong checksum", wrongSum, true, false},
        {"a preset dictionary", presetDictionary, false, false},
        {"exactly the rows", exact, true, true},
    };
    for (const auto& c : cases)
    {
        cximage::ScanlineInflater rows({{c.data.data(), c.data.size()}}, 15, 3);
        bool all = true;
        // Stops at the first missing row. EndsCleanly is asked only after all four rows came,
        // since what it reports concerns the data behind them.
        for (int top = 0; top < 4 && all; ++top)
            all = rows.NextRow() != nullptr;
        EXPECT_EQ(all, c.rows) << c.name;
        if (all)
        {
            EXPECT_EQ(rows.EndsCleanly(), c.ends) << c.name;
        }
    }
}
