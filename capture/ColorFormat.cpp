/*
 * Turns a 0x00RRGGBB colour into the text of one of thirteen numbered notations, some of which
 * prefer a colour name to the number. FormatColorText splits the value into channels, looks for a
 * name with FindColorName and, for one notation, converts through RgbToHsl; GetColorFormatName
 * labels the same numbers. Everything works from constant tables and keeps no state between calls,
 * so no order of calls is needed.
 */
#include "capture/ColorFormat.h"

#include <algorithm>
#include <iterator>

namespace
{
// Sorted by name, with values as 0xAARRGGBB. The order matters where two names share a value: Aqua
// stands before Cyan and Fuchsia before Magenta, so a lookup by value gives the earlier one.
const NamedColor kNamedColors[] = {
    {L"AliceBlue", 0xFFF0F8FF},
    {L"AntiqueWhite", 0xFFFAEBD7},
    {L"Aqua", 0xFF00FFFF},
    {L"Aquamarine", 0xFF7FFFD4},
    {L"Azure", 0xFFF0FFFF},
    {L"Beige", 0xFFF5F5DC},
    {L"Bisque", 0xFFFFE4C4},
    {L"Black", 0xFF000000},
    {L"BlanchedAlmond", 0xFFFFEBCD},
    {L"Blue", 0xFF0000FF},
    {L"BlueViolet", 0xFF8A2BE2},
    {L"Brown", 0xFFA52A2A},
    {L"BurlyWood", 0xFFDEB887},
    {L"CadetBlue", 0xFF5F9EA0},
    {L"Chartreuse", 0xFF7FFF00},
    {L"Chocolate", 0xFFD2691E},
    {L"Coral", 0xFFFF7F50},
    {L"CornflowerBlue", 0xFF6495ED},
    {L"Cornsilk", 0xFFFFF8DC},
    {L"Crimson", 0xFFDC143C},
    {L"Cyan", 0xFF00FFFF},
    {L"DarkBlue", 0xFF00008B},
    {L"DarkCyan", 0xFF008B8B},
    {L"DarkGoldenrod", 0xFFB8860B},
    {L"DarkGray", 0xFFA9A9A9},
    {L"DarkGreen", 0xFF006400},
    {L"DarkKhaki", 0xFFBDB76B},
    {L"DarkMagenta", 0xFF8B008B},
    {L"DarkOliveGreen", 0xFF556B2F},
    {L"DarkOrange", 0xFFFF8C00},
    {L"DarkOrchid", 0xFF9932CC},
    {L"DarkRed", 0xFF8B0000},
    {L"DarkSalmon", 0xFFE9967A},
    {L"DarkSeaGreen", 0xFF8FBC8B},
    {L"DarkSlateBlue", 0xFF483D8B},
    {L"DarkSlateGray", 0xFF2F4F4F},
    {L"DarkTurquoise", 0xFF00CED1},
    {L"DarkViolet", 0xFF9400D3},
    {L"DeepPink", 0xFFFF1493},
    {L"DeepSkyBlue", 0xFF00BFFF},
    {L"DimGray", 0xFF696969},
    {L"DodgerBlue", 0xFF1E90FF},
    {L"Firebrick", 0xFFB22222},
    {L"FloralWhite", 0xFFFFFAF0},
    {L"ForestGreen", 0xFF228B22},
    {L"Fuchsia", 0xFFFF00FF},
    {L"Gainsboro", 0xFFDCDCDC},
    {L"GhostWhite", 0xFFF8F8FF},
    {L"Gold", 0xFFFFD700},
    {L"Goldenrod", 0xFFDAA520},
    {L"Gray", 0xFF808080},
    {L"Green", 0xFF008000},
    {L"GreenYellow", 0xFFADFF2F},
    {L"Honeydew", 0xFFF0FFF0},
    {L"HotPink", 0xFFFF69B4},
    {L"IndianRed", 0xFFCD5C5C},
    {L"Indigo", 0xFF4B0082},
    {L"Ivory", 0xFFFFFFF0},
    {L"Khaki", 0xFFF0E68C},
    {L"Lavender", 0xFFE6E6FA},
    {L"LavenderBlush", 0xFFFFF0F5},
    {L"LawnGreen", 0xFF7CFC00},
    {L"LemonChiffon", 0xFFFFFACD},
    {L"LightBlue", 0xFFADD8E6},
    {L"LightCoral", 0xFFF08080},
    {L"LightCyan", 0xFFE0FFFF},
    {L"LightGoldenrodYellow", 0xFFFAFAD2},
    {L"LightGray", 0xFFD3D3D3},
    {L"LightGreen", 0xFF90EE90},
    {L"LightPink", 0xFFFFB6C1},
    {L"LightSalmon", 0xFFFFA07A},
    {L"LightSeaGreen", 0xFF20B2AA},
    {L"LightSkyBlue", 0xFF87CEFA},
    {L"LightSlateGray", 0xFF778899},
    {L"LightSteelBlue", 0xFFB0C4DE},
    {L"LightYellow", 0xFFFFFFE0},
    {L"Lime", 0xFF00FF00},
    {L"LimeGreen", 0xFF32CD32},
    {L"Linen", 0xFFFAF0E6},
    {L"Magenta", 0xFFFF00FF},
    {L"Maroon", 0xFF800000},
    {L"MediumAquamarine", 0xFF66CDAA},
    {L"MediumBlue", 0xFF0000CD},
    {L"MediumOrchid", 0xFFBA55D3},
    {L"MediumPurple", 0xFF9370DB},
    {L"MediumSeaGreen", 0xFF3CB371},
    {L"MediumSlateBlue", 0xFF7B68EE},
    {L"MediumSpringGreen", 0xFF00FA9A},
    {L"MediumTurquoise", 0xFF48D1CC},
    {L"MediumVioletRed", 0xFFC71585},
    {L"MidnightBlue", 0xFF191970},
    {L"MintCream", 0xFFF5FFFA},
    {L"MistyRose", 0xFFFFE4E1},
    {L"Moccasin", 0xFFFFE4B5},
    {L"NavajoWhite", 0xFFFFDEAD},
    {L"Navy", 0xFF000080},
    {L"OldLace", 0xFFFDF5E6},
    {L"Olive", 0xFF808000},
    {L"OliveDrab", 0xFF6B8E23},
    {L"Orange", 0xFFFFA500},
    {L"OrangeRed", 0xFFFF4500},
    {L"Orchid", 0xFFDA70D6},
    {L"PaleGoldenrod", 0xFFEEE8AA},
    {L"PaleGreen", 0xFF98FB98},
    {L"PaleTurquoise", 0xFFAFEEEE},
    {L"PaleVioletRed", 0xFFDB7093},
    {L"PapayaWhip", 0xFFFFEFD5},
    {L"PeachPuff", 0xFFFFDAB9},
    {L"Peru", 0xFFCD853F},
    {L"Pink", 0xFFFFC0CB},
    {L"Plum", 0xFFDDA0DD},
    {L"PowderBlue", 0xFFB0E0E6},
    {L"Purple", 0xFF800080},
    {L"Red", 0xFFFF0000},
    {L"RosyBrown", 0xFFBC8F8F},
    {L"RoyalBlue", 0xFF4169E1},
    {L"SaddleBrown", 0xFF8B4513},
    {L"Salmon", 0xFFFA8072},
    {L"SandyBrown", 0xFFF4A460},
    {L"SeaGreen", 0xFF2E8B57},
    {L"SeaShell", 0xFFFFF5EE},
    {L"Sienna", 0xFFA0522D},
    {L"Silver", 0xFFC0C0C0},
    {L"SkyBlue", 0xFF87CEEB},
    {L"SlateBlue", 0xFF6A5ACD},
    {L"SlateGray", 0xFF708090},
    {L"Snow", 0xFFFFFAFA},
    {L"SpringGreen", 0xFF00FF7F},
    {L"SteelBlue", 0xFF4682B4},
    {L"Tan", 0xFFD2B48C},
    {L"Teal", 0xFF008080},
    {L"Thistle", 0xFFD8BFD8},
    {L"Tomato", 0xFFFF6347},
    {L"Transparent", 0x00FFFFFF},
    {L"Turquoise", 0xFF40E0D0},
    {L"Violet", 0xFFEE82EE},
    {L"Wheat", 0xFFF5DEB3},
    {L"White", 0xFFFFFFFF},
    {L"WhiteSmoke", 0xFFF5F5F5},
    {L"Yellow", 0xFFFFFF00},
    {L"YellowGreen", 0xFF9ACD32},
};
// A row lost or added by accident stops the build.
static_assert(std::size(kNamedColors) == 141);

struct Rgb
{
    int r, g, b;
};
// Red comes from the high byte, the reverse of a COLORREF, and the top byte is dropped: 0x00FF7F50
// gives 255, 127, 80. The channels are ints, as the %i and %02X of the formats expect.
Rgb Split(DWORD rgb)
{
    return Rgb{int((rgb >> 16) & 0xFF), int((rgb >> 8) & 0xFF), int(rgb & 0xFF)};
}
} // namespace

