// Global memory blocks in the Win32 shape, the currency of clipboard data. A block is a
// handle into the layer's table of blocks; GlobalLock gives the address of its bytes, which
// stays the same for the block's life (moveable or not), and GlobalUnlock only counts down.
// New blocks are zeroed whatever the flags say. A handle that was never issued or is
// already freed gives the failure of each call with ERROR_INVALID_HANDLE. Blocks are capped
// at 1 GiB (ERROR_NOT_ENOUGH_MEMORY beyond). Thread-safe; one block is used by one thread
// at a time.
#pragma once

#include "platform/win32/WinTypes.h"

constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;

// Null (with the last error) when the block cannot be made; a size of 0 gives a block of
// no bytes whose lock gives a valid address.
HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
LPVOID GlobalLock(HGLOBAL block);
// TRUE while the block stays locked, FALSE (last error ERROR_SUCCESS) once it is not.
BOOL GlobalUnlock(HGLOBAL block);
// 0 for a handle that is no block.
SIZE_T GlobalSize(HGLOBAL block);
// Null when freed, else the handle.
HGLOBAL GlobalFree(HGLOBAL block);
