// A dropped file list (CF_HDROP) in its Windows shape: a global-memory block that starts
// with DROPFILES, whose pFiles is the byte offset of the names, each zero-terminated, the
// list ended by an empty name. fWide: the names are UTF-16LE, else UTF-8 (the ANSI code
// page here). The block is outside input to its reader: every name is read within the
// block's size, a list without its final terminator ends at the block's end, and a block
// too small for its header or with pFiles outside it holds no names.
#pragma once

#include "platform/win32/headless/GlobalMemory.h"

#include <string>
#include <vector>

SNAP_DECLARE_HANDLE(HDROP);

// A window's files dropped on it: wParam the HDROP, kept by the sender.
constexpr UINT WM_DROPFILES = 0x0233;

struct DROPFILES
{
    DWORD pFiles;
    POINT pt;
    BOOL fNC;
    BOOL fWide;
};
static_assert(sizeof(DROPFILES) == 20, "DROPFILES is 20 bytes");

// file 0xFFFFFFFF: the number of names. Otherwise the name's length in characters without
// the terminator when buffer is null; else the name copied (cut to size - 1 characters,
// UTF-8 cut only between characters) with its terminator, and the characters copied.
// 0 for an index past the end or an unknown handle.
UINT DragQueryFileA(HDROP drop, UINT file, LPSTR buffer, UINT size);
UINT DragQueryFileW(HDROP drop, UINT file, LPWSTR buffer, UINT size);

namespace snap
{
// A new block holding paths as a wide list; null when memory cannot be had. The caller
// owns it (GlobalFree, or ReleaseStgMedium once handed over in a medium).
HGLOBAL CreateDropFiles(const std::vector<std::wstring>& paths);
} // namespace snap
