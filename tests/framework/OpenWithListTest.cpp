/*
 * Checks the per-extension program list and the chooser's program map against a private set of
 * desktop files. SetUp copies the fixture to a temporary folder and points the XDG variables and
 * PATH at it; registry keys, association queries and both lists then show what these files
 * declare. Tests that need more programs write their desktop files before they build or scan a
 * list. Further tests start the listed programs and compare the arguments they received, so a
 * command is followed from desktop file to running process.
 */
#include "framework/OpenWithList.h"
#include "TestPaths.h"
#include "framework/FolderInfo.h"
#include "framework/OpenWithCommand.h"
#include "framework/OpenWithDlg.h"
#include "framework/Registry.h"
#include "platform/win32/headless/Handle.h"
#include "platform/win32/headless/Process.h"
#include "platform/win32/headless/Shell.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
// A file that cannot be opened reads as empty text, so a program that wrote nothing shows up as a
// failed comparison.
std::string ReadAll(const fs::path& file)
{
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// XDG folders copied from the fixture: two image viewers for image/png, one hidden and one
// whose program does not exist; the fixture programs are found along PATH.
class OpenWithList : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* tmp = std::getenv("TMPDIR");
        // mkdtemp replaces the X characters in place, so the template has to be a writable string.
        std::string templ = std::string(tmp ? tmp : "/tmp") + "/openwith.XXXXXX";
        ASSERT_NE(mkdtemp(templ.data()), nullptr);
        m_root = templ;
        fs::copy(fs::path(SNAP_TEST_FIXTURES) / "framework/open-with", m_root, fs::copy_options::recursive);
        // Stands in for the system-wide XDG folders, so that desktop files installed on the host
        // cannot enter the lists.
        fs::create_directories(m_root / "empty");
        // The order has to match names in TearDown, which restores by index.
        m_saved = {Get("XDG_DATA_HOME"), Get("XDG_DATA_DIRS"), Get("XDG_CONFIG_HOME"), Get("XDG_CONFIG_DIRS"),
                   Get("PATH")};
        ::setenv("XDG_DATA_HOME", (m_root / "data").c_str(), 1);
        ::setenv("XDG_DATA_DIRS", (m_root / "empty").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (m_root / "config").c_str(), 1);
        ::setenv("XDG_CONFIG_DIRS", (m_root / "empty").c_str(), 1);
        ::setenv("PATH", ((m_root / "bin").string() + ":/usr/bin:/bin").c_str(), 1);
    }

    void TearDown() override
    {
        const char* names[] = {"XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS",
                               "PATH"};
        // The loop runs over m_saved and not over names: if SetUp stopped at mkdtemp, m_saved is
        // empty and no variable is overwritten.
        for (size_t i = 0; i < m_saved.size(); ++i)
            ::setenv(names[i], m_saved[i].c_str(), 1);
        ::unsetenv("OPEN_WITH_ARGS");
        fs::remove_all(m_root);
    }

    // An unset variable is saved as empty text and therefore restored as empty; the XDG rules
    // treat the two alike.
    static std::string Get(const char* name)
    {
        const char* v = std::getenv(name);
        return v ? v : "";
    }

    // Returns the path without quotes. Expected commands add them for "draw two", whose name holds
    // a blank, and leave them out for viewer-one.
    std::wstring Bin(const char* name) const { return (m_root / "bin" / name).wstring(); }

    fs::path m_root;
    std::vector<std::string> m_saved;
};

