// GDI font access for code that reads font files (the PDF fonts): a memory device context,
// logical fonts resolved through fontconfig, and the bytes of the selected font.
//
// CreateFontIndirectW resolves the LOGFONTW at once: face name (empty: "sans-serif"),
// weight, italic and character set (as a language) go to fontconfig, which always
// substitutes as GDI does, so a request for a family that is not installed gets the
// nearest installed font. Which fonts exist follows fontconfig's own configuration; tests
// point FONTCONFIG_FILE at a configuration that lists only their fixture fonts.
//
// GetFontData maps the selected font's file on first use (one read-only mapping per file
// for the process, made again when the file on disk changes) and keeps it with the font:
//   table 0        the selected face as a font file of its own: the whole file, or for a
//                  face of a collection the collection's bytes up to the face's last table
//                  under a directory of the face's tables alone, read where the file has
//                  them (its pages are the file's mapping, not a copy; copied only where
//                  the directory would cover a table of the face);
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

#include "platform/win32/gdi/Gdi.h"
#include "platform/win32/headless/WinTypes.h"

#include <cstddef>
#include <cstdint>
#include <memory>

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

// Null when font is null or fontconfig finds nothing at all.
HFONT CreateFontIndirectW(const LOGFONTW* font);
HFONT CreateFontW(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                  DWORD quality, DWORD pitchAndFamily, LPCWSTR faceName);
DWORD GetFontData(HDC hdc, DWORD table, DWORD offset, LPVOID buffer, DWORD size);

// The bytes GetFontData gives for table from offset 0, shared instead of copied: they stay
// valid while holder lives, also after the font and the DC are freed. False where
// GetFontData gives GDI_ERROR.
struct GdiFontBytes
{
    std::shared_ptr<const void> holder;
    const uint8_t* data = nullptr;
    size_t size = 0;
};
bool GetFontBytes(HDC hdc, DWORD table, GdiFontBytes& bytes);

// Text. Heights follow LOGFONTW: negative is the character (em) height in pixels, positive
// the cell height (ascent + descent), 0 a cell of 16 pixels. Escapement, in tenths of a
// degree counter-clockwise, turns the whole line about its reference point, which is the
// top-left of the text's cell (the first character's cell for rotated text). Glyphs are
// drawn anti-aliased in the text colour; in OPAQUE mode the cell is filled with the
// background colour first. Text is not touched by the ROP2. Extents and metrics are those
// of the unrotated line: widths are the sum of the glyphs' advances in whole pixels, the
// height is tmHeight.
struct TEXTMETRICW
{
    LONG tmHeight;
    LONG tmAscent;
    LONG tmDescent;
    LONG tmInternalLeading;
    LONG tmExternalLeading;
    LONG tmAveCharWidth;
    LONG tmMaxCharWidth;
    LONG tmWeight;
    LONG tmOverhang;
    LONG tmDigitizedAspectX;
    LONG tmDigitizedAspectY;
    WCHAR tmFirstChar;
    WCHAR tmLastChar;
    WCHAR tmDefaultChar;
    WCHAR tmBreakChar;
    BYTE tmItalic;
    BYTE tmUnderlined;
    BYTE tmStruckOut;
    BYTE tmPitchAndFamily;
    BYTE tmCharSet;
};

constexpr UINT DT_TOP = 0x00000000;
constexpr UINT DT_LEFT = 0x00000000;
constexpr UINT DT_CENTER = 0x00000001;
constexpr UINT DT_RIGHT = 0x00000002;
constexpr UINT DT_VCENTER = 0x00000004;
constexpr UINT DT_BOTTOM = 0x00000008;
constexpr UINT DT_WORDBREAK = 0x00000010;
constexpr UINT DT_SINGLELINE = 0x00000020;
constexpr UINT DT_EXPANDTABS = 0x00000040;
constexpr UINT DT_NOCLIP = 0x00000100;
constexpr UINT DT_CALCRECT = 0x00000400;
constexpr UINT DT_NOPREFIX = 0x00000800;
constexpr UINT DT_END_ELLIPSIS = 0x00008000;

constexpr BYTE TMPF_FIXED_PITCH = 0x01; // set for a variable-pitch font, as GDI has it
constexpr BYTE TMPF_VECTOR = 0x02;
constexpr BYTE TMPF_TRUETYPE = 0x04;

BOOL TextOutW(HDC hdc, int x, int y, LPCWSTR text, int count);
// count -1: up to the terminator. Lines break at line feeds (a CR LF pair is one break)
// unless DT_SINGLELINE; DT_WORDBREAK also breaks between words that would pass the right
// edge (a word longer than the width stays whole). An ampersand marks the next character
// (drawn underlined; "&&" is one ampersand) unless DT_NOPREFIX. DT_END_ELLIPSIS cuts a
// line that is too wide and ends it with "...". The text is clipped to the rectangle
// unless DT_NOCLIP. DT_CALCRECT draws nothing and sets the rectangle's right to the widest
// line and its bottom to the last line's. The height of the text, 0 on failure.
int DrawTextW(HDC hdc, LPCWSTR text, int count, LPRECT rect, UINT format);
BOOL GetTextExtentPoint32W(HDC hdc, LPCWSTR text, int count, SIZE* size);
BOOL GetTextMetricsW(HDC hdc, TEXTMETRICW* metrics);
// The previous value; CLR_INVALID or 0 for a bad DC.
COLORREF SetTextColor(HDC hdc, COLORREF color);
COLORREF GetTextColor(HDC hdc);
COLORREF SetBkColor(HDC hdc, COLORREF color);
COLORREF GetBkColor(HDC hdc);
int SetBkMode(HDC hdc, int mode);
int GetBkMode(HDC hdc);
