// PNG files of the kit's writer as other programs read them: libpng, pngcheck, Pillow and
// ImageMagick, every pixel exact, for a table of pictures (flat, gradients, noise, a
// screen, one pixel, odd widths, with and without alpha, several pieces of the stream).
#include "platform/cximage/CxImage.h"
#include "tests/support/ShellCommand.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace
{
using snap::test::Quote;
using snap::test::ReadFile;
using snap::test::Shell;

// Each entry of a picture table is drawn into a CxImage and, side by side, into a plain RGBA
// buffer, so the expected pixels come from the drawing and not from a decoder. The encoded PNG is
// read by libpng from memory and by the other programs from a temporary folder, and the decoded
// pixels are compared with that buffer. The programs run through the shell, so pngcheck,
// ImageMagick's stream and a Python 3 with Pillow have to be installed. Pillow comes last, in one
// run over the files the loop has collected.
enum class Pattern
{
    Flat,
    Across,
    Down,
    Noise,
    Screen
};

struct Picture
{
    const char* name;
    DWORD width, height, bpp;
    bool alpha;
    Pattern pattern;
    int level = 3; // the kit's default
    // These are libpng's filter flags: 0x20 is Up and 0x80 is Paeth.
    int filters = 0x20;
};

// The order counts, because Pillow's failures are named by an index into this table. Widths such
// as 333 and 1001 give 24-bit rows of 999 and 3003 bytes, which are no multiple of four.
const Picture kPictures[] = {
    {"one pixel", 1, 1, 24, false, Pattern::Noise},
    {"one pixel with alpha", 1, 1, 24, true, Pattern::Noise},
    {"one column", 1, 37, 24, false, Pattern::Down},
    {"one row", 301, 1, 32, false, Pattern::Across},
    {"flat", 64, 48, 24, false, Pattern::Flat},
    {"gradient across, odd width", 333, 77, 24, false, Pattern::Across},
    {"gradient down, 32 bits", 257, 90, 32, false, Pattern::Down},
    {"noise, odd width", 101, 103, 24, false, Pattern::Noise},
    {"noise with alpha", 99, 40, 24, true, Pattern::Noise},
    {"screen with alpha, odd width", 1001, 130, 24, true, Pattern::Screen},
    {"screen in several pieces", 1999, 700, 24, false, Pattern::Screen},
    {"screen at level 1", 640, 200, 24, false, Pattern::Screen, 1},
    {"screen at level 6", 640, 200, 24, false, Pattern::Screen, 6},
    {"screen stored (level 0)", 640, 50, 24, false, Pattern::Screen, 0},
    {"screen filtered by Paeth", 641, 120, 32, false, Pattern::Screen, 3, 0x80},
    {"screen with libpng's filter choice", 641, 120, 24, true, Pattern::Screen, 3, 0},
};

BYTE Sample(const Picture& p, DWORD x, DWORD y, int channel, uint32_t& seed)
{
    // The seed moves on at each call, whatever the pattern, so the noise depends on the order of
    // calls: three channels per pixel, row by row from the top.
    seed = seed * 1664525u + 1013904223u;
    // The top byte is taken because the low bits of such a generator repeat after short periods.
    const BYTE noise = static_cast<BYTE>(seed >> 24);
    switch (p.pattern)
    {
    case Pattern::Flat:
        return static_cast<BYTE>(0x30 + 0x40 * channel);
    case Pattern::Across:
        // The divisor stays at 1 or more for a picture one pixel wide. With 301 columns the last
        // one gives 255, and adding channel 1 wraps it to 0.
        return static_cast<BYTE>(x * 255 / std::max<DWORD>(1, p.width - 1) + channel);
    case Pattern::Down:
        return static_cast<BYTE>(y * 3 + channel * 50);
    case Pattern::Noise:
        return noise;
    case Pattern::Screen:
        // The checks go by precedence: bar, then the right quarter, then text. At width 1999 the
        // bar's largest value is 90 + 99 + 60 = 249, so it doesn't wrap.
        if (y % 100 < 12)
            return static_cast<BYTE>(90 + x / 20 + channel * 30); // a title bar
        if (x > p.width * 3 / 4)
            return static_cast<BYTE>((x + y) * (channel + 1) + noise % 24); // a photograph
        if ((y % 16) > 3 && (y % 16) < 12 && (x * 7 + y / 16 * 5) % 11 < 3)
            return static_cast<BYTE>(30 + (y % 16) * 8); // glyph strokes
        return 0xEE;
    }
    return 0;
}

// The picture and its pixels as RGBA rows from the top.
CxImage Make(const Picture& p, std::vector<BYTE>& rgba)
{
    CxImage img;
    // EXPECT and not ASSERT, since a fatal assertion returns no value and this function has to
    // return an image.
    EXPECT_TRUE(img.Create(p.width, p.height, p.bpp, CXIMAGE_FORMAT_PNG));
    if (p.alpha)
        img.AlphaCreate();
    img.SetPngCompressionLevel(p.level);
    img.SetPngFilters(p.filters);
    rgba.assign(size_t(p.width) * p.height * 4, 0);
    uint32_t seed = p.width * 7919 + p.height;
    for (DWORD y = 0; y < p.height; ++y)
        for (DWORD x = 0; x < p.width; ++x)
        {
            BYTE* px = &rgba[(size_t(y) * p.width + x) * 4];
            for (int c = 0; c < 3; ++c)
                px[c] = Sample(p, x, y, c, seed);
            // Colour is kept where alpha is 0, as in the top left pixel, so multiplying colour by
            // alpha on the way would show. Without alpha 255 is expected, which the readers fill
            // in for an RGB file.
            px[3] = p.alpha ? static_cast<BYTE>(x * 5 + y * 3) : 255;
            // CxImage counts rows from the bottom: with 90 rows, y = 0 goes to row 89.
            const long row = static_cast<long>(p.height - 1 - y);
            img.SetPixelColor(static_cast<long>(x), row, RGBQUAD{px[2], px[1], px[0], 0});
            if (p.alpha)
                img.AlphaSet(static_cast<long>(x), row, px[3]);
        }
    return img;
}

std::vector<BYTE> ReadBytes(const std::string& path)
{
    const std::string text = ReadFile(path);
    return std::vector<BYTE>(text.begin(), text.end());
}

// The first pixel (from the top, left to right) where two RGBA images differ, or -1.
long FirstDifference(const std::vector<BYTE>& a, const std::vector<BYTE>& b)
{
    // Here 0 stands for unequal sizes, so a reported 0 need not mean that the first pixel is
    // wrong.
    if (a.size() != b.size())
        return 0;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            return static_cast<long>(i / 4);
    return -1;
}

class PngReaders : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A writable array, because mkdtemp puts the real name in place of the X's.
        char folder[] = "/tmp/snap-png-readers-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        m_folder = folder;
    }
    void TearDown() override { std::system(("rm -rf " + Quote(m_folder)).c_str()); }

    std::string m_folder;
};