TEST_F(OpenWithList, ListsTheDesktopFilesOfTheType)
{
    const COpenWithList list(L".png", FALSE);
    // An ASSERT, because the checks below dereference entries by index.
    ASSERT_EQ(list.GetCount(), 2);
    // The default application first, then the added one; hidden and missing programs never.
    EXPECT_EQ(list.GetExePath(0), CString((L"\"" + Bin("draw two") + L"\" \"%1\"").c_str()));
    EXPECT_EQ(list.GetDescription(0), CString(L"Draw Two"));
    // The class name shows where an entry came from: the default application is a class of its
    // own, the added one below is found under Applications.
    EXPECT_EQ(list.GetClassName(0), CString(L"draw-two.desktop"));
    EXPECT_EQ(list.GetEntry(0)->m_exe, CString(L"draw-two.desktop")) << "a program is its desktop file";
    // The program part alone keeps its quotes and loses the arguments.
    EXPECT_EQ(list.GetExeFromEntry(0, FALSE), CString((L"\"" + Bin("draw two") + L"\"").c_str()));

    EXPECT_EQ(list.GetExePath(1), CString((Bin("viewer-one") + L" --view \"%1\"").c_str()));
    EXPECT_EQ(list.GetDescription(1), CString(L"Viewer One"));
    EXPECT_EQ(list.GetClassName(1), CString(L"Applications\\viewer-one.desktop"));
    EXPECT_TRUE(list.GetEntry(1)->m_DDEExec.IsEmpty());

    // An index outside the list, past the end or negative, gives empty text instead of failing.
    EXPECT_TRUE(list.GetExePath(2).IsEmpty());
    EXPECT_TRUE(list.GetDescription(-1).IsEmpty());
    EXPECT_EQ(list.GetExeFromEntry(2, FALSE), CString());
}

TEST_F(OpenWithList, ExtensionIsCutToThreeCharacters)
{
    // The leading dot is optional.
    EXPECT_EQ(COpenWithList(L"jpg", FALSE).GetCount(), 1);
    const COpenWithList jpeg(L"jpeg", FALSE);
    // The last three characters are kept, not the first: "jpeg" becomes "peg", which no desktop
    // file here handles, so the list is empty although "jpg" has a program.
    EXPECT_EQ(jpeg.GetExtension(), CString(L"peg"));
    EXPECT_EQ(jpeg.GetCount(), 0);
}

TEST_F(OpenWithList, SkipSelfLeavesOutTheRunningProgram)
{
    // This test program's path holds "test_framework"; an entry of that name is itself.
    fs::copy_file(m_root / "bin/viewer-one", m_root / "bin/test_framework");
    // The MimeType line alone is enough to be listed, without an entry in mimeapps.list. The
    // temporary stream closes at the end of the statement, so the file is complete before a list
    // is built.
    std::ofstream(m_root / "data/applications/self.desktop")
        << "[Desktop Entry]\nType=Application\nName=Self\nExec=test_framework %f\nMimeType=image/png;\n";
    // The two fixture programs plus this one make 3; with TRUE the entry for the test program
    // drops out and 2 remain.
    EXPECT_EQ(COpenWithList(L"png", FALSE).GetCount(), 3);
    EXPECT_EQ(COpenWithList(L"png", TRUE).GetCount(), 2);
}

