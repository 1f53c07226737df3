/*
 * Checks how a command line is split into switches with their values, and which switches also set
 * a flag or reach the standard handling. A test hands its argument list to Parse, which runs
 * ParseCommandLineArguments on a fresh info object, and then reads the result through FindSwitch,
 * GetSwitches and the flag members. The lists begin with the first real argument, without a
 * program name in front.
 */
#include "framework/SNCommandLineInfo.h"

#include <gtest/gtest.h>

namespace
{
using Values = std::vector<CString>;

CSNCommandLineInfo Parse(std::vector<std::wstring> args)
{
    CSNCommandLineInfo info;
    ParseCommandLineArguments(args, info);
    return info;
}
} // namespace

TEST(SNCommandLineInfo, FilesThenLogPath)
{
    const auto info = Parse({L"-i", L"/home/u/a.png", L"/home/u/b.png", L"-log", L"/tmp/x_log.txt"});
    // An assertion that stops the test, because the next line dereferences the pointer and
    // FindSwitch answers null for a switch that was not given.
    ASSERT_NE(info.FindSwitch(L"i"), nullptr);
    EXPECT_EQ(*info.FindSwitch(L"i"), (Values{L"/home/u/a.png", L"/home/u/b.png"}));
    EXPECT_EQ(*info.FindSwitch(L"LOG"), (Values{L"/tmp/x_log.txt"}));
    EXPECT_EQ(info.m_nLog, 1);
    EXPECT_EQ(info.FindSwitch(L"unknown"), nullptr);
    // Plain arguments never reach the standard handling.
    EXPECT_TRUE(info.m_strFileName.IsEmpty());
}

TEST(SNCommandLineInfo, ArgumentsBeforeAnySwitchAreUnknown)
{
    const auto info = Parse({L"a.png", L"b.png", L"-i", L"c.png"});
    ASSERT_NE(info.FindSwitch(L"unknown"), nullptr);
    EXPECT_EQ(*info.FindSwitch(L"unknown"), (Values{L"a.png", L"b.png"}));
    EXPECT_EQ(info.GetSwitches().front().first, L"unknown");
}

TEST(SNCommandLineInfo, SwitchCaseAndRepetitionShareOneEntry)
{
    // The first -I opens an entry with a.png and -log takes p. The second -i goes back to the
    // first entry and adds b.png, while the repeated a.png is dropped. The last -i has no values
    // and adds nothing, so two entries remain.
    const auto info = Parse({L"-I", L"a.png", L"-log", L"p", L"-i", L"b.png", L"a.png", L"-i"});
    ASSERT_EQ(info.GetSwitches().size(), 2u);
    EXPECT_EQ(info.GetSwitches()[0].first, L"I"); // the first spelling names it
    EXPECT_EQ(*info.FindSwitch(L"i"), (Values{L"a.png", L"b.png"}));
    // The current switch keeps the spelling of the last argument, although the entry it belongs to
    // is still named I.
    EXPECT_EQ(info.GetCurrentSwitch(), L"i");
}

TEST(SNCommandLineInfo, FrameworkSwitchesSetTheirFlags)
{
    struct Case
    {
        const wchar_t* arg;
        // A pointer to member lets one loop check a different flag for each row.
        int CSNCommandLineInfo::*flag;
    } cases[] = {
        {L"/INFO", &CSNCommandLineInfo::m_nSupport},
        {L"-info", &CSNCommandLineInfo::m_nSupport},
        {L"/Config", &CSNCommandLineInfo::m_nResetLanguage},
        {L"-help", &CSNCommandLineInfo::m_nHelp},
        {L"-h", &CSNCommandLineInfo::m_nHelp},
        {L"/?", &CSNCommandLineInfo::m_nHelp},
        {L"-Log", &CSNCommandLineInfo::m_nLog},
        {L"-verbose", &CSNCommandLineInfo::m_nVerbose},
    };
    for (const Case& c : cases)
    {
        const auto info = Parse({c.arg});
        EXPECT_EQ(info.*c.flag, 1) << c.arg;
        ASSERT_EQ(info.GetSwitches().size(), 1u);
        EXPECT_TRUE(info.GetSwitches()[0].second.empty());
    }
    const auto none = Parse({L"-i", L"x"});
    EXPECT_EQ(none.m_nSupport + none.m_nResetLanguage + none.m_nHelp + none.m_nLog + none.m_nVerbose, 0);
}

TEST(SNCommandLineInfo, OtherSwitchesGoToTheStandardHandling)
{
    const auto info = Parse({L"-Embedding", L"-p"});
    EXPECT_TRUE(info.m_bRunEmbedded);
    EXPECT_EQ(info.m_nShellCommand, CCommandLineInfo::FilePrint);
    // ...but framework switches stop after setting their flag.
    const auto log = Parse({L"-log"});
    // FileNew is what a fresh CCommandLineInfo starts with, so this value shows that nothing
    // changed the command.
    EXPECT_EQ(log.m_nShellCommand, CCommandLineInfo::FileNew);
}
