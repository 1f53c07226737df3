// PlaySoundW in its Win32 shape, over ALSA: the PCM wave files of the program's "WAVE"
// resources (SND_RESOURCE) or of files on disk (SND_FILENAME).
//
// SND_ASYNC returns once the sound device is open and the sound has been handed to a
// playing thread of its own; nothing of the caller waits for the sound. Without it the
// call plays to the end. The device is opened without blocking: a device that is missing
// or busy fails the call at once (FALSE, ERROR_NOT_READY), as there is nothing to hear.
// A resource or file that is missing, or is not a PCM wave (8 or 16 bits, 1 or 2
// channels, every chunk length checked against the data), fails with
// ERROR_FILE_NOT_FOUND / ERROR_BAD_FORMAT. A null name with SND_PURGE, or any null name,
// plays nothing and gives TRUE.
//
// Test seam: snap::SetSoundHook takes every call instead of the device (its result is
// PlaySoundW's); with SNAPCREST_SOUND_LOG naming a file, every sound that no hook takes is
// appended there as one line (its name) before it is played.
//
// Any thread.
#pragma once

#include "platform/win32/headless/WinTypes.h"

#include <functional>
#include <string>

constexpr DWORD SND_SYNC = 0x0000;
constexpr DWORD SND_ASYNC = 0x0001;
constexpr DWORD SND_NODEFAULT = 0x0002;
constexpr DWORD SND_MEMORY = 0x0004;
constexpr DWORD SND_PURGE = 0x0040;
constexpr DWORD SND_FILENAME = 0x00020000;
constexpr DWORD SND_RESOURCE = 0x00040004;

BOOL PlaySoundW(LPCWSTR sound, HMODULE module, DWORD flags);

namespace snap
{
struct SoundRequest
{
    std::wstring name;
    DWORD flags;
};
using SoundHook = std::function<BOOL(const SoundRequest&)>;
void SetSoundHook(SoundHook hook);

// The interleaved samples of a PCM wave file's bytes; false when they are not one.
struct WaveSound
{
    unsigned rate = 0;
    unsigned channels = 0;
    unsigned bits = 0;
    const BYTE* samples = nullptr;
    size_t bytes = 0;
};
bool ParseWave(const BYTE* data, size_t size, WaveSound& wave);
} // namespace snap