// The pointer is to the static table itself, valid for the whole run and not to be freed; count
// receives the number of rows.
const NamedColor* GetNamedColors(size_t& count)
{
    count = std::size(kNamedColors);
    return kNamedColors;
}

// Exact matches only, no nearest colour; null when the table lacks the value.
const wchar_t* FindColorName(DWORD rgb)
{
    // The caller's top byte is replaced by full opacity to match the table's. Transparent, stored
    // with alpha 0, can therefore never be found, and 0x00FFFFFF gives White.
    const DWORD opaque = 0xFF000000u | (rgb & 0x00FFFFFFu);
    for (const NamedColor& entry : kNamedColors)
        if (entry.argb == opaque)
            return entry.name;
    return nullptr;
}

// Integer arithmetic on a scale of 0 to 255 for all three results, with half the divisor added
// before each division to round to nearest.
HslValue RgbToHsl(BYTE red, BYTE green, BYTE blue)
{
    const int R = red, G = green, B = blue;
    const int max = std::max({R, G, B}), min = std::min({R, G, B});
    // A grey has no hue of its own and keeps 170 with saturation 0. The early return below also
    // keeps d, a divisor further down, from being 0.
    HslValue v{170, 0, ((max + min) * 255 + 255) / 510};
    if (max == min)
        return v;
    const int d = max - min, sum = max + min;
    // Neither divisor can be 0 here: sum is 0 only for black and 510 only for white, and both have
    // returned. Maroon (128, 0, 0) has lightness 64 and saturation (32640 + 64) / 128 = 255.
    v.saturation = v.lightness <= 127 ? (d * 255 + sum / 2) / sum : (d * 255 + (510 - sum) / 2) / (510 - sum);
    // How far each channel lies below the largest, scaled to 0..42, about a sixth of the hue
    // circle; the largest channel gives 0 and the smallest 42.
    const int rd = ((max - R) * 42 + d / 2) / d;
    const int gd = ((max - G) * 42 + d / 2) / d;
    const int bd = ((max - B) * 42 + d / 2) / d;
    // Red is centred on 0, green on 85 and blue on 170. Ties go to red, then green: yellow counts
    // as red and gives 42 - 0 = 42, where the green branch would give 43.
    int hue = R == max ? bd - gd : G == max ? rd - bd + 85 : gd - rd + 170;
    // Wraps a negative hue round the circle: (255, 0, 128) gives 21 - 42 = -21, which becomes 235.
    v.hue = static_cast<BYTE>(hue & 0xFF);
    return v;
}

