/*
 * Checks how version records are read from program files, turned into text and compared. The
 * reading tests use a fixture program with a known record, and an XML file that has none, to cover
 * both outcomes. The last test works on version strings alone and needs no file.
 */
#include "framework/VersionInfo.h"

#include "TestPaths.h"
#include "platform/win32/headless/Module.h"
#include "platform/win32/headless/Path.h"

#include <gtest/gtest.h>

namespace
{
// The fixture program's record: file version 2.1.34.0, product "Snapcrest Test",
// description Version "fixture" \ test (tests/platform/win32/CMakeLists.txt).
const std::wstring kFixture = snap::PathFromNative(SNAP_VERSION_FIXTURE);
const std::wstring kNoRecord =
    snap::PathFromNative(SNAP_TEST_FIXTURES "/framework/app-base/program/options.xml");
} // namespace

TEST(VersionInfo, ModuleVersionTexts)
{
    wchar_t buffer[64];
    EXPECT_EQ(GetModuleVersion(kFixture.c_str(), buffer, 64, true), 15);
    EXPECT_STREQ(buffer, L"2.1   Build 034");
    EXPECT_EQ(GetModuleVersion(kFixture.c_str(), buffer, 64, false), 8);
    EXPECT_STREQ(buffer, L"2.1.34.0");

    wchar_t small[5];
    // Five places hold four characters and the terminator. A result that is not smaller than the
    // buffer size therefore tells the caller that the text was cut.
    EXPECT_EQ(GetModuleVersion(kFixture.c_str(), small, 5, false), 8) << "the whole length, the text cut";
    EXPECT_STREQ(small, L"2.1.");

    wchar_t untouched[8] = L"keep";
    EXPECT_EQ(GetModuleVersion(kNoRecord.c_str(), untouched, 8, true), 0);
    // Without a record the buffer is not even emptied, so callers must look at the result before
    // they use the text.
    EXPECT_STREQ(untouched, L"keep");

    VS_FIXEDFILEINFO fixed{};
    EXPECT_TRUE(GetFileFixedVersion(kFixture.c_str(), fixed));
    // The low half packs parts three and four: 34 is 0x22 in the upper word, and 0 is in the
    // lower.
    EXPECT_EQ(fixed.dwFileVersionLS, 0x00220000u);
    EXPECT_FALSE(GetFileFixedVersion(kNoRecord.c_str(), fixed));
}

TEST(VersionInfo, DescriptionsAndProductTexts)
{
    wchar_t buffer[64];
    EXPECT_EQ(GetModuleDescription(kFixture.c_str(), buffer, 64), 24);
    EXPECT_STREQ(buffer, L"Version \"fixture\" \\ test");
    EXPECT_EQ(GetModuleDescription(kNoRecord.c_str(), buffer, 64), 0);

    EXPECT_EQ(GetProductVersionText(kFixture.c_str(), L"FileDescription"), L"Version \"fixture\" \\ test");
    // A key the record does not have falls back to the product name; a file without a record gives
    // an empty text instead.
    EXPECT_EQ(GetProductVersionText(kFixture.c_str(), L"NoSuchKey"), L"Snapcrest Test");
    EXPECT_EQ(GetProductVersionText(kNoRecord.c_str(), L"FileDescription"), L"");

    EXPECT_EQ(GetFileDescriptionText(kFixture.c_str()), L"Version \"fixture\" \\ test  (2.1.34.0)");
    EXPECT_EQ(GetProductNameVersionText(kFixture.c_str()), L"Snapcrest Test  (2.1.34.0)");
    EXPECT_EQ(GetFileDescriptionText(kNoRecord.c_str()), L"");
}

TEST(VersionInfo, ProgramVersionIsTheRunningProgramsRecord)
{
    // This test program's record says 3.4.5.6 (tests/framework/CMakeLists.txt).
    EXPECT_EQ(GetVersionText(), L"3.4   Build 005");
}

TEST(VersionInfo, VersionTextsCompare)
{
    struct Case
    {
        const wchar_t* a;
        const wchar_t* b;
        // The sign is positive when the second version is the newer one, the reverse of what a
        // usual compare function returns.
        int sign;
    } cases[] = {
        {L"4.72.3110.0", L"5.0.0.0", 1},
        {L"5.0.0.0", L"4.72.3110.0", -1},
        {L"6.1.7601.0", L"6.1.7601.0", 0},
        {L"6.1.7600.0", L"6.1.7601.0", 1},
        {L"2.0", L"2.0.0.1", 1},
        {L"", L"0.0.0.0", 0},
        // Parts beyond the signed 16-bit range would wrap in 32 bits.
        {L"40000.0.0.0", L"1.0.0.0", -1},
        {L"1.0.0.0", L"65535.65535.0.0", 1},
        {L"1.0.60000.0", L"1.0.1.0", -1},
    };
    for (const Case& c : cases)
    {
        // The difference is kept in 64 bits until its sign is taken, since narrowing it to an int
        // could change that sign.
        const LONGLONG d = CompareVersionTexts(c.a, c.b);
        EXPECT_EQ((d > 0) - (d < 0), c.sign) << c.a << L" vs " << c.b;
    }
    // Two parts are packed into one number, the first of them in the upper 16 bits: false selects
    // parts one and two, true parts three and four. Here 4 * 65536 + 72 = 262216.
    EXPECT_EQ(ParseVersionNumber(L"4.72.3110.7", false), (4ULL << 16) + 72);
    EXPECT_EQ(ParseVersionNumber(L"4.72.3110.7", true), (3110ULL << 16) + 7);
    // A part that is absent counts as 0.
    EXPECT_EQ(ParseVersionNumber(L"7", false), 7ULL << 16);
    EXPECT_EQ(ParseVersionNumber(L"1.x.3.4", true), 0ULL) << "reading stops at the x";
    EXPECT_EQ(ParseVersionNumber(nullptr, false), 0ULL);
}
