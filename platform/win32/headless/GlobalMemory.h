// Movable global memory in its Win32 shape (GlobalAlloc and the functions around it), the
// carrier of clipboard data and of data objects' blocks such as a dropped file list
// (platform/com/DropFiles.h). A handle is the
// block itself (a header before the bytes), so that a block made by a host can be read by a
// library that carries its own copy of this layer. A handle is checked by its header: null,
// or a block this copy freed, fails with ERROR_INVALID_HANDLE; a pointer that never was a
// handle cannot be told safely. Locks nest; the
// block stays where it is while the handle lives. Thread-safe for different blocks; one
// block may be locked and unlocked from several threads, not freed while in use.
#pragma once

#include "platform/win32/headless/WinTypes.h"

constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;

// null with ERROR_NOT_ENOUGH_MEMORY when the block cannot be had or is over 1 GiB. The block
// is always zero-filled.
HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
// null (ERROR_INVALID_HANDLE) for an unknown handle; null also for a movable block of 0 bytes.
LPVOID GlobalLock(HGLOBAL memory);
// FALSE with NO_ERROR once the last lock is gone, as Windows reports it; FALSE with
// ERROR_NOT_LOCKED when it was not locked.
BOOL GlobalUnlock(HGLOBAL memory);
// 0 for an unknown handle.
SIZE_T GlobalSize(HGLOBAL memory);
// null on success; the handle back (ERROR_INVALID_HANDLE) for an unknown one.
HGLOBAL GlobalFree(HGLOBAL memory);

constexpr DWORD ERROR_NOT_LOCKED = 158;
