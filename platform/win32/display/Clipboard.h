// The clipboard in the Win32 shape, over the X CLIPBOARD selection.
//
// Putting. Between OpenClipboard and CloseClipboard the process builds a set of formats:
// EmptyClipboard starts an empty set, and without it the set starts from what this process
// last put while it still owns the selection (what another program holds is not merged in).
// SetClipboardData takes the block into the set as it is (GlobalSize of its bytes, not
// copied): the clipboard owns it from then on and frees it, as on Windows, so the caller
// neither changes nor frees it after a success. CloseClipboard after a change
// takes the CLIPBOARD selection for the new set and returns once the server has confirmed
// it (FALSE when it did not). From then on other programs get, by target:
//   CF_TEXT (UTF-8, up to its zero byte): UTF8_STRING, "text/plain;charset=utf-8",
//     "text/plain", TEXT (as UTF8_STRING) and STRING (Latin-1, "?" for other characters);
//   CF_DIB (a packed DIB): "image/png", encoded once on a thread of its own as soon as the
//     set is taken, so that putting a large image costs no encoding and a paste gets bytes
//     made while nobody waited (OwnedClipboardPng hands out the same bytes); a paste that
//     comes before they are made is answered once they are, or, as soon as more is made
//     than one piece holds, as INCR whose pieces go as they are made (the INCR value is
//     then the size made so far, a lower bound); every other request is served meanwhile;
//     and
//     "image/bmp", the DIB's bytes as put after a file header; a DIB that the raster kit
//     cannot read gives neither;
//   a registered format: its bytes under the format's name (a text ending in one zero byte
//     loses that byte, since X transfers carry their length); "HTML Format" also gives
//     "text/html", the part between its StartFragment and EndFragment offsets;
// plus TARGETS, TIMESTAMP and MULTIPLE. Transfers larger than one request go as INCR.
//
// After exit. What the process owns when it exits stays on the clipboard: the set is handed
// to a clipboard manager through SAVE_TARGETS when one holds CLIPBOARD_MANAGER; else (or when
// the manager does not answer within 5 s) a detached keeper process of ours takes the
// selection and serves the same targets (the PNG as it was made) until another program
// takes the clipboard. The
// keeper is the program "snapcrest-clipboard" beside the running program, or the program
// named by $SNAPCREST_CLIPBOARD_KEEPER (the test seam; an empty value keeps nothing).
// KeepClipboardAfterExit does this hand-over; it runs by itself at exit once the process
// has owned the selection, and may be called earlier by a program that ends otherwise.
//
// Getting. GetClipboardData returns the format from the set this process owns, else it asks
// the selection's owner (up to 5 s): CF_TEXT from UTF8_STRING, "text/plain;charset=utf-8" or
// STRING, as UTF-8 with a zero byte; CF_DIB from "image/bmp" or "image/png", decoded by the
// raster kit (with its limits) into a packed DIB; a registered format from the target of its
// name. The block returned belongs to the clipboard and lives until CloseClipboard.
// IsClipboardFormatAvailable answers the same way (without the clipboard open).
//
// Threads: the clipboard is open for one caller at a time (a second OpenClipboard fails
// with ERROR_ACCESS_DENIED until CloseClipboard). The selection is served from a thread of
// the layer with its own X connection (XCB); when the layer's own connection is read from
// the program's event loop, that service could move onto it. Without an X server the
// clipboard cannot be opened (ERROR_NOT_READY).
#pragma once

#include "platform/win32/headless/GlobalMemory.h"
#include "platform/win32/headless/WinTypes.h"

#include <future>
#include <memory>
#include <vector>

constexpr UINT CF_TEXT = 1;
constexpr UINT CF_DIB = 8;

// owner is recorded only; any window or none.
BOOL OpenClipboard(HWND owner);
BOOL CloseClipboard();
BOOL EmptyClipboard();
// data on success (the block is the clipboard's from then on). Null with
// the last error when the clipboard is not open, data is null (delayed rendering is not
// offered) or the format is neither CF_TEXT, CF_DIB nor registered; a refused block stays
// the caller's.
HANDLE SetClipboardData(UINT format, HANDLE data);
// Null when the clipboard is not open or the format is not there.
HANDLE GetClipboardData(UINT format);
BOOL IsClipboardFormatAvailable(UINT format);
// 0xC000 and up, the same number for the same name (compared without case) for the life of
// the process; 0 for an empty name.
UINT RegisterClipboardFormatW(LPCWSTR name);

namespace snap
{
// Hands what the process owns to a clipboard manager or the keeper (see above) and returns
// once one of them holds it, or after the waits above. Nothing when nothing is owned.
void KeepClipboardAfterExit();
// The "image/png" of the set that the last CloseClipboard took, while it is being encoded:
// get() waits for it and gives null when the DIB could not be encoded. Not valid() when that
// set holds no CF_DIB or nothing was taken. Any thread.
std::shared_future<std::shared_ptr<const std::vector<BYTE>>> OwnedClipboardPng();
} // namespace snap
