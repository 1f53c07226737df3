/*
 * Checks how a command line is split into arguments by the Windows quoting rules, and that joining
 * arguments and splitting the result gives the same list back. Whole lists are compared, so a lost
 * empty argument fails too.
 */
#include "platform/win32/headless/CommandLineText.h"

#include <gtest/gtest.h>

using namespace snap;
using Args = std::vector<std::wstring>;

TEST(CommandLineText, SplitsByTheWindowsRules)
{
    struct Case
    {
        const wchar_t* line;
        Args args;
    } cases[] = {
        {L"", {}},
        {L"   ", {}},
        {L"prog", {L"prog"}},
        {L"\"C:\\Program Files\\x.exe\" a b", {L"C:\\Program Files\\x.exe", L"a", L"b"}},
        // The program name takes backslashes literally, even before a quote.
        {L"pro\\\"g\" x", {L"pro\\g", L"x"}},
        {L"p \"a b\" c", {L"p", L"a b", L"c"}},
        {L"p a\\\\\\\"b", {L"p", L"a\\\"b"}},   // 3 backslashes + quote: one backslash, literal quote
        {L"p a\\\\\"b c\"", {L"p", L"a\\b c"}}, // 2 backslashes + quote: one backslash, quote groups
        {L"p a\\b\\\\c", {L"p", L"a\\b\\\\c"}}, // backslashes without a quote are literal
        {L"p \"say \"\"hi\"\"\"", {L"p", L"say \"hi\""}},
        {L"p \"\" x", {L"p", L"", L"x"}},
        {L"p\t\ta", {L"p", L"a"}},
    };
    // In the "say" case each doubled quote inside the quoted group yields one literal quote, and
    // the last single one closes the group.
    for (const Case& c : cases)
        EXPECT_EQ(SplitCommandLine(c.line), c.args) << c.line;
}

TEST(CommandLineText, QuotingRoundTrips)
{
    const Args tricky[] = {
        {L"/usr/bin/snapcrest"},
        {L"/opt/My Apps/snap", L"-i", L"/home/u/a b.png", L"q\"uote", L"ends\\", L"mid\\\"x", L"",
         L"$(rm -rf ~)"},
    };
    for (const Args& args : tricky)
        EXPECT_EQ(SplitCommandLine(JoinCommandLine(args)), args);
    EXPECT_EQ(QuoteCommandLineArgument(L"plain"), L"plain");
    // The trailing backslash is doubled; a single one would escape the closing quote and the
    // argument would run on.
    EXPECT_EQ(QuoteCommandLineArgument(L"a b\\"), L"\"a b\\\\\"");
}
