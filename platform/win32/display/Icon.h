// LoadImageW of an icon resource (Resource.h): the icon is a GDI icon (Gdi.h), freed with
// DestroyIcon and drawn with DrawIconEx.
//
// LoadImageW takes IMAGE_ICON and IMAGE_BITMAP (other types: nullptr with
// ERROR_NOT_SUPPORTED) from the program's resources; for an icon the size asked for picks the
// image (0 takes the largest); flags are accepted and change nothing, since the pictures
// carry their transparency themselves. A bitmap (also from LoadBitmapW) is a 32-bit GDI
// bitmap of the resource's pixels, freed with DeleteObject.
// Failures: nullptr with Resource.h's last errors. Thread-safe.
#pragma once

#include "platform/win32/gdi/Gdi.h"
#include "platform/win32/headless/Resource.h"
#include "platform/win32/headless/WinTypes.h"

constexpr UINT IMAGE_BITMAP = 0;
constexpr UINT IMAGE_ICON = 1;
constexpr UINT LR_DEFAULTCOLOR = 0x0000;
constexpr UINT LR_LOADTRANSPARENT = 0x0020;

HANDLE LoadImageW(HINSTANCE instance, LPCWSTR name, UINT type, int cx, int cy, UINT flags);
HBITMAP LoadBitmapW(HINSTANCE instance, LPCWSTR name);

namespace snap
{
// The picture of a live icon; FALSE with ERROR_INVALID_HANDLE otherwise.
BOOL GetIconPicture(HICON icon, ResourcePicture& picture);
// The live icon drawn side x side pixels: for an icon LoadImageW made, from the resource's
// image of that width (else the smallest larger, else the largest), otherwise from the icon's
// own picture, scaled by area averaging (colours weighted by their alpha). FALSE with
// ERROR_INVALID_HANDLE for a dead icon, ERROR_INVALID_PARAMETER for side outside 1..1024.
BOOL GetIconPictureAt(HICON icon, int side, ResourcePicture& picture);
} // namespace snap
