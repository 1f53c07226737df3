/*
 * Checks how program arguments are told apart as switches or file names and what the standard
 * handling makes of them. The splitting is tested first on single arguments, then through
 * ParseCommandLineArguments, which calls ParseParam once for each argument with its text stripped
 * of the switch sign. A recording subclass notes these calls, while the last test reads the fields
 * that the plain class fills in.
 */
#include "platform/mfc/CommandLineInfo.h"

#include <gtest/gtest.h>
#include <vector>

namespace
{
struct Seen
{
    std::wstring text;
    bool flag;
    bool last;
};

class RecordingInfo : public CCommandLineInfo
{
public:
    using CCommandLineInfo::ParseParam;
    // Notes the call before the base class handles it, so the record holds exactly what the parser
    // passed.
    void ParseParam(const wchar_t* param, BOOL isFlag, BOOL isLast) override
    {
        seen.push_back({param, isFlag != 0, isLast != 0});
        CCommandLineInfo::ParseParam(param, isFlag, isLast);
    }
    std::vector<Seen> seen;
};
} // namespace

TEST(CommandLineInfo, SwitchRecognitionKeepsAbsolutePaths)
{
    struct Case
    {
        const wchar_t* argument;
        // For an argument that is no switch, the text must come back whole, leading slash
        // included.
        bool isSwitch;
        const wchar_t* text;
    } cases[] = {
        {L"-i", true, L"i"},       {L"/Info", true, L"Info"},
        {L"/?", true, L"?"},       {L"/home/u/a.png", false, L"/home/u/a.png"}, // further "/": a path
        {L"/tmp", false, L"/tmp"},                                              // exists: a path
        {L"-/x", true, L"/x"},     {L"plain.png", false, L"plain.png"},
        {L"-", true, L""},         {L"", false, L""},
    };
    for (const Case& c : cases)
    {
        std::wstring text;
        EXPECT_EQ(IsCommandLineSwitch(c.argument, text), c.isSwitch) << c.argument;
        EXPECT_EQ(text, c.text) << c.argument;
    }
}

TEST(CommandLineInfo, ArgumentsReachParseParamInOrderWithTheLastFlag)
{
    RecordingInfo info;
    // The first entry is the program's name and is skipped, so five entries give four calls.
    const char* argv[] = {"snapcrest", "-i", "/home/u/a b.png", "/log", "p"};
    ParseCommandLineArguments(5, argv, info);
    ASSERT_EQ(info.seen.size(), 4u);
    EXPECT_EQ(info.seen[0].text, L"i");
    EXPECT_TRUE(info.seen[0].flag);
    EXPECT_EQ(info.seen[1].text, L"/home/u/a b.png");
    EXPECT_FALSE(info.seen[1].flag);
    EXPECT_EQ(info.seen[2].text, L"log");
    EXPECT_TRUE(info.seen[2].flag);
    // Only "p", the final argument, carries the last flag; "/log" before it must not.
    EXPECT_TRUE(info.seen[3].last);
    EXPECT_FALSE(info.seen[2].last);
}

TEST(CommandLineInfo, StandardSwitchHandling)
{
    CCommandLineInfo print;
    // This overload takes a list without the program's name. After -pt the four plain arguments
    // fill file, printer, driver and port in that order, so swapping two of them would change the
    // result.
    ParseCommandLineArguments({L"-pt", L"doc.txt", L"printer", L"driver", L"port"}, print);
    EXPECT_EQ(print.m_nShellCommand, CCommandLineInfo::FilePrintTo);
    EXPECT_EQ(print.m_strFileName, L"doc.txt");
    EXPECT_EQ(print.m_strPrinterName, L"printer");
    EXPECT_EQ(print.m_strDriverName, L"driver");
    EXPECT_EQ(print.m_strPortName, L"port");

    CCommandLineInfo open;
    ParseCommandLineArguments({L"file.png"}, open);
    EXPECT_EQ(open.m_nShellCommand, CCommandLineInfo::FileOpen);

    CCommandLineInfo embedded;
    ParseCommandLineArguments({L"/Embedding"}, embedded);
    EXPECT_TRUE(embedded.m_bRunEmbedded);
    // Running embedded also turns the splash screen off.
    EXPECT_FALSE(embedded.m_bShowSplash);
}
