// PlaySoundW: the wave parser over the fixture's "WAVE" resource and every damage of it, the
// test hook and log, and that no call waits for a device that is not there.
#include "platform/win32/sound/Sound.h"

#include "platform/win32/headless/Resource.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace
{
// Returns a copy, so the tests can cut and damage the bytes without touching the resource. It is
// empty when the resource is not found.
std::vector<BYTE> Click()
{
    const HRSRC found = FindResourceW(nullptr, L"CLICK_WAV", L"WAVE");
    if (!found)
        return {};
    const auto* p = static_cast<const BYTE*>(LockResource(LoadResource(nullptr, found)));
    return std::vector<BYTE>(p, p + SizeofResource(nullptr, found));
}

std::string TempPath(const char* name)
{
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp ? tmp : "/tmp") + "/" + name;
}
} // namespace

TEST(WaveTest, TheResourceIsPcmOfItsDescription)
{
    const std::vector<BYTE> click = Click();
    ASSERT_EQ(click.size(), 44u + 16u);
    snap::WaveSound wave;
    ASSERT_TRUE(snap::ParseWave(click.data(), click.size(), wave));
    EXPECT_EQ(wave.rate, 8000u);
    EXPECT_EQ(wave.bits, 8u);
    EXPECT_EQ(wave.channels, 1u);
    // The samples are a pointer into the bytes passed in, not a copy, so those bytes must outlive
    // the WaveSound. They start after 12 bytes of RIFF header, 8 + 16 of format chunk and 8 of
    // data chunk header.
    EXPECT_EQ(wave.samples, click.data() + 44);
    EXPECT_EQ(wave.bytes, 16u);
}

TEST(WaveTest, EveryTruncationAndDamageIsRefusedOrStaysInside)
{
    const std::vector<BYTE> click = Click();
    ASSERT_FALSE(click.empty());
    for (size_t n = 0; n < click.size(); ++n)
    {
        // Each cut gets a vector of its own size, so a read past n leaves the allocation instead
        // of landing in the rest of the click. Even 59 bytes must fail, as the data chunk still
        // announces 16 samples.
        const std::vector<BYTE> cut(click.begin(), click.begin() + long(n));
        snap::WaveSound wave;
        if (snap::ParseWave(cut.data(), cut.size(), wave))
            ADD_FAILURE() << "a wave of " << n << " bytes was accepted";
    }
    // Single bytes at fixed places of the 44-byte header. Byte 25 is the high byte of the rate:
    // 8000 is 0x1F40, and without the 1F it is 0x40 = 64. Byte 43 is the top byte of the data
    // size, which turns 16 into 0x7F000010.
    const struct
    {
        size_t at;
        BYTE value;
        const char* what;
    } damages[] = {
        {0, 'X', "not RIFF"},
        {8, 'X', "not WAVE"},
        {20, 3, "not PCM"},
        {22, 7, "seven channels"},
        {34, 12, "12 bits"},
        {16, 0xFF, "format chunk past the end"},
        {43, 0x7F, "data past the end"},
        {25, 0, "64 Hz"},
    };
    for (const auto& d : damages)
    {
        // A fresh copy for each case, so that one damage alone causes the refusal.
        std::vector<BYTE> bad = click;
        bad[d.at] = d.value;
        snap::WaveSound wave;
        EXPECT_FALSE(snap::ParseWave(bad.data(), bad.size(), wave)) << d.what;
    }
}

TEST(SoundTest, TheHookTakesEveryCallAndTheLogNamesTheSound)
{
    std::vector<snap::SoundRequest> calls;
    snap::SetSoundHook(
        [&](const snap::SoundRequest& request)
        {
            calls.push_back(request);
            return FALSE;
        });
    EXPECT_FALSE(PlaySoundW(L"CLICK_WAV", nullptr, SND_RESOURCE | SND_ASYNC)) << "the hook's answer";
    // TRUE while the hook answers FALSE shows that stopping does not go through the hook; the
    // count of one call below confirms it.
    EXPECT_TRUE(PlaySoundW(nullptr, nullptr, SND_PURGE)) << "stopping plays nothing";
    // The hook holds a reference to the local calls, so it has to be gone before this test ends.
    snap::SetSoundHook(nullptr);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].name, L"CLICK_WAV");
    EXPECT_EQ(calls[0].flags, SND_RESOURCE | SND_ASYNC);

    const std::string log = TempPath("sounds.log");
    // A log left by an earlier run would add its lines to the exact text compared below.
    std::filesystem::remove(log);
    setenv("SNAPCREST_SOUND_LOG", log.c_str(), 1);
    PlaySoundW(L"CLICK_WAV", nullptr, SND_RESOURCE | SND_ASYNC);
    unsetenv("SNAPCREST_SOUND_LOG");
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "CLICK_WAV\n");
}

TEST(SoundTest, FailuresAreSaidAndNothingWaits)
{
    // Cleared first, so that an error left by an earlier call cannot pass for this one's.
    SetLastError(0);
    EXPECT_FALSE(PlaySoundW(L"NO_SUCH_SOUND", nullptr, SND_RESOURCE | SND_ASYNC));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

    const std::string notWave = TempPath("not-a-wave.wav");
    // The file exists and starts with the right tag, so the failure has to come from parsing it.
    // The temporary stream closes at the end of this statement, which puts the text on disk before
    // the call reads it.
    std::ofstream(notWave) << "RIFF but nothing more";
    const std::wstring wide(notWave.begin(), notWave.end());
    EXPECT_FALSE(PlaySoundW(wide.c_str(), nullptr, SND_FILENAME | SND_ASYNC));
    EXPECT_EQ(GetLastError(), ERROR_BAD_FORMAT);

    // With a sound device the click plays on its own thread; without one (the test machines)
    // the call fails at once. Either way the caller does not wait for the sound.
    const auto start = std::chrono::steady_clock::now();
    SetLastError(0);
    const BOOL played = PlaySoundW(L"CLICK_WAV", nullptr, SND_RESOURCE | SND_ASYNC);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
    // Either outcome is accepted, and the error has a meaning only when the call failed.
    if (!played)
    {
        EXPECT_EQ(GetLastError(), ERROR_NOT_READY);
    }
}
