/*
 * Checks the machine-information queries against state each test sets up: registry files in a
 * temporary folder and environment variables. The fixture builds on OptionsFolders, points the
 * user and machine hives below m_root and resets the registry layer around each test. The tests
 * then write keys or change variables and call the same query again, so an answer has to follow
 * its source within one process. Where the host decides the result, as with memory or the
 * recognition library, the test uses a low bound or probes the host itself.
 */
#include "tests/framework/OptionsFolders.h"

#include "framework/MachineInfo.h"
#include "framework/ProgramInfo.h"
#include "framework/Registry.h"

#include "platform/win32/headless/WinReg.h"

#include <dlfcn.h>

namespace fs = std::filesystem;

namespace
{
class MachineInfoTest : public OptionsFolders
{
protected:
    void SetUp() override
    {
        // The base creates m_root, so it has to run before the hive paths are built from it.
        OptionsFolders::SetUp();
        setenv("SNAPCREST_USER_REGISTRY", (m_root / "user.reg").c_str(), 1);
        setenv("SNAPCREST_MACHINE_REGISTRY", (m_root / "machine/machine.reg").c_str(), 1);
        // The reset follows both variables so that the next registry access uses these files and
        // not state kept from an earlier test.
        snap::ResetRegistryForTesting();
    }
    void TearDown() override
    {
        // LC_ALL goes to C.UTF-8, not to its earlier value; MeasurementSettings sets no locale at
        // its start and expects this one.
        setenv("LC_ALL", "C.UTF-8", 1);
        unsetenv("TESSDATA_PREFIX");
        snap::ResetRegistryForTesting();
        OptionsFolders::TearDown();
    }
    // Writes one value under the user's International key. A failed ASSERT only leaves this
    // helper, so the calling test is marked failed but goes on.
    static void International(LPCWSTR name, LPCWSTR value)
    {
        CRegistry reg;
        reg.m_hRoot = HKEY_CURRENT_USER;
        ASSERT_TRUE(reg.CreateKey(L"Control Panel\\International"));
        ASSERT_TRUE(reg.SetStringValue(name, value));
    }
};
} // namespace

TEST_F(MachineInfoTest, LocaleTexts)
{
    // The short form is not the ISO language code: fr_CA gives "fr", but ja_JP gives "jp" where
    // ISO has "ja".
    setenv("LC_ALL", "fr_CA.UTF-8", 1);
    EXPECT_EQ(GetLocaleText(false), L"French (Canada)");
    EXPECT_EQ(GetLocaleText(true), L"fr");
    setenv("LC_ALL", "ja_JP.UTF-8", 1);
    EXPECT_EQ(GetLocaleText(true), L"jp") << "from the Windows abbreviation JPN";
}

TEST_F(MachineInfoTest, MeasurementSettings)
{
    // C.UTF-8 measures in metric units with a "." separator.
    EXPECT_TRUE(IsMetricSystem());
    EXPECT_EQ(GetDecimalSeparator(), L".");
    EXPECT_EQ(GetMeasurementUnitName({}), L"_millimeters");

    International(L"iMeasure", L"1");
    International(L"sDecimal", L",");
    EXPECT_FALSE(IsMetricSystem()) << "the user's own setting wins";
    EXPECT_EQ(GetDecimalSeparator(), L",");
    EXPECT_EQ(GetMeasurementUnitName({}), L"_inches");
    // Only the leading digit counts, so text after the 0 still means metric.
    International(L"iMeasure", L"0 metric");
    EXPECT_TRUE(IsMetricSystem());

    // A locale that is not installed cannot tell: not metric, and ".".
    CRegistry reg;
    // The key has to go first, or the values written above would still win over the locale and
    // hide the fallback.
    reg.m_hRoot = HKEY_CURRENT_USER;
    ASSERT_TRUE(reg.DeleteKey(L"Control Panel\\International", true));
    setenv("LC_ALL", "xx_NOWHERE.UTF-8", 1);
    EXPECT_FALSE(IsMetricSystem());
    EXPECT_EQ(GetDecimalSeparator(), L".");
}

TEST_F(MachineInfoTest, MemoryIsReported)
{
    // 64 << 20 is 64 MiB, a floor low enough for any host that can run the tests.
    EXPECT_GT(GetMemoryStatus(), static_cast<SIZE_T>(64) << 20);
}

TEST_F(MachineInfoTest, WindowsProgramsAreNotInstalled)
{
    EXPECT_EQ(GetMdacVersion(), L"");
    EXPECT_EQ(GetWordVersion(), 0);
    EXPECT_EQ(GetWordServerVersion(), L"");
    EXPECT_EQ(GetAcrobatInfo(), L"");
    EXPECT_EQ(GetInternetExplorerInfo(), L"");

    // An old reader registered in the machine hive still names its version.
    fs::create_directories(m_root / "machine");
    // The queries above ran without the machine folder, so the registry is reset to start again
    // with the folder in place.
    snap::ResetRegistryForTesting();
    CRegistry reg;
    reg.m_hRoot = HKEY_LOCAL_MACHINE;
    // Both key shapes are present, the version as a subkey and as part of the key name; 5.0 has to
    // be the answer.
    ASSERT_TRUE(reg.CreateKey(L"Software\\Adobe\\Acrobat Reader\\5.0\\InstallPath"));
    ASSERT_TRUE(reg.CreateKey(L"Software\\Adobe\\Acrobat Reader 3.0"));
    EXPECT_EQ(GetAcrobatInfo(), L"5.0");
}

// The classes root here names no Windows component, so the lookup is shown under another root.
TEST_F(MachineInfoTest, MdacVersionIsTheDefaultValueOfItsVersionKey)
{
    const wchar_t* const classKey = L"CLSID\\{54AF9350-1923-11D3-9CA4-00C04F72C514}";
    CRegistry reg;
    reg.m_hRoot = HKEY_CURRENT_USER;
    ASSERT_TRUE(reg.CreateKey(classKey));
    ASSERT_TRUE(reg.SetStringValue(L"Version", L"not this one"));
    EXPECT_EQ(GetMdacVersion(HKEY_CURRENT_USER), L"");
    // CreateKey leaves reg on the new key, so the next SetStringValue writes below Version and not
    // beside the decoy value.
    ASSERT_TRUE(reg.CreateKey((CString(classKey) + L"\\Version").GetString()));
    ASSERT_TRUE(reg.SetStringValue(L"", L"2.81.1117.0"));
    EXPECT_EQ(GetMdacVersion(HKEY_CURRENT_USER), L"2.81.1117.0");
}

TEST_F(MachineInfoTest, TextRecognitionNeedsItsEnglishData)
{
    setenv("TESSDATA_PREFIX", (m_root / "tessdata").c_str(), 1);
    EXPECT_FALSE(IsModiInstalled()) << "no data folder";
    Write(m_root / "tessdata/deu.traineddata", "x");
    EXPECT_FALSE(IsModiInstalled()) << "no English data";
    Write(m_root / "tessdata/eng.traineddata", "x");
    // With the data present the answer is whether the library itself loads.
    void* lib = dlopen("libtesseract.so.5", RTLD_LAZY);
    const bool library = lib != nullptr;
    if (lib)
        dlclose(lib);
    EXPECT_EQ(IsModiInstalled() != FALSE, library);
}
