// The clipboard's Win32 calls: the set of formats that an open clipboard builds, what it
// takes from the owned set or another program, and the hand-over at exit.
#include "platform/win32/display/Clipboard.h"

#include "platform/win32/display/detail/ClipboardParts.h"
#include "platform/win32/headless/TextConv.h"

#include <cstring>
#include <mutex>
#include <span>

namespace
{
using namespace snap::clipboard;

// What one OpenClipboard to CloseClipboard span gathers. set is a working copy, so nothing reaches
// the owned selection before CloseClipboard. changed says that there is something to hand over,
// and emptied that the former contents, another program's included, no longer count. handedOut
// holds the blocks given by GetClipboardData.
struct Session
{
    bool open = false;
    bool changed = false;
    bool emptied = false;
    std::shared_ptr<Content> set;
    std::vector<HGLOBAL> handedOut;
};

// Guards g_session and g_lastPng.
std::mutex g_sessionLock;
Session g_session;
// The PNG of the set that the last CloseClipboard took (OwnedClipboardPng).
std::shared_future<SharedBytes> g_lastPng;

// Copies the bytes into a new movable block that the caller of BlockOf owns; null when the
// allocation fails.
HGLOBAL BlockOf(std::span<const uint8_t> bytes)
{
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    if (!block)
        return nullptr;
    if (!bytes.empty())
        std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
    else
        GlobalLock(block);
    GlobalUnlock(block);
    return block;
}
} // namespace

// Fails while the clipboard is open, even for the thread that opened it, so each successful call
// needs its CloseClipboard.
BOOL OpenClipboard(HWND /*owner*/)
{
    std::lock_guard<std::mutex> lock(g_sessionLock);
    if (g_session.open)
    {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (!OwnerAvailable())
    {
        SetLastError(ERROR_NOT_READY);
        return FALSE;
    }
    g_session = Session{};
    g_session.open = true;
    g_session.set = std::make_shared<Content>();
    // Starts from the formats this program already owns. Setting one format without EmptyClipboard
    // therefore keeps the others, and CloseClipboard hands over the old and the new together.
    if (const std::shared_ptr<Content> owned = OwnedContent())
        g_session.set->formats = owned->formats;
    return TRUE;
}

BOOL EmptyClipboard()
{
    std::lock_guard<std::mutex> lock(g_sessionLock);
    if (!g_session.open)
    {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // A new set rather than a cleared one. Marking it changed makes CloseClipboard hand over the
    // empty set even if no data follows.
    g_session.set = std::make_shared<Content>();
    g_session.changed = true;
    g_session.emptied = true;
    return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE data)
{
    std::lock_guard<std::mutex> lock(g_sessionLock);
    if (!g_session.open)
    {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    if (!data || !IsKnownFormat(format))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const SIZE_T size = GlobalSize(data);
    const auto* bytes = static_cast<const uint8_t*>(GlobalLock(data));
    if (!bytes)
        return nullptr;
    // The block itself becomes the format's bytes: a screen-sized DIB is not copied again.
    g_session.set->formats[format] = std::make_shared<const FormatBytes>(data, bytes, size);
    g_session.changed = true;
    return data;
}

// The block it returns belongs to the session: the caller must neither free it nor use it after
// CloseClipboard.
HANDLE GetClipboardData(UINT format)
{
    std::lock_guard<std::mutex> lock(g_sessionLock);
    if (!g_session.open)
    {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    // Declared outside the branches because bytes may point into it until BlockOf has copied them.
    std::optional<Bytes> foreign;
    std::span<const uint8_t> bytes;
    const auto it = g_session.set->formats.find(format);
    // The session's own set comes first, so data set since opening is found at once. Another
    // program is asked only if the clipboard was not emptied and this program owns no content.
    if (it != g_session.set->formats.end())
        bytes = it->second->View();
    else if (!g_session.emptied && !OwnedContent() && (foreign = ReadForeign(format)))
        bytes = *foreign;
    else
    {
        SetLastError(ERROR_NOT_FOUND);
        return nullptr;
    }
    HGLOBAL block = BlockOf(bytes);
    if (block)
        g_session.handedOut.push_back(block);
    return block;
}

BOOL IsClipboardFormatAvailable(UINT format)
{
    if (!OwnerAvailable())
        return FALSE;
    {
        std::lock_guard<std::mutex> lock(g_sessionLock);
        // An open session with changes answers from its working set, which nobody else can see
        // yet. Otherwise the owned content answers, and without any, the other program's offer.
        // The lock is held for the session check alone.
        if (g_session.open && (g_session.emptied || g_session.changed))
            return g_session.set->formats.count(format) ? TRUE : FALSE;
    }
    if (const std::shared_ptr<Content> owned = OwnedContent())
        return owned->formats.count(format) ? TRUE : FALSE;
    return ForeignOffers(format) ? TRUE : FALSE;
}

BOOL CloseClipboard()
{
    std::lock_guard<std::mutex> lock(g_sessionLock);
    if (!g_session.open)
    {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // Ends the life of every block that GetClipboardData gave out since the clipboard was opened.
    for (HGLOBAL block : g_session.handedOut)
        GlobalFree(block);
    BOOL result = TRUE;
    // A session that only read takes no ownership and leaves g_lastPng as it was.
    if (g_session.changed)
    {
        const bool taken = OwnSelection(g_session.set);
        // A refused hand-over leaves an empty future, so OwnedClipboardPng does not give the
        // picture of an earlier set; callers must check valid() before waiting.
        g_lastPng = taken ? g_session.set->pngMade : std::shared_future<SharedBytes>();
        if (!taken)
        {
            SetLastError(ERROR_ACCESS_DENIED);
            result = FALSE;
        }
    }
    // The session ends even when the hand-over failed, so the clipboard can be opened again.
    g_session = Session{};
    return result;
}

UINT RegisterClipboardFormatW(LPCWSTR name)
{
    if (!name || !*name)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // The name is registered in UTF-8; a null or empty one was turned away above with 0.
    return RegisterFormat(snap::Utf8FromWide(name));
}

namespace snap
{
void KeepClipboardAfterExit()
{
    clipboard::HandOverOwned();
}

// Returns a copy of the shared future, so the caller can wait on it without holding the session
// lock.
std::shared_future<std::shared_ptr<const std::vector<BYTE>>> OwnedClipboardPng()
{
    std::lock_guard<std::mutex> lock(g_sessionLock);
    return g_lastPng;
}
} // namespace snap
