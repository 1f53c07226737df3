// The screen's changes as the X server reports them (its DAMAGE extension: every drawing on
// the root window, other programs' included), on a connection of the layer's own, so that a
// change is seen the moment it is drawn, without reading the screen and without the program's
// loop. The watch starts on first use and stays for the life of the process; between the calls
// below the server keeps only the changes' bounding box, so that a program that watches no
// more is sent no more than a few reports. Windows screen coordinates; GUI thread.
#pragma once

#include "platform/win32/headless/WinTypes.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace snap::x11
{
// Memory for count pixels that MarkAndReadScreen fills without a copy when a read of the whole
// area begins there (shared with the server), else the process's own; FreeWatchPixels gives
// either back.
uint32_t* AllocateWatchPixels(size_t count);
void FreeWatchPixels(uint32_t* pixels);

template <typename T> struct WatchPixelsAllocator
{
    static_assert(sizeof(T) == sizeof(uint32_t));
    using value_type = T;
    WatchPixelsAllocator() = default;
    template <typename U> WatchPixelsAllocator(const WatchPixelsAllocator<U>&) {}
    T* allocate(size_t count) { return reinterpret_cast<T*>(AllocateWatchPixels(count)); }
    void deallocate(T* pixels, size_t) { FreeWatchPixels(reinterpret_cast<uint32_t*>(pixels)); }
    template <typename U> bool operator==(const WatchPixelsAllocator<U>&) const { return true; }
};
// Pictures of the screen that the damage watch's reads fill in place.
using WatchPixels = std::vector<uint32_t, WatchPixelsAllocator<uint32_t>>;

// Whether the server reports the screen's changes.
bool ScreenDamageWatched();
// changed becomes a rectangle that holds what changed inside area since the last call (every
// drawing that the server did before this one), empty when nothing did; the changes are
// counted anew from here. From now on every drawing is reported to WaitForScreenDamage too,
// until StopScreenDamageReports. False when the server reports no changes.
bool MarkScreenDamage(const RECT& area, RECT& changed);
// MarkScreenDamage and a read of part of area (the whole area, or less) into pixels (part's
// width x height, 0x00RRGGBB, as ReadScreenPixels) in one round trip: the drawing that the read
// holds is reported no more, what came after it still is. False, nothing marked (the next mark
// tells what changed since the last) and pixels untouched, for a part outside area or past
// the screen's edges, where the server shares no memory with the layer or keeps other
// pixels, or when the read failed.
bool MarkAndReadScreen(const RECT& area, RECT& changed, const RECT& part, uint32_t* pixels);
// The same of the whole area into pixels (resized to it), which the server fills itself where
// they are its shared memory, without a copy: each pixel's fourth byte is then whatever the
// server kept there. False, as above, for pixels in the process's own memory.
bool MarkAndReadScreen(const RECT& area, RECT& changed, WatchPixels& pixels);
// Where the pointer was (Windows coordinates) when the last MarkAndReadScreen read the screen,
// asked of the server in that read's round trip; false when that read is older than maxAge,
// failed, or found the pointer on another screen.
bool PointerAtLastRead(POINT& at, std::chrono::steady_clock::duration maxAge);
// Drawing of the layer's own connection (PaintScreenPixels), counted as a change from now on:
// the next mark holds it although the server may not have reported it yet (a read of the screen
// that follows on that connection sees it). Any thread.
void NoteOwnScreenDrawing(const RECT& area);
// What the layer's own connection drew since the last mark (a rectangle that holds it), empty
// when it drew nothing.
RECT OwnScreenDrawing();
// Waits until a drawing inside area is reported, or until the time; true when one came.
bool WaitForScreenDamage(const RECT& area, std::chrono::steady_clock::time_point until);
void StopScreenDamageReports();
} // namespace snap::x11
