// GDI drawing in its Win32 shape: device contexts, bitmaps, pens, brushes, regions, icons
// and the raster operations, over a software raster of 32-bit pixels.
//
// Device contexts:
// - memory DCs (CreateCompatibleDC) draw on the bitmap selected into them; a fresh one holds
//   a 1x1 monochrome stock bitmap. Any HDC, or null, may be passed as the compatible DC.
// - window DCs (GetDC / GetWindowDC / BeginPaint of Paint.h) draw on the window's backing
//   pixels, which the window shows; screen DCs (GetDC(NULL), GetWindowDC(NULL),
//   CreateDCW(L"DISPLAY", device)) read and write the X server's root window. Those need
//   the display library.
// - printer DCs (CreateDCW with a printer's names, Print.h) draw the pages of a document:
//   brush fills, StretchDIBits copies and text; the calls that read or combine pixels
//   (blits, pixels, pens, ROPs other than copies) fail on them with ERROR_NOT_SUPPORTED.
// Coordinates are logical = device pixels (MM_TEXT); a DC made for one monitor has its
// (0, 0) at that monitor's top-left.
//
// Bitmaps: compatible bitmaps are 32-bit; CreateBitmap makes 1-bit (monochrome) or 32-bit
// ones; CreateDIBSection makes 24- and 32-bit DIBs, top-down or bottom-up, whose bits the
// caller may read and write at any time outside a drawing call. Sizes are capped at
// kGdiMaxBitmapSide per side and kGdiMaxBitmapBytes; larger requests fail with
// ERROR_NOT_ENOUGH_MEMORY. Colour to monochrome: pixels of the background colour become
// 1, all others 0; monochrome to colour: 0 becomes the text colour and 1 the background.
//
// Raster operations are exact to the bit on all 32 bits of a pixel: any ROP2 (SetROP2)
// and any ROP3 of BitBlt / StretchBlt / PatBlt / StretchDIBits. COLORREF colours become
// pixels with a top byte of 0.
//
// Handles: every object is owned by its creator and freed with DeleteObject (icons with
// DestroyIcon, DCs with DeleteDC or ReleaseDC); unknown or freed handles are refused
// (FALSE, null, 0, GDI_ERROR, CLR_INVALID), never followed, with ERROR_INVALID_HANDLE.
// An object selected into a DC (also in a state kept by SaveDC) is not deleted (FALSE);
// stock objects are never deleted (TRUE). Threads: any thread; one lock guards the table.
//
// Test seam: snap::FailNextGdiCreation makes the next CreateCompatibleDC or
// CreateCompatibleBitmap fail, as a system out of GDI resources does.
#pragma once

#include "platform/win32/headless/BitmapTypes.h"
#include "platform/win32/headless/WinTypes.h"

#include <vector>

SNAP_DECLARE_HANDLE(HPEN);
SNAP_DECLARE_HANDLE(HRGN);
using HGDIOBJ = void*;

constexpr DWORD GDI_ERROR = 0xFFFFFFFF;
constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

constexpr int kGdiMaxBitmapSide = 65536;
constexpr size_t kGdiMaxBitmapBytes = size_t(1) << 30;

// SetROP2
constexpr int R2_BLACK = 1;
constexpr int R2_NOTMERGEPEN = 2;
constexpr int R2_MASKNOTPEN = 3;
constexpr int R2_NOTCOPYPEN = 4;
constexpr int R2_MASKPENNOT = 5;
constexpr int R2_NOT = 6;
constexpr int R2_XORPEN = 7;
constexpr int R2_NOTMASKPEN = 8;
constexpr int R2_MASKPEN = 9;
constexpr int R2_NOTXORPEN = 10;
constexpr int R2_NOP = 11;
constexpr int R2_MERGENOTPEN = 12;
constexpr int R2_COPYPEN = 13;
constexpr int R2_MERGEPENNOT = 14;
constexpr int R2_MERGEPEN = 15;
constexpr int R2_WHITE = 16;

// ROP3 codes: the operation index in bits 16-23.
constexpr DWORD SRCCOPY = 0x00CC0020;
constexpr DWORD SRCPAINT = 0x00EE0086;
constexpr DWORD SRCAND = 0x008800C6;
constexpr DWORD SRCINVERT = 0x00660046;
constexpr DWORD SRCERASE = 0x00440328;
constexpr DWORD NOTSRCCOPY = 0x00330008;
constexpr DWORD NOTSRCERASE = 0x001100A6;
constexpr DWORD MERGECOPY = 0x00C000CA;
constexpr DWORD MERGEPAINT = 0x00BB0226;
constexpr DWORD PATCOPY = 0x00F00021;
constexpr DWORD PATPAINT = 0x00FB0A09;
constexpr DWORD PATINVERT = 0x005A0049;
constexpr DWORD DSTINVERT = 0x00550009;
constexpr DWORD BLACKNESS = 0x00000042;
constexpr DWORD WHITENESS = 0x00FF0062;
// Accepted and ignored: the screen read always includes every window.
constexpr DWORD CAPTUREBLT = 0x40000000;

