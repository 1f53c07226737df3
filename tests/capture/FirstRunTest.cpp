// The first-run handling of the application object: the "NeedConfig" flag of the product key
// and the first-run copy, which opens the help and never writes into the program folder.
#include "capture/CaptureToolApp.h"

#include "tests/framework/OptionsFolders.h"

#include "framework/Registry.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace
{
constexpr const wchar_t* kProductKey = L"Software\\VarnelDocuments\\Snapcrest";

class FirstRun : public OptionsFolders
{
protected:
    void SetUp() override
    {
        OptionsFolders::SetUp();
        // The layer reads the hive's place once per process: one file for every test here,
        // its product key emptied by each.
        static const std::string hive = std::string(std::getenv("HOME")) + "/first-run-user.reg";
        setenv("SNAPCREST_USER_REGISTRY", hive.c_str(), 1);
        CRegistry reg;
        reg.m_hRoot = HKEY_CURRENT_USER;
        reg.DeleteKey(kProductKey, true);

        // The help opener of the desktop, as a script that notes what it was asked to open.
        m_opened = m_root / "opened.txt";
        Write(m_root / "bin/xdg-open", "#!/bin/sh\necho \"$1\" >> '" + m_opened.string() + "'\n");
        std::filesystem::permissions(m_root / "bin/xdg-open", std::filesystem::perms::owner_all);
        m_path = std::getenv("PATH");
        setenv("PATH", ((m_root / "bin").string() + ":" + m_path).c_str(), 1);
        Write(m_program / "docs/en/index.htm", "<html></html>\n");
    }

    void TearDown() override
    {
        setenv("PATH", m_path.c_str(), 1);
        OptionsFolders::TearDown();
    }

    static void SetFlag(DWORD type, const std::vector<BYTE>& data)
    {
        CRegistry reg;
        reg.m_hRoot = HKEY_CURRENT_USER;
        ASSERT_TRUE(reg.CreateKey(kProductKey));
        ASSERT_TRUE(reg.SetValueRaw(L"NeedConfig", type, data.data(), static_cast<DWORD>(data.size())));
    }

    // The flag's type and bytes afterwards; REG_NONE when it is missing.
    static std::pair<DWORD, std::vector<BYTE>> Flag()
    {
        CRegistry reg;
        reg.m_hRoot = HKEY_CURRENT_USER;
        BYTE data[16] = {};
        DWORD type = REG_NONE, size = sizeof data;
        if (!reg.Open(kProductKey) || !reg.QueryValue(L"NeedConfig", type, data, size))
            return {REG_NONE, {}};
        return {type, std::vector<BYTE>(data, data + size)};
    }

    // What the opener was asked to open, once it has run (or after two seconds).
    std::string Opened(size_t lines)
    {
        for (int i = 0; i < 100; ++i)
        {
            const std::string text = Read(m_opened);
            if (static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) >= lines)
                return text;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return Read(m_opened);
    }

    CCaptureToolApp m_app{CaptureWindowFactory{}};
    std::filesystem::path m_opened;
    std::string m_path;
};
} // namespace

TEST_F(FirstRun, FlagIsReadAsADwordAndClearedOnlyWhenAsked)
{
    const std::vector<BYTE> one{1, 0, 0, 0}, seven{7, 0, 0, 0}, zero{0, 0, 0, 0};
    // "1" as UTF-16LE with its terminator: four bytes that are not a REG_DWORD.
    const std::vector<BYTE> textOne{'1', 0, 0, 0};
    struct Case
    {
        const char* name;
        DWORD type; // REG_NONE: no value
        std::vector<BYTE> data;
        bool reset;
        bool result;
        std::vector<BYTE> after;
    } cases[] = {
        {"missing", REG_NONE, {}, true, false, {}},
        {"zero", REG_DWORD, zero, true, false, zero},
        {"one, read only", REG_DWORD, one, false, true, one},
        {"one, reset", REG_DWORD, one, true, true, zero},
        {"seven, reset", REG_DWORD, seven, true, true, zero},
        {"text of four bytes", REG_SZ, textOne, true, false, textOne},
        {"binary of four bytes", REG_BINARY, one, true, false, one},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CRegistry reg;
        reg.m_hRoot = HKEY_CURRENT_USER;
        reg.DeleteKey(kProductKey, true);
        if (c.type != REG_NONE)
            SetFlag(c.type, c.data);
        EXPECT_EQ(m_app.ReadAndResetFirstRunFlag(c.reset), c.result);
        const auto [type, after] = Flag();
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(after, c.after);
    }
}

TEST_F(FirstRun, MissingProductKeyIsNoFirstRunAndIsNotMade)
{
    EXPECT_FALSE(m_app.ReadAndResetFirstRunFlag(true));
    CRegistry reg;
    reg.m_hRoot = HKEY_CURRENT_USER;
    EXPECT_FALSE(reg.Open(kProductKey));
}

TEST_F(FirstRun, CopyOpensTheHelpAndLeavesTheProgramFolderAlone)
{
    Write(ProgramFile(), "<ToolOptions shipped=\"1\"/>\n");
    Write(DataFile(), "<ToolOptions user=\"1\"/>\n");
    SetTime(ProgramFile(), 1'000'000'000);
    const uint64_t shippedTime = Time(ProgramFile());

    EXPECT_TRUE(m_app.ApplyFirstRunCopy());

    EXPECT_EQ(Opened(1), (m_program / "docs/en/index.htm").string() + "\n");
    EXPECT_EQ(Read(ProgramFile()), "<ToolOptions shipped=\"1\"/>\n");
    EXPECT_EQ(Time(ProgramFile()), shippedTime);
    EXPECT_EQ(Read(DataFile()), "<ToolOptions user=\"1\"/>\n");
}