TEST_F(PngReaders, EveryPixelReadsBackExactly)
{
    // Both lists grow together and a failed ASSERT leaves the test, so after the loop index i
    // means the same picture here and in kPictures.
    std::vector<std::string> pngs;
    std::vector<std::vector<BYTE>> expected;
    for (const Picture& p : kPictures)
    {
        std::vector<BYTE> rgba;
        CxImage img = Make(p, rgba);
        std::vector<BYTE> file;
        ASSERT_TRUE(img.Encode(file, CXIMAGE_FORMAT_PNG)) << p.name << ": " << img.GetLastError();
        const std::string path = m_folder + "/" + std::to_string(pngs.size()) + ".png";
        // The temporary stream closes at the end of this statement, so the file is complete before
        // another program opens it.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()), long(file.size()));

        // libpng, in this process.
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        ASSERT_TRUE(png_image_begin_read_from_memory(&image, file.data(), file.size())) << p.name;
        EXPECT_EQ(p.width, image.width) << p.name;
        EXPECT_EQ(p.height, image.height) << p.name;
        // This has to come before the next assignment, while format still tells what the file
        // holds.
        EXPECT_EQ(p.alpha, (image.format & PNG_FORMAT_FLAG_ALPHA) != 0) << p.name;
        // Asks libpng to convert to RGBA. PNG_IMAGE_SIZE depends on the format, so the buffer is
        // sized afterwards.
        image.format = PNG_FORMAT_RGBA;
        std::vector<BYTE> decoded(PNG_IMAGE_SIZE(image));
        ASSERT_TRUE(png_image_finish_read(&image, nullptr, decoded.data(), 0, nullptr))
            << p.name << image.message;
        EXPECT_EQ(-1, FirstDifference(rgba, decoded)) << p.name << ": libpng, first pixel that differs";

        const snap::test::Output check = Shell("pngcheck " + Quote(path));
        EXPECT_EQ(0, check.status) << p.name << ": " << check.text;
        EXPECT_NE(std::string::npos, check.text.find("OK: ")) << p.name << ": " << check.text;

        const snap::test::Output magick =
            Shell("stream -map rgba -storage-type char " + Quote(path) + " " + Quote(path + ".magick"));
        EXPECT_EQ(0, magick.status) << p.name << ": " << magick.text;
        EXPECT_EQ(-1, FirstDifference(rgba, ReadBytes(path + ".magick"))) << p.name << ": ImageMagick";
        pngs.push_back(path);
        expected.push_back(rgba);
    }
    // Pillow once for all the files: each to its raw RGBA bytes.
    std::string command =
        "/usr/bin/python3 -c " + Quote("import sys\nfrom PIL import Image\nfor p in sys.argv[1:]:\n"
                                       "    im = Image.open(p)\n    im.load()\n"
                                       "    open(p + '.pil', 'wb').write(im.convert('RGBA').tobytes())\n");
    for (const std::string& path : pngs)
        command += " " + Quote(path);
    const snap::test::Output pillow = Shell(command);
    ASSERT_EQ(0, pillow.status) << pillow.text;
    for (size_t i = 0; i < pngs.size(); ++i)
        EXPECT_EQ(-1, FirstDifference(expected[i], ReadBytes(pngs[i] + ".pil")))
            << kPictures[i].name << ": Pillow";
}
} // namespace
