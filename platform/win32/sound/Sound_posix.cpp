/*
 * Plays one wave sound per call: the bytes of a resource or file are copied to the heap, ParseWave
 * finds the samples in them, and an ALSA device is opened and set to their format before Play
 * writes them out. Play runs on the caller's thread or on a detached one, and from then on it owns
 * the device handle and a share of the bytes. An installed hook takes the call before any of this;
 * it is kept between calls under a lock of its own.
 */
#include "platform/win32/sound/Sound.h"

#include "platform/win32/headless/Resource.h"
#include "platform/win32/headless/TextConv.h"

#include <alsa/asoundlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
std::mutex g_hookLock;
snap::SoundHook g_hook;

// Little-endian whatever the host's order: 44 AC 00 00 gives 44100.
uint32_t Le32(const BYTE* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t Le16(const BYTE* p)
{
    return uint16_t(p[0] | p[1] << 8);
}

// ALSA reports a missing card on stderr by itself; the caller's FALSE says it already.
void Quiet(const char*, int, const char*, int, const char*, ...) {}

void LogSound(const snap::SoundRequest& request)
{
    const char* path = std::getenv("SNAPCREST_SOUND_LOG");
    if (!path || !*path)
        return;
    if (FILE* log = std::fopen(path, "a"))
    {
        std::fprintf(log, "%s\n", snap::Utf8FromWide(request.name).c_str());
        std::fclose(log);
    }
}

// Plays to the end and closes the device; the bytes stay alive until then.
void Play(snd_pcm_t* pcm, std::shared_ptr<const std::vector<BYTE>> owner, snap::WaveSound wave)
{
    // The device was opened non-blocking; left so, a full buffer would fail the write with EAGAIN,
    // which snd_pcm_recover passes back, and the sound would be cut off.
    snd_pcm_nonblock(pcm, 0);
    const size_t frameBytes = wave.channels * wave.bits / 8;
    const BYTE* at = wave.samples;
    snd_pcm_uframes_t left = wave.bytes / frameBytes;
    while (left > 0)
    {
        const snd_pcm_sframes_t written = snd_pcm_writei(pcm, at, left);
        if (written < 0)
        {
            // An underrun or a suspend is recovered and the same frames are written again; other
            // errors end the loop.
            if (snd_pcm_recover(pcm, static_cast<int>(written), 1) < 0)
                break;
            continue;
        }
        // A write counts frames and may take fewer than asked: 100 frames of 16-bit stereo move on
        // 400 bytes.
        at += size_t(written) * frameBytes;
        left -= snd_pcm_uframes_t(written);
    }
    // Waits for the frames still queued, which closing at once would drop.
    snd_pcm_drain(pcm);
    snd_pcm_close(pcm);
    (void)owner;
}
} // namespace

namespace snap
{
void SetSoundHook(SoundHook hook)
{
    std::lock_guard<std::mutex> lock(g_hookLock);
    g_hook = std::move(hook);
}

bool ParseWave(const BYTE* data, size_t size, WaveSound& wave)
{
    if (!data || size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0)
        return false;
    bool haveFormat = false;
    size_t at = 12;
    // The offset never passes size, so the subtraction cannot wrap.
    while (size - at >= 8)
    {
        const BYTE* chunk = data + at;
        const uint32_t length = Le32(chunk + 4);
        if (length > size - at - 8)
            return false;
        if (std::memcmp(chunk, "fmt ", 4) == 0)
        {
            if (length < 16 || Le16(chunk + 8) != 1)
                return false;
            wave.channels = Le16(chunk + 10);
            wave.rate = Le32(chunk + 12);
            wave.bits = Le16(chunk + 22);
            if ((wave.channels != 1 && wave.channels != 2) || (wave.bits != 8 && wave.bits != 16) ||
                wave.rate < 1000 || wave.rate > 192000)
                return false;
            haveFormat = true;
        }
        else if (std::memcmp(chunk, "data", 4) == 0)
        {
            if (!haveFormat)
                return false;
            wave.samples = chunk + 8;
            // Cuts off a last partial frame: 7 bytes of 16-bit stereo leave 4.
            wave.bytes = length - length % (wave.channels * wave.bits / 8);
            return true;
        }
        // Chunks are padded to an even length: 5 bytes of content move on 14.
        at += 8 + length + (length & 1);
        if (at > size)
            return false;
    }
    return false;
}
} // namespace snap

BOOL PlaySoundW(LPCWSTR sound, HMODULE module, DWORD flags)
{
    if (!sound || (flags & SND_PURGE))
        return TRUE;
    const snap::SoundRequest request{sound, flags};
    snap::SoundHook hook;
    {
        std::lock_guard<std::mutex> lock(g_hookLock);
        // Copied so that the hook runs outside the lock and may itself call SetSoundHook.
        hook = g_hook;
    }
    if (hook)
        return hook(request);
    LogSound(request);

    auto bytes = std::make_shared<std::vector<BYTE>>();
    // SND_RESOURCE has two bits, one of them SND_MEMORY, so both must be set.
    if ((flags & SND_RESOURCE) == SND_RESOURCE)
    {
        const HRSRC resource = FindResourceW(module, sound, L"WAVE");
        const BYTE* data =
            resource ? static_cast<const BYTE*>(LockResource(LoadResource(module, resource))) : nullptr;
        if (!data)
        {
            SetLastError(ERROR_FILE_NOT_FOUND);
            return FALSE;
        }
        bytes->assign(data, data + SizeofResource(module, resource));
    }
    else
    {
        std::ifstream in(snap::Utf8FromWide(sound), std::ios::binary);
        if (!in)
        {
            SetLastError(ERROR_FILE_NOT_FOUND);
            return FALSE;
        }
        bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    snap::WaveSound wave;
    if (!snap::ParseWave(bytes->data(), bytes->size(), wave))
    {
        SetLastError(ERROR_BAD_FORMAT);
        return FALSE;
    }

    snd_lib_error_set_handler(Quiet);
    snd_pcm_t* pcm = nullptr;
    if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0)
    {
        SetLastError(ERROR_NOT_READY);
        return FALSE;
    }
    const snd_pcm_format_t format = wave.bits == 8 ? SND_PCM_FORMAT_U8 : SND_PCM_FORMAT_S16_LE;
    if (snd_pcm_set_params(pcm, format, SND_PCM_ACCESS_RW_INTERLEAVED, wave.channels, wave.rate, 1, 200000) <
        0)
    {
        snd_pcm_close(pcm);
        SetLastError(ERROR_NOT_READY);
        return FALSE;
    }
    // The samples pointer leads into the bytes; the shared pointer passed along keeps them in
    // place after this call returns.
    if (flags & SND_ASYNC)
        std::thread(Play, pcm, bytes, wave).detach();
    else
        Play(pcm, bytes, wave);
    return TRUE;
}
