// Command-line texts by the Windows rules, for the places where a whole command line is
// one string (registry values, open commands): splitting into an argument vector as
// CommandLineToArgvW does, and quoting arguments so that splitting gives them back.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace snap
{
// The first argument (the program) ends at a blank outside quotes, and quotes in it only
// group; in the others, 2n backslashes before a quote give n backslashes and the quote
// groups, 2n+1 give n backslashes and a literal quote, "" inside quotes is a literal
// quote, and other backslashes are literal.
std::vector<std::wstring> SplitCommandLine(std::wstring_view commandLine);
// The argument as one token of a command line: unchanged when it needs no quotes.
std::wstring QuoteCommandLineArgument(std::wstring_view argument);
std::wstring JoinCommandLine(const std::vector<std::wstring>& arguments);
} // namespace snap
