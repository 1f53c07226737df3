// Address space in its Win32 shape (VirtualAlloc, VirtualFree) for a block whose final size
// is not known when it is made: the whole of it is set aside at once, and a page takes memory
// only when it is first touched (it reads as zeros until then), so that a block reserved for
// the tallest picture costs what the picture really uses. Touching a page for the first time
// is what costs (the system finds and clears memory for it); a page given back with
// MEM_DECOMMIT reads as zeros again and costs again when next touched. Thread-safe.
#pragma once

#include "platform/win32/headless/WinTypes.h"

constexpr DWORD MEM_COMMIT = 0x00001000;
constexpr DWORD MEM_RESERVE = 0x00002000;
constexpr DWORD MEM_DECOMMIT = 0x00004000;
constexpr DWORD MEM_RELEASE = 0x00008000;
constexpr DWORD PAGE_READWRITE = 0x04;

// Only a new block (address null) of MEM_RESERVE | MEM_COMMIT with PAGE_READWRITE; null with
// ERROR_INVALID_PARAMETER for anything else or 0 bytes, with ERROR_NOT_ENOUGH_MEMORY when the
// address space cannot be had. The block starts at a page boundary.
LPVOID VirtualAlloc(LPVOID address, SIZE_T bytes, DWORD type, DWORD protect);
// MEM_RELEASE with bytes 0 frees the whole block made at address; MEM_DECOMMIT gives back the
// pages of the range (address and bytes rounded out to whole pages) inside a block, which
// stays usable. FALSE with ERROR_INVALID_PARAMETER for other uses.
BOOL VirtualFree(LPVOID address, SIZE_T bytes, DWORD type);
// The size of a page of memory in bytes.
SIZE_T VirtualPageSize();
