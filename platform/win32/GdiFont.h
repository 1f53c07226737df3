// GDI font access for code that reads font files (the PDF fonts): a memory device context,
// logical fonts resolved through fontconfig, and the bytes of the selected font.
//
// CreateFontIndirectW resolves the LOGFONTW at once: face name (empty: "sans-serif"),
// weight, italic and character set (as a language) go to fontconfig, which always
// substitutes as GDI does, so a request for a family that is not installed gets the
// nearest installed font. Which fonts exist follows fontconfig's own configuration; tests
// point FONTCONFIG_FILE at a configuration that lists only their fixture fonts.
//
// GetFontData reads the selected font's file on first use and keeps it with the font:
//   table 0        the selected face as a font file of its own: the whole file, or for a
//                  face of a collection its tables under a directory of their own (never
//                  the whole collection);
//   "ttcf"         the whole collection file; GDI_ERROR when the face is not in one;
//   another tag    that table of the selected face; GDI_ERROR when it has none.
// Tags are the four tag bytes as a little-endian DWORD (GdiTableTag). With no buffer the
// result is the number of bytes from offset to the end; otherwise up to size bytes are
// copied and their count returned. An offset past the end, no font selected (a fresh DC
// holds the stock font, which has no data), an unreadable file or one larger than
// kGdiMaxFontFileSize give GDI_ERROR. Font files are outside input: every directory entry
// is checked against the file.
//
// Handles: objects are owned by their creator and freed with DeleteObject / DeleteDC;
// unknown or already freed handles are refused (FALSE, null, GDI_ERROR), never followed.
// Deleting a font that is still selected into a DC is refused, as GDI does.
// Threads: any thread; the handle table and fontconfig are guarded by one lock.
#pragma once

#include "platform/win32/WinTypes.h"

constexpr int LF_FACESIZE = 32;

struct tagLOGFONTW
{
    LONG lfHeight;
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    WCHAR lfFaceName[LF_FACESIZE];
};
typedef tagLOGFONTW LOGFONTW;

using HGDIOBJ = void*;

constexpr DWORD GDI_ERROR = 0xFFFFFFFF;

constexpr LONG FW_DONTCARE = 0;
constexpr LONG FW_NORMAL = 400;
constexpr LONG FW_BOLD = 700;

constexpr BYTE ANSI_CHARSET = 0;
constexpr BYTE DEFAULT_CHARSET = 1;
constexpr BYTE SYMBOL_CHARSET = 2;
constexpr BYTE SHIFTJIS_CHARSET = 128;
constexpr BYTE HANGUL_CHARSET = 129;
constexpr BYTE GB2312_CHARSET = 134;
constexpr BYTE CHINESEBIG5_CHARSET = 136;
constexpr BYTE GREEK_CHARSET = 161;
constexpr BYTE TURKISH_CHARSET = 162;
constexpr BYTE VIETNAMESE_CHARSET = 163;
constexpr BYTE HEBREW_CHARSET = 177;
constexpr BYTE ARABIC_CHARSET = 178;
constexpr BYTE BALTIC_CHARSET = 186;
constexpr BYTE RUSSIAN_CHARSET = 204;
constexpr BYTE THAI_CHARSET = 222;
constexpr BYTE EASTEUROPE_CHARSET = 238;

// Font files above this size are not read.
constexpr DWORD kGdiMaxFontFileSize = 256u * 1024 * 1024;

constexpr DWORD GdiTableTag(const char (&tag)[5])
{
    return static_cast<DWORD>(static_cast<BYTE>(tag[0])) |
           static_cast<DWORD>(static_cast<BYTE>(tag[1])) << 8 |
           static_cast<DWORD>(static_cast<BYTE>(tag[2])) << 16 |
           static_cast<DWORD>(static_cast<BYTE>(tag[3])) << 24;
}

// A memory DC; the argument must be null (a DC compatible with the screen).
HDC CreateCompatibleDC(HDC hdc);
// Null when font is null or fontconfig finds nothing at all.
HFONT CreateFontIndirectW(const LOGFONTW* font);
// Selects a font into the DC; the previously selected font, or null on failure.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object);
BOOL DeleteObject(HGDIOBJ object);
BOOL DeleteDC(HDC hdc);
DWORD GetFontData(HDC hdc, DWORD table, DWORD offset, LPVOID buffer, DWORD size);
