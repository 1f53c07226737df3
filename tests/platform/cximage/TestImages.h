// Small pictures with known pixels shared by the raster kit's tests.
#pragma once

#include "TestPaths.h"
#include "platform/cximage/CxImage.h"

#include <string>

struct Rgb
{
    BYTE r, g, b;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

// Takes y as the screen counts it, from the top, while CxImage counts rows from the bottom. In a
// picture 3 high, screenY 0 reads row 2. The cast comes before the subtraction so that the sum is
// done in signed numbers.
inline Rgb ColorAt(const CxImage& img, long x, long screenY)
{
    RGBQUAD c = img.GetPixelColor(x, static_cast<long>(img.GetHeight()) - 1 - screenY);
    return Rgb{c.rgbRed, c.rgbGreen, c.rgbBlue};
}

// The 4 x 3 colour picture of the fixtures, in screen order.
inline const Rgb kColour[3][4] = {
    {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}},
    {{0, 0, 0}, {128, 128, 128}, {255, 255, 0}, {0, 255, 255}},
    {{255, 0, 255}, {200, 100, 50}, {10, 20, 30}, {250, 240, 230}},
};
// The 9 x 3 black-and-white picture: black where (x + y) % 3 == 0.
inline bool MonoIsBlack(long x, long y)
{
    // Row 0 is black at x = 0, 3 and 6, row 1 at 2, 5 and 8, so a shifted or flipped row shows up.
    return (x + y) % 3 == 0;
}
// The 5 x 2 grey picture.
inline const BYTE kGrey[2][5] = {{0, 64, 128, 192, 255}, {255, 192, 128, 64, 0}};

inline CxImage MakeColour24()
{
    CxImage img;
    img.Create(4, 3, 24);
    for (long y = 0; y < 3; ++y)
        for (long x = 0; x < 4; ++x)
        {
            const Rgb& c = kColour[y][x];
            // RGBQUAD lists blue first, hence the turned order; 2 - y puts screen row 0 on the
            // image's top row.
            img.SetPixelColor(x, 2 - y, RGBQUAD{c.b, c.g, c.r, 0});
        }
    return img;
}

inline CxImage MakeMono()
{
    CxImage img;
    img.Create(9, 3, 1);
    // Index 0 is black and 1 white, which the loop below relies on.
    RGBQUAD pal[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    img.SetPalette(pal, 2);
    for (long y = 0; y < 3; ++y)
        for (long x = 0; x < 9; ++x)
            img.SetPixelIndex(x, 2 - y, MonoIsBlack(x, y) ? 0 : 1);
    return img;
}

inline CxImage MakeGrey()
{
    CxImage img;
    img.Create(5, 2, 8);
    // The grey values go in as palette indices.
    for (long y = 0; y < 2; ++y)
        for (long x = 0; x < 5; ++x)
            img.SetPixelIndex(x, 1 - y, kGrey[y][x]);
    return img;
}

inline std::wstring FixturePath(const char* name)
{
    // Chars are widened one by one without decoding, so the path has to be ASCII.
    std::string p = std::string(SNAP_TEST_FIXTURES) + "/cximage/" + name;
    return std::wstring(p.begin(), p.end());
}
