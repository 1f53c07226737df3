// A synthetic capture for the benchmarks: what a desktop screenshot holds (flat window
// areas, title bars with gradients, rows of small glyph-like strokes, an icon grid and a
// photograph-like noisy area), drawn deterministically so that runs compare. Each variant
// moves the bars, the text and the photograph and draws other noise: a set of distinct
// captures, as a user's are (variant 0 is the picture the benchmarks always had).
#pragma once

#include "platform/cximage/CxImage.h"

#include <cstdint>

inline CxImage MakeScreenshotLike(DWORD width, DWORD height, uint32_t variant = 0)
{
    CxImage img;
    img.Create(width, height, 24, CXIMAGE_FORMAT_PNG);
    uint32_t seed = 12345 + variant * 2654435761u;
    const DWORD shift = variant * 37 % 540;
    auto rnd = [&seed]
    {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (DWORD y = 0; y < height; ++y)
    {
        BYTE* row = img.GetBits(height - 1 - y);
        const DWORD v = y + shift;
        for (DWORD x = 0; x < width; ++x)
        {
            BYTE b = 0xF0, g = 0xF0, r = 0xF0; // window background
            if (v % 540 < 32)
            {
                // title bar: horizontal gradient
                b = static_cast<BYTE>(120 + (x * 100) / width);
                g = static_cast<BYTE>(60 + (x * 60) / width);
                r = 30;
            }
            else if (x > width * 3 / 4 - shift && y > height / 2 - shift / 2)
            {
                // photograph-like area
                b = static_cast<BYTE>((x * 7 + y * 3 + rnd() % 48) & 0xFF);
                g = static_cast<BYTE>((x * 2 + y * 5 + rnd() % 48) & 0xFF);
                r = static_cast<BYTE>((x + y + rnd() % 48) & 0xFF);
            }
            else if (x < 400 && (x / 48 + y / 48) % 3 == 0)
            {
                // icon grid
                b = static_cast<BYTE>(x * 5);
                g = static_cast<BYTE>(y * 3);
                r = 200;
            }
            else if ((v % 24) >= 6 && (v % 24) < 18 &&
                     ((x * 2654435761u + (v / 24 + variant * 977u) * 40503u) >> 27) % 3 == 0 && x % 9 != 0)
            {
                // text: strokes of dark glyph pixels on the background
                b = g = r = static_cast<BYTE>(20 + (x + y) % 40);
            }
            row[3 * x] = b;
            row[3 * x + 1] = g;
            row[3 * x + 2] = r;
        }
    }
    return img;
}
