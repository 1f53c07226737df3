/*
 * Checks the life of the single application object and what it knows about the program. AfxGetApp
 * follows the object: null before it exists, its address while it lives and null again after its
 * scope ends. No other CWinApp may therefore be alive when the test starts.
 */
#include "platform/mfc/WinApp.h"

#include "platform/win32/headless/Module.h"
#include "platform/win32/headless/Path.h"

#include <gtest/gtest.h>

namespace
{
class RecordingInfo : public CCommandLineInfo
{
public:
    using CCommandLineInfo::ParseParam;
    // Only records and does not call the base class, so the test runner's own arguments are not
    // acted on.
    void ParseParam(const wchar_t* param, BOOL isFlag, BOOL) override { seen.emplace_back(param, isFlag); }
    std::vector<std::pair<std::wstring, BOOL>> seen;
};
} // namespace

TEST(WinApp, OneApplicationObjectWithTheProgramsNameAndArguments)
{
    EXPECT_EQ(AfxGetApp(), nullptr);
    {
        CWinApp app;
        EXPECT_EQ(AfxGetApp(), &app);
        EXPECT_EQ(std::wstring(app.m_pszAppName), snap::PathFileName(snap::GetExecutablePath()));
        EXPECT_EQ(AfxGetInstanceHandle(), GetModuleHandleW(nullptr));
        EXPECT_EQ(app.m_pMainWnd, nullptr);
        EXPECT_TRUE(app.InitInstance());
        EXPECT_EQ(app.ExitInstance(), 0);

        // The arguments after the program's own name, as the kernel holds them.
        RecordingInfo info;
        app.ParseCommandLine(info);
        std::vector<std::wstring> args = snap::GetProcessArguments();
        ASSERT_FALSE(args.empty());
        EXPECT_EQ(info.seen.size(), args.size() - 1);
    }
    EXPECT_EQ(AfxGetApp(), nullptr);
    // Possible only because the first object is gone; a name given here replaces the executable's.
    CWinApp named(L"Snapcrest");
    EXPECT_STREQ(named.m_pszAppName, L"Snapcrest");
}