constexpr int PS_SOLID = 0;
constexpr int PS_DASH = 1;
constexpr int PS_DOT = 2;
constexpr int PS_DASHDOT = 3;
constexpr int PS_DASHDOTDOT = 4;
constexpr int PS_NULL = 5;
constexpr int PS_INSIDEFRAME = 6;

constexpr UINT BS_SOLID = 0;
constexpr UINT BS_NULL = 1;
constexpr UINT BS_HOLLOW = BS_NULL;
constexpr UINT BS_HATCHED = 2;
constexpr UINT BS_PATTERN = 3;

constexpr int HS_HORIZONTAL = 0;
constexpr int HS_VERTICAL = 1;
constexpr int HS_FDIAGONAL = 2;
constexpr int HS_BDIAGONAL = 3;
constexpr int HS_CROSS = 4;
constexpr int HS_DIAGCROSS = 5;

constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;

constexpr int BLACKONWHITE = 1;
constexpr int WHITEONBLACK = 2;
constexpr int COLORONCOLOR = 3;
constexpr int HALFTONE = 4;

constexpr int WHITE_BRUSH = 0;
constexpr int LTGRAY_BRUSH = 1;
constexpr int GRAY_BRUSH = 2;
constexpr int DKGRAY_BRUSH = 3;
constexpr int BLACK_BRUSH = 4;
constexpr int NULL_BRUSH = 5;
constexpr int HOLLOW_BRUSH = NULL_BRUSH;
constexpr int WHITE_PEN = 6;
constexpr int BLACK_PEN = 7;
constexpr int NULL_PEN = 8;
constexpr int SYSTEM_FONT = 13;
constexpr int DEFAULT_GUI_FONT = 17;

constexpr int HORZSIZE = 4;
constexpr int VERTSIZE = 6;
constexpr int HORZRES = 8;
constexpr int VERTRES = 10;
constexpr int BITSPIXEL = 12;
constexpr int PLANES = 14;
constexpr int NUMCOLORS = 24;
constexpr int RASTERCAPS = 38;
constexpr int LOGPIXELSX = 88;
constexpr int LOGPIXELSY = 90;
constexpr int TECHNOLOGY = 2;
constexpr int DT_RASDISPLAY = 1;
constexpr int DT_RASPRINTER = 2;
// Printer DCs (Print.h): the paper's size and the printable area's offset on it, in device
// pixels; 0 on other DCs.
constexpr int PHYSICALWIDTH = 110;
constexpr int PHYSICALHEIGHT = 111;
constexpr int PHYSICALOFFSETX = 112;
constexpr int PHYSICALOFFSETY = 113;
constexpr int RC_BITBLT = 1;
constexpr int RC_STRETCHBLT = 0x0800;
constexpr int RC_STRETCHDIB = 0x2000;
constexpr int RC_DI_BITMAP = 0x0080;

constexpr int RGN_AND = 1;
constexpr int RGN_OR = 2;
constexpr int RGN_XOR = 3;
constexpr int RGN_DIFF = 4;
constexpr int RGN_COPY = 5;
constexpr int RGN_ERROR = 0;
constexpr int NULLREGION = 1;
constexpr int SIMPLEREGION = 2;
constexpr int COMPLEXREGION = 3;

constexpr DWORD OBJ_PEN = 1;
constexpr DWORD OBJ_BRUSH = 2;
constexpr DWORD OBJ_DC = 3;
constexpr DWORD OBJ_FONT = 6;
constexpr DWORD OBJ_BITMAP = 7;
constexpr DWORD OBJ_REGION = 8;
constexpr DWORD OBJ_MEMDC = 10;

constexpr UINT DI_MASK = 0x0001;
constexpr UINT DI_IMAGE = 0x0002;
constexpr UINT DI_NORMAL = 0x0003;
constexpr UINT DI_DEFAULTSIZE = 0x0008;

struct BITMAP
{
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;
    LONG bmWidthBytes;
    WORD bmPlanes;
    WORD bmBitsPixel;
    LPVOID bmBits;
};

struct DIBSECTION
{
    BITMAP dsBm;
    BITMAPINFOHEADER dsBmih;
    DWORD dsBitfields[3];
    HANDLE dshSection;
    DWORD dsOffset;
};

