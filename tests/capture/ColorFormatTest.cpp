/*
 * Checks the text a colour becomes in each output format, and the name table that some formats
 * draw on. The first three tests pass a format number and a colour through Text and compare exact
 * strings; the last one reads the table itself and looks values up in it. The two are tied:
 * formats 1, 3 and 5 write a name where the table has one, so a change to its contents or order
 * can change their text.
 */
#include "capture/ColorFormat.h"

#include <gtest/gtest.h>

#include <cwctype>
#include <string>

namespace
{
std::wstring Text(int format, DWORD rgb)
{
    return FormatColorText(format, rgb).str();
}
} // namespace

TEST(ColorFormat, EveryFormatWritesRedGreenBlueInItsOwnWay)
{
    const DWORD orange = 0xFF8000; // (255, 128, 0), no name
    const struct
    {
        // An unnamed colour gives the same text in formats 0 and 1, and in 4 and 5, since only the
        // odd one of each pair looks for a name. Numbers outside 0 to 12 give an empty name and an
        // empty text.
        int format;
        const wchar_t* name;
        const wchar_t* text;
    } cases[] = {
        {0, L"HTML", L"#FF8000"},
        {1, L"HTML", L"#FF8000"},
        {2, L".NET", L"Format.Argb(255,128,0)"},
        {3, L".NET", L"Color.Argb(255,128,0)"},
        {4, L"Java", L"new Color(0x00FF8000)"},
        {5, L"Java", L"new Color(0x00FF8000)"},
        {6, L"VC", L"0x00FF8000"},
        {7, L"VB", L"&H00FF8000"},
        {8, L"VFP", L"RGB(255,128,0)"},
        {9, L"Delphi", L"$00FF8000"},
        {10, L"RGB", L"RGB(255,128,0)"},
        {11, L"HSB", L"21, 255, 128"},
        {12, L"Photoshop", L"FF8000"},
        {13, L"", L""},
        {-1, L"", L""},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(GetColorFormatName(c.format).str(), c.name) << c.format;
        EXPECT_EQ(Text(c.format, orange), c.text) << c.format;
    }
}

TEST(ColorFormat, NamedFormatsUseTheColourName)
{
    const struct
    {
        int format;
        DWORD rgb;
        const wchar_t* text;
    } cases[] = {
        {1, 0xFFFFFF, L"White"},
        {0, 0xFFFFFF, L"#FFFFFF"},
        {3, 0xFFFFFF, L"Color.White"},
        {5, 0xFFFFFF, L"new Color(White)"},
        {1, 0x00FFFF, L"Aqua"},    // before "Cyan" in the table
        {1, 0xFF00FF, L"Fuchsia"}, // before "Magenta"
        {1, 0x8FBC8B, L"DarkSeaGreen"},
        {3, 0x000000, L"Color.Black"},
        {1, 0x0A0B0C, L"#0A0B0C"},       // hexadecimal with leading zeros
        {1, 0xAB9ACD32, L"YellowGreen"}, // the top byte is no colour
        {2, 0x010203, L"Format.Argb(1,2,3)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Text(c.format, c.rgb), c.text) << c.format << " " << std::hex << c.rgb;
}

TEST(ColorFormat, HueSaturationLightnessFollowTheImageKit)
{
    // All three values run from 0 to 255, so green, a third of the way round, has hue 85 and blue
    // 170. Greys get 170 as well; saturation 0 tells them from blue. Lightness is the rounded mean
    // of the largest and smallest channel: (255 + 0) / 2 gives 128, (30 + 10) / 2 gives 20.
    const struct
    {
        BYTE r, g, b;
        const wchar_t* text;
    } cases[] = {
        {128, 128, 128, L"170, 0, 128"}, {255, 0, 0, L"0, 255, 128"},    {0, 0, 255, L"170, 255, 128"},
        {255, 128, 0, L"21, 255, 128"},  {255, 0, 10, L"254, 255, 128"}, {0, 0, 0, L"170, 0, 0"},
        {255, 255, 255, L"170, 0, 255"}, {0, 255, 0, L"85, 255, 128"},   {10, 20, 30, L"149, 128, 20"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Text(11, (DWORD(c.r) << 16) | (DWORD(c.g) << 8) | c.b), c.text)
            << int(c.r) << "," << int(c.g) << "," << int(c.b);
}

TEST(ColorFormat, TableHoldsTheNamedColoursInOrder)
{
    size_t count = 0;
    const NamedColor* colors = GetNamedColors(count);
    ASSERT_EQ(count, 141u);
    EXPECT_STREQ(colors[0].name, L"AliceBlue");
    EXPECT_STREQ(colors[count - 1].name, L"YellowGreen");
    // Strictly less, so a repeated name fails here as well as a misplaced one.
    for (size_t i = 1; i < count; ++i)
        EXPECT_LT(std::wstring(colors[i - 1].name), std::wstring(colors[i].name)) << i;
    for (size_t i = 0; i < count; ++i)
    {
        const bool transparent = std::wstring(colors[i].name) == L"Transparent";
        EXPECT_EQ(colors[i].argb >> 24, transparent ? 0u : 0xFFu) << colors[i].name;
    }
    // Transparent is 0x00FFFFFF and so never found: white is named White.
    EXPECT_STREQ(FindColorName(0xFFFFFF), L"White");
    // A colour without a name gives a null pointer, not an empty string.
    EXPECT_EQ(FindColorName(0x123456), nullptr);
}