// An empty string for a number outside the table.
CString GetColorFormatName(int format)
{
    // The index is the format number that FormatColorText switches on, so both must change
    // together. Repeated labels are variants of one notation, such as plain hex at 0 and name
    // first at 1.
    static const wchar_t* const names[] = {L"HTML", L"HTML", L".NET",   L".NET", L"Java", L"Java",     L"VC",
                                           L"VB",   L"VFP",  L"Delphi", L"RGB",  L"HSB",  L"Photoshop"};
    if (format < 0 || format >= int(std::size(names)))
        return CString();
    return CString(names[format]);
}

// An unknown format gives an empty text, as it does in GetColorFormatName.
CString FormatColorText(int format, DWORD rgb)
{
    const auto [r, g, b] = Split(rgb);
    const wchar_t* name = FindColorName(rgb);
    CString text;
    switch (format)
    {
    case 1:
        if (name)
        {
            text = name;
            break;
        }
        // Without a name, format 1 writes the same hex text as format 0.
        [[fallthrough]];
    case 0:
        text.Format(L"#%02X%02X%02X", r, g, b);
        break;
    case 2:
        text.Format(L"Format.Argb(%i,%i,%i)", r, g, b);
        break;
    case 3:
        if (name)
            text.Format(L"Color.%s", name);
        else
            text.Format(L"Color.Argb(%i,%i,%i)", r, g, b);
        break;
    case 5:
        if (name)
        {
            text.Format(L"new Color(%s)", name);
            break;
        }
        // An unnamed colour takes the numeric constructor of format 4.
        [[fallthrough]];
    case 4:
        text.Format(L"new Color(0x00%02X%02X%02X)", r, g, b);
        break;
    case 6:
        text.Format(L"0x00%02X%02X%02X", r, g, b);
        break;
    case 7:
        text.Format(L"&H00%02X%02X%02X", r, g, b);
        break;
    case 8:
    case 10:
        text.Format(L"RGB(%i,%i,%i)", r, g, b);
        break;
    case 9:
        text.Format(L"$00%02X%02X%02X", r, g, b);
        break;
    case 11:
    {
        // The numbers stay on the 0 to 255 scale, not degrees and percentages: pure red gives "0,
        // 255, 128".
        const HslValue hsl = RgbToHsl(BYTE(r), BYTE(g), BYTE(b));
        text.Format(L"%i, %i, %i", hsl.hue, hsl.saturation, hsl.lightness);
        break;
    }
    case 12:
        text.Format(L"%02X%02X%02X", r, g, b);
        break;
    default:
        break;
    }
    return text;
}