struct LOGPEN
{
    UINT lopnStyle;
    POINT lopnWidth;
    COLORREF lopnColor;
};

struct LOGBRUSH
{
    UINT lbStyle;
    COLORREF lbColor;
    ULONG_PTR lbHatch;
};

struct ICONINFO
{
    BOOL fIcon;
    DWORD xHotspot;
    DWORD yHotspot;
    HBITMAP hbmMask;
    HBITMAP hbmColor;
};

// Device contexts. CreateDCW (display library) makes screen DCs for the driver L"DISPLAY"
// (device null or L"DISPLAY" is the whole virtual screen, else a monitor's device name,
// "\\.\DISPLAY1") and printer DCs for any other driver (Print.h, in programs that link the
// printing library).
HDC CreateCompatibleDC(HDC hdc);
HDC CreateDCW(LPCWSTR driver, LPCWSTR device, LPCWSTR output, const void* devMode);
BOOL DeleteDC(HDC hdc);
// The previously selected object of the same kind, or null. Selecting a region sets the
// clip (as SelectClipRgn) and returns its complexity; a bitmap goes into memory DCs only,
// and into one DC at a time.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object);
BOOL DeleteObject(HGDIOBJ object);
HGDIOBJ GetStockObject(int index);
HGDIOBJ GetCurrentObject(HDC hdc, UINT type);
DWORD GetObjectType(HGDIOBJ object);
// BITMAP (or DIBSECTION for a DIB section when size allows), LOGPEN, LOGBRUSH or LOGFONTW;
// with no buffer the size needed. 0 on failure.
int GetObjectW(HGDIOBJ object, int size, LPVOID buffer);
// The new state's number (from 1), or 0. RestoreDC takes a number, or -1 for the latest.
int SaveDC(HDC hdc);
BOOL RestoreDC(HDC hdc, int saved);
int GetDeviceCaps(HDC hdc, int index);

HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height);
// planes must be 1 and bitsPerPixel 1 or 32; rows of bits are WORD-aligned, as GDI's are.
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
// 24- or 32-bit BI_RGB (32-bit also BI_BITFIELDS with the standard masks); section must be
// null. *bits receives the pixels.
HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                         DWORD offset);

// The pixels of a bitmap (not selected into a DC, as GDI wants) as a 24- or 32-bit BI_RGB
// DIB: lines rows from row start, counted from the bottom as the DIB's rows are (a negative
// biHeight asks for top-down rows, counted from the top). With bits null only the header
// is filled (biSizeImage, biBitCount of the bitmap when 0). The rows copied, 0 on failure.
int GetDIBits(HDC hdc, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info, UINT usage);

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy, DWORD rop);
// Nearest-pixel scaling (every stretch mode); negative sizes mirror.
BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy, int sw, int sh,
                DWORD rop);
int SetStretchBltMode(HDC hdc, int mode);
// Source 8-bit (with colour table), 24- or 32-bit BI_RGB, bottom-up (positive height; the
// source rectangle counted from the bottom row, as GDI does) or top-down. The number of
// lines scanned, 0 on failure.
int StretchDIBits(HDC hdc, int x, int y, int width, int height, int sx, int sy, int sw, int sh,
                  const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop);
BOOL PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop);
// The previous colour (as the pixel reads), or CLR_INVALID outside the surface or clip.
COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color);
COLORREF GetPixel(HDC hdc, int x, int y);

int SetROP2(HDC hdc, int rop2);
int GetROP2(HDC hdc);

// Width 0 or 1 is one pixel; styles other than solid draw solid at widths above 1.
HPEN CreatePen(int style, int width, COLORREF color);
HBRUSH CreateSolidBrush(COLORREF color);
HBRUSH CreateHatchBrush(int hatch, COLORREF color);
// The bitmap's top-left 8x8 pixels, copied; a monochrome bitmap paints in the text and
// background colours of the DC at the time of drawing.
HBRUSH CreatePatternBrush(HBITMAP bitmap);

// Lines and shapes: outline with the pen, interior with the brush, both through the ROP2.
BOOL MoveToEx(HDC hdc, int x, int y, LPPOINT previous);
BOOL LineTo(HDC hdc, int x, int y);
BOOL Polyline(HDC hdc, const POINT* points, int count);
BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom);
BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom);
BOOL RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height);
// Brush fills and frames ignore the ROP2 (PATCOPY); InvertRect inverts (DSTINVERT).
int FillRect(HDC hdc, const RECT* rect, HBRUSH brush);
int FrameRect(HDC hdc, const RECT* rect, HBRUSH brush);
BOOL InvertRect(HDC hdc, const RECT* rect);