// Two desktop files that start their programs through one launcher are two programs, each
// with its own command, also where the user's choice names one of them.
TEST_F(OpenWithList, ProgramsOfOneLauncherStayApart)
{
    fs::copy_file(m_root / "bin/viewer-one", m_root / "bin/launch");
    // Without this line the extension .tst would have no type. The fields are weight, type and
    // file pattern.
    std::ofstream(m_root / "data/mime/globs2", std::ios::app) << "50:image/x-test:*.tst\n";
    for (const char* app : {"a", "b"})
        std::ofstream(m_root / "data/applications" / (std::string("app-") + app + ".desktop"))
            << "[Desktop Entry]\nType=Application\nName=App " << app << "\nExec=launch run app." << app
            << " %f\nMimeType=image/x-test;\n";
    // One program is the default and the other an added association, so the two reach the list by
    // different ways and a merge by launcher would show as a count of 1.
    std::ofstream(m_root / "config/mimeapps.list", std::ios::app)
        << "\n[Default Applications]\nimage/x-test=app-a.desktop\n"
           "\n[Added Associations]\nimage/x-test=app-b.desktop;\n";
    // The %f of the desktop file turns into a quoted "%1", and the words before it stay part of
    // the command. They are all that tells the two programs apart.
    const std::wstring a = Bin("launch") + L" run app.a \"%1\"";
    const std::wstring b = Bin("launch") + L" run app.b \"%1\"";

    const COpenWithList list(L"tst", FALSE);
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetClassName(0), CString(L"app-a.desktop"));
    EXPECT_EQ(list.GetExePath(0), CString(a.c_str()));
    EXPECT_EQ(list.GetDescription(0), CString(L"App a"));
    EXPECT_EQ(list.GetClassName(1), CString(L"Applications\\app-b.desktop"));
    EXPECT_EQ(list.GetExePath(1), CString(b.c_str()));
    EXPECT_EQ(list.GetDescription(1), CString(L"App b"));

    // Each program has its own application key, and the user's choice names it.
    EXPECT_EQ(GetClassCommand(L"Applications\\app-a.desktop"), CString(a.c_str()));
    EXPECT_EQ(GetClassCommand(L"Applications\\app-b.desktop"), CString(b.c_str()));
    CRegistry reg;
    reg.m_hRoot = HKEY_CURRENT_USER;
    ASSERT_TRUE(
        reg.Open(L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\.tst\\OpenWithList"));
    CString chosen;
    // The value name "a" is a position letter and not App a: it names app-b.desktop, the added
    // association.
    EXPECT_TRUE(reg.GetStringValue(L"a", chosen));
    EXPECT_EQ(chosen, CString(L"app-b.desktop"));
}

// The user's own choices appear under the Explorer file-extension key, read-only.
TEST_F(OpenWithList, UserChoicesUnderFileExts)
{
    CRegistry reg;
    reg.m_hRoot = HKEY_CURRENT_USER;
    ASSERT_TRUE(
        reg.Open(L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\.png\\OpenWithList"));
    CString value;
    // MRUList holds the order as letters, and each letter is the name of a value that holds a
    // program. "a" therefore means one program, stored in value "a".
    EXPECT_TRUE(reg.GetStringValue(L"MRUList", value));
    EXPECT_EQ(value, CString(L"a"));
    EXPECT_TRUE(reg.GetStringValue(L"a", value));
    EXPECT_EQ(value, CString(L"viewer-one.desktop"));
    EXPECT_FALSE(reg.SetStringValue(L"b", L"other"));
    // The default application appears here and the added one under OpenWithList. The desktop file
    // is the name of the value, so it is read with EnumValue.
    ASSERT_TRUE(
        reg.Open(L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\.png\\OpenWithProgids"));
    CString name;
    DWORD type = 0;
    EXPECT_TRUE(reg.EnumValue(0, name, type));
    EXPECT_EQ(name, CString(L"draw-two.desktop"));
    // Index 1 has to fail, which proves that the default application is the only value.
    EXPECT_FALSE(reg.EnumValue(1, name, type));
    // The user has chosen nothing for .jpg, so the key is absent, although a program for jpg can
    // still be listed.
    EXPECT_FALSE(reg.Open(L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\.jpg"));
}

TEST_F(OpenWithList, AssocQueryStringReadsTheClassesRoot)
{
    // The association can be an extension or a class name. The command form carries quotes and the
    // placeholder, the executable form is the bare path even where it holds a blank.
    const struct
    {
        ASSOCSTR str;
        const wchar_t* assoc;
        std::wstring expected;
    } cases[] = {
        {ASSOCSTR_COMMAND, L".png", L"\"" + Bin("draw two") + L"\" \"%1\""},
        {ASSOCSTR_EXECUTABLE, L".png", Bin("draw two")},
        {ASSOCSTR_FRIENDLYAPPNAME, L".png", L"Draw Two"},
        {ASSOCSTR_EXECUTABLE, L"viewer-one.desktop", Bin("viewer-one")},
    };
    for (const auto& c : cases)
    {
        wchar_t text[MAX_PATH] = {};
        DWORD length = MAX_PATH;
        EXPECT_EQ(AssocQueryStringW(0, c.str, c.assoc, nullptr, text, &length), S_OK) << c.assoc;
        EXPECT_EQ(std::wstring(text), c.expected);
        // The length counts the closing null: "Draw Two" has 8 characters and reports 9.
        EXPECT_EQ(length, c.expected.size() + 1);
        // Two characters are too few for every case. The call then fails with E_POINTER but still
        // stores the size needed, so a caller can allocate and ask again.
        DWORD small = 2;
        EXPECT_EQ(AssocQueryStringW(0, c.str, c.assoc, nullptr, text, &small), E_POINTER);
        EXPECT_EQ(small, c.expected.size() + 1);
    }
    DWORD length = MAX_PATH;
    wchar_t text[MAX_PATH] = {};
    EXPECT_EQ(AssocQueryStringW(0, ASSOCSTR_COMMAND, L".xyz", nullptr, text, &length),
              HRESULT_FROM_WIN32(ERROR_NO_ASSOCIATION));
    // .png has a command for opening, so it is the verb "print" that makes this query fail.
    EXPECT_EQ(AssocQueryStringW(0, ASSOCSTR_COMMAND, L".png", L"print", text, &length),
              HRESULT_FROM_WIN32(ERROR_NO_ASSOCIATION));
}

TEST_F(OpenWithList, ClassCommandAndFriendlyName)
{
    EXPECT_EQ(GetClassCommand(L"draw-two.desktop"),
              CString((L"\"" + Bin("draw two") + L"\" \"%1\"").c_str()));
    EXPECT_EQ(FindFriendlyName(L"viewer-one.desktop"), CString(L"Viewer One"));
    EXPECT_TRUE(GetClassCommand(L"none.desktop").IsEmpty());
    EXPECT_TRUE(FindFriendlyName(L"none.desktop").IsEmpty());
    // Desktop files carry no DDE data: an open verb without it, and a missing class.
    CString command = L"x", service = L"x", topic = L"x";
    // False here means that there is no DDE data, not that the class is missing: draw-two.desktop
    // has a command, as checked above. The variables start as "x" to show that they are emptied
    // even when the result is false.
    EXPECT_FALSE(COpenWithList::ReadShellCommand(L"draw-two.desktop", command, service, topic));
    EXPECT_FALSE(COpenWithList::ReadShellCommand(L"none.desktop", command, service, topic));
    EXPECT_TRUE(command.IsEmpty() && service.IsEmpty() && topic.IsEmpty());
}

TEST_F(OpenWithList, TraceFileIsPrivateAndNotFollowed)
{
    const fs::path trace = snap::OpenWithTracePath(L"png").str();
    EXPECT_EQ(trace.filename(), "pnglog.txt");
    // Slashes are dropped, so an extension cannot lead to another folder: "../x/.png" becomes
    // "..x.png" and then "..x.pnglog.txt". An extension of dots alone adds nothing to the name.
    EXPECT_EQ(fs::path(snap::OpenWithTracePath(L"../x/.png").str()).filename(), "..x.pnglog.txt");
    EXPECT_EQ(fs::path(snap::OpenWithTracePath(L"..").str()).filename(), "log.txt");
    // parent_path has no closing slash while GetTempFolder returns one, so it is added for the
    // comparison.
    EXPECT_EQ(trace.parent_path().wstring() + L"/", GetTempFolder(false).str());

    // A link planted where the trace goes is replaced, its target left alone.
    const fs::path victim = m_root / "victim.txt";
    std::ofstream(victim) << "keep";
    // create_symlink fails if the name exists, and an earlier run may have left a trace there.
    fs::remove(trace);
    fs::create_symlink(victim, trace);
    {
        // Building the list writes the trace. The block ends the list's life before the file is
        // read.
        const COpenWithList list(L"png", FALSE);
    }
    EXPECT_EQ(ReadAll(victim), "keep");
    EXPECT_FALSE(fs::is_symlink(trace));
    const std::string text = ReadAll(trace);
    // The trace records candidates that were rejected as well as those that were taken, so each
    // kind of line is looked for.
    EXPECT_NE(text.find("Found: HKCR\\.png\n"), std::string::npos) << text;
    EXPECT_NE(text.find("  Skip: !success\n"), std::string::npos) << text;
    EXPECT_NE(text.find("  m_desc:\t\t\t\tDraw Two\n"), std::string::npos) << text;
    // The trace lies beside m_root in the temporary folder, so TearDown would not remove it.
    fs::remove(trace);
}

// The built command line hands the file to the class's program as one unchanged argument.
TEST_F(OpenWithList, StartedProgramGetsTheFileAsOneArgument)
{
    // The fixture programs write their arguments to the file named by OPEN_WITH_ARGS, one in
    // brackets per line.
    const fs::path out = m_root / "argv.txt";
    ::setenv("OPEN_WITH_ARGS", out.c_str(), 1);
    const std::wstring file = L"/tmp/my pics/a \"b\" $(touch x) `y` 'c'.png";
    const struct
    {
        const wchar_t* className;
        std::string argv;
    } cases[] = {
        {L"draw-two.desktop", "[/tmp/my pics/a \"b\" $(touch x) `y` 'c'.png]\n"},
        {L"viewer-one.desktop", "[--view]\n[/tmp/my pics/a \"b\" $(touch x) `y` 'c'.png]\n"},
    };
    for (const auto& c : cases)
    {
        // Removed so that output of the previous case cannot pass for this one.
        fs::remove(out);
        CString program, parameters;
        EXPECT_TRUE(BuildCommandLine(c.className, file.c_str(), program, parameters));
        SHELLEXECUTEINFOW info{};
        info.cbSize = sizeof(info);
        // Asks for the process handle in hProcess, which the wait below needs; the caller then has
        // to close it.
        info.fMask = SEE_MASK_NOCLOSEPROCESS;
        // The structure only borrows these pointers, so program and parameters have to live until
        // the call returns.
        info.lpFile = program;
        info.lpParameters = parameters;
        const std::wstring command = program.str() + L" " + parameters.str();
        ASSERT_TRUE(ShellExecuteExW(&info)) << command;
        // The argument file is complete only once the program has ended, so the test waits up to
        // 10 seconds before reading it.
        EXPECT_EQ(WaitForSingleObject(info.hProcess, 10000), WAIT_OBJECT_0);
        CloseHandle(info.hProcess);
        EXPECT_EQ(ReadAll(out), c.argv) << command;
    }
    // A document is not a program: it is opened through its class command.
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof(info);
    // Held in a named variable because lpFile points into it during the call.
    const std::wstring document = (m_root / "config/mimeapps.list").wstring();
    info.lpFile = document.c_str();
    EXPECT_FALSE(ShellExecuteExW(&info));
    EXPECT_EQ(GetLastError(), ERROR_NO_ASSOCIATION);
}
} // namespace

// The chooser's programs over the same folders: one row per desktop file, also for two
// started through one launcher; each command once although a desktop file is met as its
// application key and as a class; ordered by desktop id; "paints~1.exe" never. It lists what
// the classes root holds, a program file that is missing too; hidden desktop files are not
// there.
TEST_F(OpenWithList, ChooserMapsOneGroupPerProgram)
{
    // The program file for "paints~1.exe" is really there, so its absence from the map comes from
    // its name and not from a missing file.
    for (const char* program : {"launch", "paints~1.exe"})
        fs::copy_file(m_root / "bin/viewer-one", m_root / "bin" / program);
    // Written b before a, so that the sorted order checked below cannot come from the order of
    // creation. No MimeType is given: the chooser offers programs whatever type they declare.
    for (const char* app : {"b", "a"})
        std::ofstream(m_root / "data/applications" / (std::string("app-") + app + ".desktop"))
            << "[Desktop Entry]\nType=Application\nName=App " << app << "\nExec=launch run app." << app
            << " %f\n";
    std::ofstream(m_root / "data/applications/paint.desktop")
        << "[Desktop Entry]\nType=Application\nName=Paint\nExec=paints~1.exe %f\n";

    OpenWithDlg chooser(L"picture.png");
    // The scan is a separate step, and the map is read only after it.
    chooser.ScanPrograms();
    std::vector<std::wstring> programs;
    // The map goes from a program's identity to the entries found for it. Two entries would mean
    // that the application key and the class were counted as separate commands.
    for (const auto& [program, entries] : chooser.GetProgramMap())
    {
        programs.push_back(program);
        EXPECT_EQ(entries.size(), 1u) << "one command once: " << CString(program.c_str()).str();
    }
    EXPECT_EQ(programs, (std::vector<std::wstring>{L"app-a.desktop", L"app-b.desktop", L"draw-two.desktop",
                                                   L"missing-four.desktop", L"viewer-one.desktop"}));
    const struct
    {
        // A row counts through the map in key order, so position 0 is app-a.desktop, the first
        // name in programs.
        int position;
        const wchar_t* name;
        std::wstring command;
    } rows[] = {
        {0, L"App a", Bin("launch") + L" run app.a \"%1\""},
        {1, L"App b", Bin("launch") + L" run app.b \"%1\""},
        {2, L"Draw Two", L"\"" + Bin("draw two") + L"\" \"%1\""},
        {3, L"Missing Four", L"/nonexistent/missing-four \"%1\""},
        {4, L"Viewer One", Bin("viewer-one") + L" --view \"%1\""},
    };
    for (const auto& row : rows)
    {
        ProgramEntry entry;
        ASSERT_TRUE(chooser.GetEntry(row.position, entry)) << row.position;
        EXPECT_EQ(entry.m_displayName.str(), row.name);
        EXPECT_EQ(entry.m_command.str(), row.command);
        // The program's own key comes first in the scan, so it is the entry returned.
        EXPECT_EQ(entry.m_key.str(), L"Applications\\" + programs[static_cast<size_t>(row.position)]);
    }
    ProgramEntry none;
    // Five rows make 0 to 4 valid, so 5 is the first position past the end.
    EXPECT_FALSE(chooser.GetEntry(5, none));
    EXPECT_FALSE(chooser.GetEntry(-1, none));
    EXPECT_FALSE(chooser.GetSelectedEntry(none)) << "nothing chosen before OK";

    // A scan starts afresh.
    fs::remove(m_root / "data/applications/app-b.desktop");
    // One desktop file fewer gives 4 programs. If the map were only added to, app-b.desktop would
    // stay and the size would be 5.
    chooser.ScanPrograms();
    EXPECT_EQ(chooser.GetProgramMap().size(), 4u);
}

// The identity of a key's program, as both lists use it.
TEST_F(OpenWithList, ProgramIdentityOfKeys)
{
    // A key that names a desktop file decides the identity, with or without the Applications
    // prefix, and the command is not used. For other keys it is the file name of the command's
    // program, without folder, quotes or arguments.
    const struct
    {
        const wchar_t* key;
        const wchar_t* command;
        const wchar_t* identity;
    } cases[] = {
        {L"Applications\\viewer-one.desktop", L"viewer-one %1", L"viewer-one.desktop"},
        {L"viewer-one.desktop", L"viewer-one %1", L"viewer-one.desktop"},
        {L"unknown.class", L"\"C:\\Program Files\\Tool\\tool.exe\" \"%1\"", L"tool.exe"},
        {L"", L"/usr/bin/tool %1", L"tool"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetProgramIdentity(c.key, c.command), CString(c.identity)) << c.key;
}
