/*
 * Splits a command line into arguments and builds one from arguments. The splitter reads the
 * program name with simple rules first, then the other arguments in a loop that tracks whether it
 * is inside quotes. The quoting function writes the backslash and quote forms that this loop
 * undoes, so a change to one side needs the matching change to the other.
 */
#include "platform/win32/headless/CommandLineText.h"

namespace snap
{
namespace
{
bool IsBlank(wchar_t c)
{
    return c == L' ' || c == L'\t';
}
} // namespace

std::vector<std::wstring> SplitCommandLine(std::wstring_view line)
{
    std::vector<std::wstring> args;
    size_t i = 0;
    const size_t n = line.size();
    while (i < n && IsBlank(line[i]))
        ++i;
    if (i >= n)
        return args;

    // The program name: quotes only group.
    std::wstring first;
    bool quoted = false;
    for (; i < n && (quoted || !IsBlank(line[i])); ++i)
    {
        if (line[i] == L'"')
            quoted = !quoted;
        else
            first += line[i];
    }
    args.push_back(first);

    for (;;)
    {
        while (i < n && IsBlank(line[i]))
            ++i;
        if (i >= n)
            break;
        std::wstring arg;
        quoted = false;
        while (i < n && (quoted || !IsBlank(line[i])))
        {
            if (line[i] == L'\\')
            {
                size_t count = 0;
                while (i < n && line[i] == L'\\')
                    ++count, ++i;
                if (i < n && line[i] == L'"')
                {
                    // Three backslashes and a quote give one backslash and a literal quote. With
                    // an even count the quote is left unread, and the next turn of the loop takes
                    // it as a grouping quote.
                    arg.append(count / 2, L'\\');
                    if (count % 2)
                    {
                        arg += L'"';
                        ++i;
                    }
                }
                else
                    arg.append(count, L'\\');
                continue;
            }
            if (line[i] == L'"')
            {
                if (quoted && i + 1 < n && line[i + 1] == L'"')
                {
                    // The text stays quoted after the pair, so "a""b" gives a"b as one argument.
                    arg += L'"';
                    i += 2;
                    continue;
                }
                quoted = !quoted;
                ++i;
                continue;
            }
            arg += line[i++];
        }
        // Pushed even when empty, so a bare "" counts as an argument.
        args.push_back(arg);
    }
    return args;
}

std::wstring QuoteCommandLineArgument(std::wstring_view arg)
{
    // An empty argument needs quotes too, or splitting would lose it.
    if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring_view::npos)
        return std::wstring(arg);
    std::wstring out = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : arg)
    {
        if (c == L'\\')
        {
            ++backslashes;
            continue;
        }
        if (c == L'"')
        {
            // Backslashes are held back until the next character is known: before a quote they are
            // doubled, with one more to escape it; elsewhere they stay as they are.
            out.append(backslashes * 2 + 1, L'\\');
            out += L'"';
        }
        else
        {
            out.append(backslashes, L'\\');
            out += c;
        }
        backslashes = 0;
    }
    out.append(backslashes * 2, L'\\');
    out += L'"';
    return out;
}

std::wstring JoinCommandLine(const std::vector<std::wstring>& arguments)
{
    std::wstring out;
    for (size_t i = 0; i < arguments.size(); ++i)
    {
        if (i)
            out += L' ';
        // The program name cannot carry a literal quote; quoting groups it.
        out += i == 0 && arguments[0].find_first_of(L" \t") != std::wstring::npos
                   ? L"\"" + arguments[0] + L"\""
                   : QuoteCommandLineArgument(arguments[i]);
    }
    return out;
}
} // namespace snap
