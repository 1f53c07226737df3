// The helpers that the GDI call files share: handle checks, bitmaps, the surface of a DC, and
// the blit core. Only the GDI files of the layer include it; every function is used with
// Lock() held.
#pragma once

#include "platform/win32/gdi/detail/GdiObjects.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace snap::gdi
{
template <class T> T* Fail(DWORD error = ERROR_INVALID_HANDLE)
{
    SetLastError(error);
    return nullptr;
}

// The live DC of hdc, else null with ERROR_INVALID_HANDLE.
DcObject* DcOrFail(HDC hdc);
// As DcOrFail, but a printer DC is refused with ERROR_NOT_SUPPORTED.
DcObject* RasterDcOrFail(HDC hdc);
// A new bitmap in the table, cleared; null (with the error) past the size limits.
BitmapObject* NewBitmap(int width, int height, int bpp);
// True once for each creation that a test asked to fail (FailNextGdiCreation).
bool TakeBitmapFailure();
// Takes the object out of the table and frees it.
void DestroyObject(Object* object);
bool ReadBitmap(BitmapObject& bitmap, std::vector<uint32_t>& out);
// The DC's surface in logical coordinates, and as a region limited by the DC's limit.
RECT SurfaceRect(const DcObject& dc);
Region SurfaceRegion(const DcObject& dc);
// Sets the clip region (none: no clip) and answers its complexity within the surface.
int SetClip(DcObject& dc, std::optional<Region> clip);

// Monochrome conversion: the background colour becomes white, every other colour black.
uint32_t ToMono(uint32_t pixel, COLORREF background);

// A source image for the blits: pixels top-down, monochrome ones 0 or 0xFFFFFF.
struct Source
{
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    bool mono = false;
    // Which pixels exist (a source rectangle may reach outside its surface).
    std::vector<uint8_t> present;
};

bool ReadSource(DcObject& src, RECT r, Source& out);
// The core of BitBlt, StretchBlt and StretchDIBits: dest rectangle (device coordinates,
// any sign of size) from source image rectangle (sx, sy, sw, sh in the image, any sign).
BOOL Blit(DcObject& dc, int x, int y, int w, int h, const Source* src, int sx, int sy, int sw, int sh,
          DWORD rop);
} // namespace snap::gdi
