// A menu without a display: the menu that a shell-extension host hands a context-menu
// handler to fill, and reads back. Only the narrow InsertMenuA works on it (texts are
// UTF-8), by position or by command. The handle is the menu object itself, so that a
// handler library with its own copy of this layer fills the host's menu; it carries a mark
// that InsertMenuA checks (ERROR_INVALID_HANDLE for null or a destroyed menu whose memory is
// still ours). Thread-safe; a menu is not destroyed while in use.
#pragma once

#include "platform/win32/headless/WinTypes.h"

#include <string>
#include <vector>

constexpr UINT MF_STRING = 0x0000;
constexpr UINT MF_BYCOMMAND = 0x0000;
constexpr UINT MF_BYPOSITION = 0x0400;

// position: the index to insert before (MF_BYPOSITION; past the end appends), or the id of
// the item to insert before (MF_BYCOMMAND; not found appends). Only text items (MF_STRING).
BOOL InsertMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR id, LPCSTR text);

namespace snap
{
struct HeadlessMenuItem
{
    UINT_PTR id;
    std::string text;
};

HMENU CreateHeadlessMenu();
void DestroyHeadlessMenu(HMENU menu);
// The items in menu order; empty for an unknown handle.
std::vector<HeadlessMenuItem> HeadlessMenuItems(HMENU menu);
} // namespace snap
