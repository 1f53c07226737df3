/*
 * Checks how an "open with" command line is taken apart and how a file name is put into it. Tables
 * cover the expansion of variables, the split into program and arguments, and the quoting of
 * paths. The later tests insert a file name full of blanks, quotes and shell characters, first
 * splitting the result again and then starting a real script with it. Each test that needs OW_ROOT
 * sets it itself, so the tests do not depend on their order.
 */
#include "framework/OpenWithCommand.h"
#include "platform/win32/headless/CommandLineText.h"
#include "platform/win32/headless/Handle.h"
#include "platform/win32/headless/Process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <thread>

namespace
{
// An input and its expected text; the quote table uses it as well as the expansion table.
struct EnvCase
{
    const wchar_t* in;
    const wchar_t* out;
};

TEST(OpenWithCommand, ExpandEnvironmentVariablesIsOnePass)
{
    ::setenv("OW_ROOT", "/opt/tools", 1);
    ::setenv("OW_SELF", "a%OW_SELF%b", 1);
    ::setenv("OW_NEXT", "%OW_ROOT%", 1);
    ::unsetenv("OW_UNSET");
    // A name that is not set keeps both percent signs and the scan goes on after the second one.
    // In "100% %OW_ROOT%" the first pair encloses a blank, which uses up the sign that would have
    // opened OW_ROOT, so the text stays as it is.
    const EnvCase cases[] = {
        {L"%OW_ROOT%/bin/edit \"%1\"", L"/opt/tools/bin/edit \"%1\""},
        {L"x %OW_SELF% y", L"x a%OW_SELF%b y"}, // a value naming itself ends
        {L"%OW_NEXT%", L"%OW_ROOT%"},           // a value is not expanded again
        {L"%OW_UNSET%%OW_ROOT%", L"%OW_UNSET%/opt/tools"},
        {L"100% %OW_ROOT%", L"100% %OW_ROOT%"}, // "% " … "%" names nothing set
        {L"%1 %OW_ROOT%", L"%1 %OW_ROOT%"},
        {L"50%", L"50%"},
        {L"%%", L"%%"},
        {L"", L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExpandEnvironmentVariables(c.in), CString(c.out)) << c.in;
}

struct CommandCase
{
    const wchar_t* command;
    // Offset just past the program in the expanded command, closing quote included, or -1 for an
    // empty command or an unclosed quote. "%OW_ROOT%/edit" expands to "/opt/tools/edit" and so
    // ends at 15.
    int end;
    // Quotes stay only around a path with a blank: "/usr/bin/edit" loses them although its end,
    // 15, counts them.
    const wchar_t* path;
    const wchar_t* name;
    // Keeps the blank or tab before the first argument. Where no program end is found, this is the
    // whole command.
    const wchar_t* args;
};

TEST(OpenWithCommand, CommandPartsTable)
{
    ::setenv("OW_ROOT", "/opt/tools", 1);
    const CommandCase cases[] = {
        {L"\"C:\\Program Files\\Paint\\paint.exe\" \"%1\"", 34, L"\"C:\\Program Files\\Paint\\paint.exe\"",
         L"paint.exe", L" \"%1\""},
        {L"C:\\Windows\\notepad.exe %1", 22, L"C:\\Windows\\notepad.exe", L"notepad.exe", L" %1"},
        {L"C:\\Tools\\VIEW.EXE /open %1", 17, L"C:\\Tools\\VIEW.EXE", L"VIEW.EXE", L" /open %1"},
        {L"/usr/bin/gimp \"%1\"", 13, L"/usr/bin/gimp", L"gimp", L" \"%1\""},
        {L"/usr/bin/viewer", 15, L"/usr/bin/viewer", L"viewer", L""},
        // A ".exe" inside the path is part of it.
        {L"/home/u/tools.exe.d/edit \"%1\"", 24, L"/home/u/tools.exe.d/edit", L"edit", L" \"%1\""},
        {L"/opt/run.exe/bin/view\t%1", 21, L"/opt/run.exe/bin/view", L"view", L"\t%1"},
        {L"\"/opt/My Apps/draw\"", 19, L"\"/opt/My Apps/draw\"", L"draw", L""},
        {L"\"unterminated %1", -1, L"unterminated", L"unterminated", L"\"unterminated %1"},
        {L"\"/usr/bin/edit\" %1", 15, L"/usr/bin/edit", L"edit", L" %1"},
        {L"%OW_ROOT%/edit \"%1\"", 15, L"/opt/tools/edit", L"edit", L" \"%1\""},
        {L"rundll32.exe shimgvw.dll,ImageView_Fullscreen %1", 12, L"rundll32.exe", L"rundll32.exe",
         L" shimgvw.dll,ImageView_Fullscreen %1"},
        {L"", -1, L"", L"", L""},
    };
    for (const auto& c : cases)
    {
        // FindProgramEnd works on text that is already expanded, while the three functions below
        // take the raw command and expand it themselves.
        EXPECT_EQ(FindProgramEnd(ExpandEnvironmentVariables(c.command)), c.end) << c.command;
        EXPECT_EQ(GetExePathFromCommand(c.command), CString(c.path)) << c.command;
        EXPECT_EQ(GetExeNameFromCommand(c.command), CString(c.name)) << c.command;
        EXPECT_EQ(GetArgsFromCommand(c.command), CString(c.args)) << c.command;
    }
}

TEST(OpenWithCommand, NormalizeQuotesTable)
{
    // Outer blanks and quotes are taken off first, then quotes are put back only if the path holds
    // a blank. A path that is already in normal form therefore comes out the same.
    const EnvCase cases[] = {
        {L"  /usr/bin/edit  ", L"/usr/bin/edit"},
        {L"\"/usr/bin/edit\"", L"/usr/bin/edit"},
        {L"/opt/My Apps/draw", L"\"/opt/My Apps/draw\""},
        {L" \"/opt/My Apps/draw\" ", L"\"/opt/My Apps/draw\""},
        {L"\"\"", L""},
        {L"", L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NormalizeQuotes(c.in), CString(c.out)) << c.in;
}

TEST(OpenWithCommand, FriendlyNameOfRundllIsTheLibrary)
{
    // For rundll32 the name is the text between the program and the comma. Without a comma the
    // result is empty, not the path of rundll32, and the program is recognised in any letter case.
    EXPECT_EQ(FindFriendlyNameByPath(L"rundll32.exe C:\\Windows\\shimgvw.dll,ImageView_Fullscreen %1"),
              CString(L"C:\\Windows\\shimgvw.dll"));
    EXPECT_EQ(FindFriendlyNameByPath(L"RunDll32.exe nocomma.dll"), CString());
    EXPECT_EQ(FindFriendlyNameByPath(L"\"/usr/bin/edit\" \"%1\""), CString(L"/usr/bin/edit"));
}

TEST(OpenWithCommand, FileStaysOneArgument)
{
    const CString file = L"/tmp/My \"odd\" $(touch pwned) `x` name\\\\.png";
    // The placeholder occurs quoted, bare, joined to an option, twice and not at all. A bare %1
    // has to give one argument too, so the quoting cannot depend on the quotes in the command.
    const struct
    {
        const wchar_t* args;
        std::vector<std::wstring> argv;
    } cases[] = {
        {L" \"%1\"", {file.str()}},
        {L" %1", {file.str()}},
        {L" --open=%1 -n", {L"--open=" + file.str(), L"-n"}},
        {L" \"%1\" \"%1\"", {file.str(), file.str()}},
        {L" -x", {L"-x"}},
    };
    for (const auto& c : cases)
    {
        const CString joined = ReplaceFileInArguments(c.args, file);
        // The splitter takes the first word as the program, so a dummy is put in front and dropped
        // again before the comparison.
        std::vector<std::wstring> split = snap::SplitCommandLine(L"prog " + joined.str());
        split.erase(split.begin());
        EXPECT_EQ(split, c.argv) << c.args << " -> " << joined.str();
    }
}

// The program started with the built command line gets the file as one unchanged argument.
TEST(OpenWithCommand, StartedProgramGetsTheFileUnchanged)
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "owcmd";
    std::filesystem::create_directories(dir);
    // The blank in the script's name makes the program part need quoting as well.
    const auto script = dir / "print args";
    const auto out = dir / "argv.txt";
    {
        std::ofstream s(script);
        // The script prints each argument in brackets on its own line. It writes to a side file
        // and renames it, so the loop below never reads a half-written result.
        s << "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > '" << out.string()
          << ".part' && mv '" << out.string() << ".part' '" << out.string() << "'\n";
    }
    ::chmod(script.c_str(), 0755);
    const std::wstring file = L"/tmp/a b \"c\" $(touch /tmp/owned) 'd'.png";
    const CString params = ReplaceFileInArguments(L" \"%1\"", file.c_str());
    // Not const, because CreateProcessW takes the command line as a writable buffer. The program
    // name is passed as null, so the first word of this text selects the program.
    std::wstring command = snap::QuoteCommandLineArgument(script.wstring()) + L" " + params.str();
    STARTUPINFOW si{sizeof(si), 0, 0};
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(
        CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    std::string text;
    // The process handle is already closed, so the output file itself is polled: 1000 rounds of 10
    // ms, about 10 seconds. If it never appears, text stays empty and the comparison fails.
    for (int i = 0; i < 1000 && text.find('\n') == std::string::npos; ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream in(out);
        std::stringstream read;
        read << in.rdbuf();
        text = read.str();
    }
    EXPECT_EQ(text, "[/tmp/a b \"c\" $(touch /tmp/owned) 'd'.png]\n");
    std::filesystem::remove_all(dir);
}
} // namespace