BOOL SetRect(LPRECT rect, int left, int top, int right, int bottom);
BOOL SetRectEmpty(LPRECT rect);
BOOL IsRectEmpty(const RECT* rect);
BOOL PtInRect(const RECT* rect, POINT pt);
BOOL InflateRect(LPRECT rect, int dx, int dy);
BOOL OffsetRect(LPRECT rect, int dx, int dy);
BOOL IntersectRect(LPRECT out, const RECT* a, const RECT* b);
BOOL UnionRect(LPRECT out, const RECT* a, const RECT* b);
BOOL EqualRect(const RECT* a, const RECT* b);
BOOL CopyRect(LPRECT out, const RECT* in);

// Regions.
HRGN CreateRectRgn(int left, int top, int right, int bottom);
HRGN CreateRectRgnIndirect(const RECT* rect);
HRGN CreateEllipticRgn(int left, int top, int right, int bottom);
HRGN CreateEllipticRgnIndirect(const RECT* rect);
HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int width, int height);
// dest may be one of the sources. The result's complexity, or RGN_ERROR.
int CombineRgn(HRGN dest, HRGN a, HRGN b, int mode);
int OffsetRgn(HRGN region, int dx, int dy);
BOOL PtInRegion(HRGN region, int x, int y);
BOOL EqualRgn(HRGN a, HRGN b);
int GetRgnBox(HRGN region, LPRECT rect);
BOOL FillRgn(HDC hdc, HRGN region, HBRUSH brush);
// A copy of the region becomes the clip (logical coordinates); null removes it.
int SelectClipRgn(HDC hdc, HRGN region);
int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom);
int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom);
int GetClipBox(HDC hdc, LPRECT rect);

// Icons: the colour bitmap (24 or 32 bits; 32-bit pixels with any alpha other than 0 are
// blended by their alpha) and the AND mask (monochrome; may be twice the height for an
// icon without colour bitmap, whose lower half is the XOR image). Without alpha the icon
// draws as (screen AND mask) XOR colour.
HICON CreateIconIndirect(const ICONINFO* info);
BOOL DestroyIcon(HICON icon);
// Copies of the bitmaps, owned by the caller.
BOOL GetIconInfo(HICON icon, ICONINFO* info);
BOOL DrawIcon(HDC hdc, int x, int y, HICON icon);
// width or height 0: the icon's own size; brush and step are not supported (must be 0).
BOOL DrawIconEx(HDC hdc, int x, int y, HICON icon, int width, int height, UINT step, HBRUSH brush,
                UINT flags);

namespace snap
{
// The drag frame of selection windows, as MFC's CDC::DrawDragRect draws it: a frame of
// thickness size inside rect, inverted (PATINVERT) with the halftone brush (an 8x8
// checkerboard in black and white, whatever the DC's colours). With last, the previous
// frame (thickness lastSize) is taken away in the same pass, so only the difference is
// touched; drawing the same frame twice leaves no trace. rect null: only last is removed.
BOOL DrawDragRect(HDC hdc, const RECT* rect, SIZE size, const RECT* last, SIZE lastSize);

enum class GdiCreation
{
    CompatibleDC,
    CompatibleBitmap,
};
// The next count creations of that kind fail (ERROR_NOT_ENOUGH_MEMORY); 0 ends it.
void FailNextGdiCreation(GdiCreation kind, int count = 1);

// A DIB section as CreateDIBSection makes it (same headers, same failures), but over bits
// that the caller owns, laid out as the header says: drawing changes them in place, and the
// bitmap never frees them. They must stay valid until the bitmap is deleted. For a picture
// that lives in memory of its own (a raster image's rows), drawn on without a copy.
HBITMAP CreateDIBSectionOnBits(const BITMAPINFO* info, void* bits);

// The header of a 32-bit top-down DIB of width x height without a colour table, the form
// the layer's screen reads and window pixels use.
inline BITMAPINFO TopDownDibInfo(int width, int height)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

// Icons from and to straight RGBA rows (top-down, 4 bytes per pixel), the form of the
// program's icon resources: pixels of alpha 0 are the mask's transparent ones, the rest
// blend by their alpha. nullptr (ERROR_INVALID_PARAMETER) for an empty or inconsistent
// picture; FALSE with ERROR_INVALID_HANDLE for a handle that is not a live icon.
HICON CreateIconFromRgba(int width, int height, const BYTE* rgba, POINT hotSpot = {});
BOOL GetIconRgba(HICON icon, int& width, int& height, std::vector<BYTE>& rgba);
} // namespace snap
