// The colour texts of the colour capture and of colour items: thirteen formats (the program
// option "ColorFormat" holds the index) and the named web colours.
//
// Colours here are 0x00RRGGBB values (blue in the lowest byte), as the magnifier reports
// them; the top byte is ignored. Indices outside 0 to 12 give empty texts.
//
//   0 "HTML"      #RRGGBB                      7 "VB"        &H00RRGGBB
//   1 "HTML"      the colour's name, else as 0  8 "VFP"       RGB(r,g,b)
//   2 ".NET"      Format.Argb(r,g,b)            9 "Delphi"    $00RRGGBB
//   3 ".NET"      Color.<name>, else Color.Argb(r,g,b)
//   4 "Java"      new Color(0x00RRGGBB)        10 "RGB"       RGB(r,g,b)
//   5 "Java"      new Color(<name>), else as 4 11 "HSB"       hue, saturation, lightness
//   6 "VC"        0x00RRGGBB                   12 "Photoshop" RRGGBB
//
// Hexadecimal digits are upper case, decimal numbers plain. Thread-safe (no state).
#pragma once

#include "platform/win32/headless/CString.h"
#include "platform/win32/headless/WinTypes.h"

struct NamedColor
{
    const wchar_t* name;
    DWORD argb; // 0xAARRGGBB
};

// The 141 named colours of the .NET colour structure, "Transparent" included, in
// alphabetical order with their ARGB values.
const NamedColor* GetNamedColors(size_t& count);

// The name of the first table entry whose value equals 0xFF000000 | the colour's RGB
// part, or null. Of two names for one value the first wins ("Aqua", not "Cyan");
// "Transparent" (alpha 0) never matches.
const wchar_t* FindColorName(DWORD rgb);

// Hue, saturation and lightness on a 0 to 255 scale, in whole numbers with truncating
// divisions; a grey has hue 170 and saturation 0; the hue wraps into one byte.
struct HslValue
{
    int hue, saturation, lightness;
};
HslValue RgbToHsl(BYTE red, BYTE green, BYTE blue);

CString GetColorFormatName(int format);
CString FormatColorText(int format, DWORD rgb);
