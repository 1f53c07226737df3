// The host and the library as the file managers use them: processes, a copy of the library
// with a stub "snapcrest" beside it that records what it was given, and test registry roots.
#include "TestPaths.h"
#include "platform/win32/headless/TextConv.h"
#include "platform/win32/headless/Version.h"
#include "platform/win32/headless/WinReg.h"
#include "shellext/HearthletIds.h"
#include "tests/support/ShellCommand.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
using snap::test::ReadFile;

// Runs the built host as a separate process and judges it by its exit status, its output, the
// registry it leaves behind and the arguments that reach a stub program. SetUp points the registry
// and data folders into a new temporary folder through environment variables, which the child
// processes inherit. A test therefore has to register before query or invoke can find the library.
// Commands go through Host or Run to the shell; Record then waits for the stub's file, and Dump
// reads the machine registry back in this process. The last two tests register nothing and look at
// the built desktop entries and the library's version record.
const std::string kBuiltFolder = SNAP_SHELLEXT_FOLDER;

// Inside single quotes the shell takes everything literally except the quote itself, which is
// written by closing, adding an escaped quote and opening again: it's becomes 'it'\''s'. An empty
// text gives '' and remains an argument.
std::string ShellQuote(const std::string& text)
{
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

struct Result
{
    // The exit code, or -1 if the shell did not end normally.
    int status;
    std::string out;
    std::string err;
};

class ShellExtHost : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char templ[] = "/tmp/snaphost.XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        m_dir = templ;
        m_lib = m_dir + "/lib";
        // "lib" takes the copied library, host and stub, "machine" and "user" the two registry
        // files, "data" the installed scripts and "pics" the images to select.
        for (const char* folder : {"/lib", "/machine", "/user", "/data", "/pics"})
            mkdir((m_dir + folder).c_str(), 0700);
        // Both must lie in the same folder: the tests expect the registration to name the library
        // in m_lib and the program to be started from there.
        for (const char* file : {"hearthlet.so", "snapcrest-shellext"})
            ASSERT_EQ(std::system(
                          ("cp " + ShellQuote(kBuiltFolder + "/" + file) + " " + ShellQuote(m_lib)).c_str()),
                      0);
        setenv("SNAPCREST_MACHINE_REGISTRY", (m_dir + "/machine/machine.reg").c_str(), 1);
        setenv("SNAPCREST_USER_REGISTRY", (m_dir + "/user/user.reg").c_str(), 1);
        setenv("XDG_DATA_HOME", (m_dir + "/data").c_str(), 1);
        setenv("LC_ALL", "C", 1);
        // The host has to do its work without a display.
        unsetenv("DISPLAY");
        // Comes after the variables name the new files, and again in TearDown before those files
        // go, so that one test's registry does not reach into the next.
        snap::ResetRegistryForTesting();
    }
    void TearDown() override
    {
        snap::ResetRegistryForTesting();
        std::system(("rm -rf " + ShellQuote(m_dir)).c_str());
    }

    // The stub program beside the library: the working folder, then each argument, a line each.
    void WriteStub()
    {
        // The script writes to record.tmp and renames it as its last step. The rename happens
        // within one folder and in one step, so Record cannot meet a half-written file. The place
        // is taken from $0, because the working folder is one of the things being recorded.
        const std::string stub = m_lib + "/snapcrest";
        std::ofstream(stub) << "#!/bin/sh\n"
                               "out=\"$(dirname \"$0\")/record\"\n"
                               "pwd > \"$out.tmp\"\n"
                               "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$out.tmp\"; done\n"
                               "mv \"$out.tmp\" \"$out\"\n";
        // A file made by ofstream has no execute permission, and the program could not be started
        // without it.
        chmod(stub.c_str(), 0755);
    }
    // What the stub recorded: the working folder first.
    std::vector<std::string> Record()
    {
        const std::string path = m_lib + "/record";
        // The stub is a process of its own and may finish after the host has returned. The wait is
        // at most 250 times 20 ms, five seconds.
        for (int i = 0; i < 250 && access(path.c_str(), F_OK) != 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::vector<std::string> lines;
        std::istringstream in(ReadFile(path));
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        // A test may invoke several times; a record left here would be taken at once for the
        // answer to the next call.
        unlink(path.c_str());
        return lines;
    }

    // The cd happens in the child shell, so the test's own working folder stays as it is. A host
    // without a slash in its name is looked up in PATH, as for desktop-file-validate.
    Result Run(const std::string& host, const std::vector<std::string>& args, const std::string& cwd = "/")
    {
        std::string command = "cd " + ShellQuote(cwd) + " && " + ShellQuote(host);
        for (const auto& a : args)
            command += " " + ShellQuote(a);
        // Each call overwrites the same two files, so their contents are read into the Result
        // before returning.
        command += " >" + ShellQuote(m_dir + "/out") + " 2>" + ShellQuote(m_dir + "/err");
        const int status = std::system(command.c_str());
        // std::system returns a wait status; the exit code can be taken from it only after
        // WIFEXITED.
        return Result{WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(m_dir + "/out"),
                      ReadFile(m_dir + "/err")};
    }
    // Runs the copied host. The working folder is "/" unless given, so relative file names need
    // the second argument.
    Result Host(const std::vector<std::string>& args, const std::string& cwd = "/")
    {
        return Run(m_lib + "/snapcrest-shellext", args, cwd);
    }

    // Every key and value of the machine's classes, a line each, sorted.
    std::set<std::string> Dump()
    {
        // The registry was written by other processes, so this one must drop what it has loaded
        // before reading.
        snap::ResetRegistryForTesting();
        std::set<std::string> lines;
        Walk(L"Software\\Classes", L"", lines);
        return lines;
    }
    // path is the full registry path and shown the part below Software\Classes that goes into the
    // lines. For the root shown is empty, and the root gets no line of its own. A key that cannot
    // be opened adds nothing.
    void Walk(const std::wstring& path, const std::wstring& shown, std::set<std::string>& lines)
    {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
            return;
        if (!shown.empty())
            lines.insert(snap::Utf8FromWide(shown));
        // The names are collected first and visited after the key is closed, so the recursion
        // holds one open key at a time.
        std::vector<std::wstring> children;
        for (DWORD i = 0;; ++i)
        {
            wchar_t name[256];
            // Goes in as the room in the buffer and comes back as the length of the name, so it is
            // set again for each call.
            DWORD length = 256;
            if (RegEnumKeyExW(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
                break;
            children.emplace_back(name, length);
        }
        for (DWORD i = 0;; ++i)
        {
            wchar_t name[256];
            DWORD length = 256, type = 0;
            BYTE data[2048];
            DWORD size = sizeof data;
            if (RegEnumValueW(key, i, name, &length, nullptr, &type, data, &size) != ERROR_SUCCESS)
                break;
            // The data is UTF-16 in bytes, whereas wchar_t is wider on this platform, so it has to
            // be converted and cannot be cast.
            std::wstring text = snap::WideFromUtf16LeBytes(data, size);
            // A stored string may carry its terminating null, which would make equal texts compare
            // as different.
            text.resize(std::wcslen(text.c_str()));
            // The unnamed default value has length 0 and is shown as "@", giving lines such as
            // "Hearth.ConverterExt @=Snapcrest". Another type than REG_SZ gets a mark, so it
            // cannot match an expected line.
            lines.insert(snap::Utf8FromWide(shown + L" " + (length ? std::wstring(name, length) : L"@") +
                                            L"=" + text + (type == REG_SZ ? L"" : L" (not REG_SZ)")));
        }
        RegCloseKey(key);
        for (const auto& child : children)
            Walk(path + L"\\" + child, shown.empty() ? child : shown + L"\\" + child, lines);
    }

    std::string m_dir, m_lib;
};

// Parent keys that are not the extension's own. Registering creates them where needed, and
// unregistering must leave them, since other programs may have entries there.
const std::set<std::string> kAlwaysThere{
    "*",      "*\\ShellEx",      "*\\ShellEx\\ContextMenuHandlers",     "AppID", "CLSID",
    "Folder", "Folder\\ShellEx", "Folder\\ShellEx\\ContextMenuHandlers"};

TEST_F(ShellExtHost, RegisterWritesExactlyTheKeysAndUnregisterLeavesTheRoots)
{
    ASSERT_EQ(Host({"register"}).status, 0);
    const std::string cls = "CLSID\\{86C19E50-DF33-4541-AC9D-C06CE29A6611}";
    const std::string clsid = "{86C19E50-DF33-4541-AC9D-C06CE29A6611}";
    const std::string appid = "{F1C3776E-41BC-474a-A85A-B169A9DAC61F}";
    // Keys and values have separate lines, so a key without its value is noticed. Programmable is
    // expected without any value and has just the key line.
    std::set<std::string> expected = kAlwaysThere;
    expected.insert({
        "*\\ShellEx\\ContextMenuHandlers\\Snapcrest",
        "*\\ShellEx\\ContextMenuHandlers\\Snapcrest @=" + clsid,
        "Folder\\ShellEx\\ContextMenuHandlers\\Snapcrest",
        "Folder\\ShellEx\\ContextMenuHandlers\\Snapcrest @=" + clsid,
        "AppID\\" + appid,
        "AppID\\" + appid + " @=Hearthlet",
        "AppID\\Hearthlet.DLL",
        "AppID\\Hearthlet.DLL AppID=" + appid,
        "Hearth.ConverterExt.1",
        "Hearth.ConverterExt.1 @=Snapcrest",
        "Hearth.ConverterExt.1\\CLSID",
        "Hearth.ConverterExt.1\\CLSID @=" + clsid,
        "Hearth.ConverterExt",
        "Hearth.ConverterExt @=Snapcrest",
        "Hearth.ConverterExt\\CLSID",
        "Hearth.ConverterExt\\CLSID @=" + clsid,
        "Hearth.ConverterExt\\CurVer",
        "Hearth.ConverterExt\\CurVer @=Hearth.ConverterExt.1",
        cls,
        cls + " @=Snapcrest",
        cls + " AppID=" + appid,
        cls + "\\ProgID",
        cls + "\\ProgID @=Hearth.ConverterExt.1",
        cls + "\\VersionIndependentProgID",
        cls + "\\VersionIndependentProgID @=Hearth.ConverterExt",
        cls + "\\Programmable",
        cls + "\\InprocServer32",
        cls + "\\InprocServer32 @=" + m_lib + "/hearthlet.so",
        cls + "\\InprocServer32 ThreadingModel=apartment",
        cls + "\\TypeLib",
        cls + "\\TypeLib @={09FC2136-4129-46E3-9061-4940ECD142F7}",
    });
    // Comparing whole sets makes an additional key fail as surely as a missing one.
    EXPECT_EQ(Dump(), expected);
    // Registering again gives the same.
    ASSERT_EQ(Host({"register"}).status, 0);
    EXPECT_EQ(Dump(), expected);

    ASSERT_EQ(Host({"unregister"}).status, 0);
    EXPECT_EQ(Dump(), kAlwaysThere);
    // The image exists, so the refusal of the query comes from the missing registration.
    std::ofstream(m_dir + "/pics/a.png") << "x";
    const Result query = Host({"query", m_dir + "/pics/a.png"});
    EXPECT_EQ(query.status, 1);
    EXPECT_EQ(query.out, "");
}

TEST_F(ShellExtHost, AHiveThatCannotBeWrittenFailsBoth)
{
    // Has to succeed first: it creates the registry file and gives the state that the failed
    // attempts must preserve.
    ASSERT_EQ(Host({"register"}).status, 0);
    const std::set<std::string> registered = Dump();
    // The hive stays readable, but its lock is a symbolic link, which the registry never
    // follows: every change is refused, even to root.
    unlink((m_dir + "/machine/machine.reg.lock").c_str());
    // The target does not exist and does not need to; it matters only that the lock's name is a
    // link.
    ASSERT_EQ(symlink((m_dir + "/elsewhere").c_str(), (m_dir + "/machine/machine.reg.lock").c_str()), 0);
    const Result reg = Host({"register"});
    EXPECT_EQ(reg.status, 1);
    EXPECT_NE(reg.err.find("Registering the shell extension failed"), std::string::npos) << reg.err;
    const Result unreg = Host({"unregister"});
    EXPECT_EQ(unreg.status, 1);
    EXPECT_NE(unreg.err.find("Unregistering the shell extension failed"), std::string::npos) << unreg.err;
    // Neither failed attempt may leave part of its changes behind.
    EXPECT_EQ(Dump(), registered);

    // A folder where the hive file should be cannot be read or written.
    std::system(("rm -rf " + ShellQuote(m_dir + "/machine") + " && mkdir -p " +
                 ShellQuote(m_dir + "/machine/machine.reg"))
                    .c_str());
    EXPECT_EQ(Host({"register"}).status, 1);
}

TEST_F(ShellExtHost, QueryOffersTheCommandOnlyForImagesAndFolders)
{
    ASSERT_EQ(Host({"register"}).status, 0);
    for (const char* name : {"A.PNG", "b.gif", "c.txt"})
        std::ofstream(m_dir + "/pics/" + name) << "x";
    // The names are relative, so the host has to complete them with the folder it runs in.
    const Result files = Host({"query", "A.PNG", "b.gif"}, m_dir + "/pics");
    EXPECT_EQ(files.status, 0);
    // The two texts do not stand for the two files: the single folder in the last check gives a
    // pair as well.
    EXPECT_EQ(files.out, "Save to Snapcrest\tSave to Snapcrest\n");
    EXPECT_EQ(Host({"query", m_dir + "/pics"}).status, 0);
    // One text file among the images withdraws the command for the whole selection: nothing is
    // printed, and the status is 1.
    const Result mixed = Host({"query", m_dir + "/pics/A.PNG", m_dir + "/pics/c.txt"});
    EXPECT_EQ(mixed.status, 1);
    EXPECT_EQ(mixed.out, "");
    // Reaches the host through the inherited environment; SetUp puts C back for the next test of
    // this fixture.
    setenv("LC_ALL", "ru_RU.UTF-8", 1);
    EXPECT_EQ(Host({"query", m_dir + "/pics"}).out, "Сохранить в Snapcrest\tСохранить в Snapcrest\n");
}

TEST_F(ShellExtHost, InvokeHandsFilesAndFoldersToTheProgram)
{
    ASSERT_EQ(Host({"register"}).status, 0);
    WriteStub();
    const std::string pics = m_dir + "/pics";
    std::ofstream(pics + "/A.PNG") << "x";
    std::ofstream(pics + "/b.gif") << "x";

    // Relative names are taken against the host's working folder.
    ASSERT_EQ(Host({"invoke", "A.PNG", "b.gif"}, pics).status, 0);
    // The first line is the working folder the program was started in, here the common folder of
    // the files; their names follow "-i" relative to it.
    EXPECT_EQ(Record(), (std::vector<std::string>{pics, "-i", "A.PNG", "b.gif"}));

    // This host runs in "/", so the working folder in the record comes from the selection. The
    // patterns must arrive as they are: a shell on the way would have turned *.gif into b.gif,
    // which lies in that folder.
    ASSERT_EQ(Host({"invoke", pics}).status, 0);
    EXPECT_EQ(Record(), (std::vector<std::string>{pics, "-i", "*.bmp", "*.gif", "*.jpg", "*.jpe", "*.jpeg",
                                                  "*.png", "*.tif", "*.tiff"}));
}

TEST_F(ShellExtHost, AwkwardNamesArriveUnchanged)
{
    ASSERT_EQ(Host({"register"}).status, 0);
    WriteStub();
    const std::string pics = m_dir + "/pics";
    // Each name strains the quoting in its own way: a space, quotes, a backslash inside or before
    // the extension, a leading dash and letters outside ASCII. The argument text built by the
    // library has to come apart into exactly these names again.
    const std::vector<std::string> names{"two words.png", "say \"log\".png", "back\\slash.jpg",
                                         "end\\.png",     "-log.png",        "Снимок экрана.png"};
    std::vector<std::string> args{"invoke"};
    for (const auto& name : names)
    {
        std::ofstream(pics + "/" + name) << "x";
        args.push_back(pics + "/" + name);
    }
    ASSERT_EQ(Host(args).status, 0);
    std::vector<std::string> expected{pics, "-i"};
    // The leading dash is the one case that changes: -log.png arrives as ./-log.png, the same
    // file, but no longer like an option.
    for (const auto& name : names)
        expected.push_back(name[0] == '-' ? "./" + name : name);
    EXPECT_EQ(Record(), expected);

    // A folder named like a variable is a name.
    const std::string odd = m_dir + "/%HOME%";
    // If the name were expanded as a variable, the working folder in the record would be another
    // one.
    mkdir(odd.c_str(), 0700);
    std::ofstream(odd + "/a.png") << "x";
    ASSERT_EQ(Host({"invoke", odd + "/a.png"}).status, 0);
    EXPECT_EQ(Record(), (std::vector<std::string>{odd, "-i", "a.png"}));
}

TEST_F(ShellExtHost, FailuresAreSaid)
{
    // The registration stays valid throughout, so each failure below has its own cause and
    // message.
    ASSERT_EQ(Host({"register"}).status, 0);
    std::ofstream(m_dir + "/pics/a.png") << "x";
    std::ofstream(m_dir + "/pics/b.txt") << "x";
    // No program beside the library.
    const Result missing = Host({"invoke", m_dir + "/pics/a.png"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("Snapcrest could not be started"), std::string::npos) << missing.err;
    // The program is still missing here, but the message is about the selection: it is refused
    // before any start is tried.
    const Result refused = Host({"invoke", m_dir + "/pics/b.txt"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("cannot take this selection"), std::string::npos) << refused.err;
    // Status 2 sets a wrong command line apart from a command that was understood and failed with
    // 1.
    const Result usage = Host({"invoke"});
    EXPECT_EQ(usage.status, 2);
    EXPECT_NE(usage.err.find("Usage"), std::string::npos);
    // A registered library that is gone.
    unlink((m_lib + "/hearthlet.so").c_str());
    // The registry still names the deleted library, so the lookup succeeds and only the loading
    // fails.
    const Result gone = Host({"invoke", m_dir + "/pics/a.png"});
    EXPECT_EQ(gone.status, 1);
    EXPECT_NE(gone.err.find("cannot be loaded"), std::string::npos) << gone.err;
}

TEST_F(ShellExtHost, NautilusScriptReachesTheHostAndIntegrateRepeats)
{
    // The built host and its script; the library it finds is the registered copy.
    ASSERT_EQ(Host({"register"}).status, 0);
    // The stub lies beside the registered copy and not beside the built host, so a record there
    // shows which library did the work.
    WriteStub();
    const std::string builtHost = kBuiltFolder + "/snapcrest-shellext";
    const std::string script = m_dir + "/data/nautilus/scripts/Save to Snapcrest";
    // The second run finds the script already in place and must succeed all the same.
    for (int i = 0; i < 2; ++i)
        ASSERT_EQ(Run(builtHost, {"integrate"}).status, 0);
    // The word struct is needed, because the function stat hides the type of the same name.
    struct stat st
    {
    };
    ASSERT_EQ(stat(script.c_str(), &st), 0);
    // The script is run directly as a program, so its owner needs the execute permission.
    EXPECT_TRUE(st.st_mode & S_IXUSR);

    // Nautilus runs a script in the folder it shows with the selected names as arguments.
    const std::string pics = m_dir + "/pics";
    std::ofstream(pics + "/a.png") << "x";
    // The list holds full paths, each ended by a line break. It is removed after the run, so that
    // later child processes do not inherit it.
    setenv("NAUTILUS_SCRIPT_SELECTED_FILE_PATHS", (pics + "/a.png\n").c_str(), 1);
    EXPECT_EQ(Run(script, {"a.png"}, pics).status, 0);
    unsetenv("NAUTILUS_SCRIPT_SELECTED_FILE_PATHS");
    EXPECT_EQ(Record(), (std::vector<std::string>{pics, "-i", "a.png"}));

    // A Russian interface gets the script under its Russian name, and only that one.
    setenv("LC_ALL", "ru_RU.UTF-8", 1);
    ASSERT_EQ(Run(builtHost, {"integrate"}).status, 0);
    // The English script made above must be gone, or the menu would offer the command twice.
    EXPECT_NE(access(script.c_str(), F_OK), 0);
    EXPECT_EQ(access((m_dir + "/data/nautilus/scripts/Сохранить в Snapcrest").c_str(), X_OK), 0);
    // The second removal finds nothing to remove and still has to end with 0.
    for (int i = 0; i < 2; ++i)
        ASSERT_EQ(Run(builtHost, {"integrate", "--remove"}).status, 0);
    EXPECT_NE(access((m_dir + "/data/nautilus/scripts/Сохранить в Snapcrest").c_str(), F_OK), 0);
}

TEST_F(ShellExtHost, DesktopEntriesValidateAndCarryTheTranslation)
{
    // The built entry and the installed one have to meet the same conditions.
    for (const std::string& file : {kBuiltFolder + "/snapcrest-save.desktop",
                                    std::string(SNAP_INSTALLED_ENTRIES) + "/snapcrest-save.desktop"})
    {
        const Result result = Run("desktop-file-validate", {file});
        EXPECT_EQ(result.status, 0) << result.out << result.err;
        // The status alone is not enough: the tool can print hints and still end with 0, so any
        // output counts as a failure.
        EXPECT_EQ(result.out + result.err, "") << file;
        const std::string text = ReadFile(file);
        // The line breaks on both sides pin the whole line, so that a longer key ending in Name or
        // a longer text cannot match.
        EXPECT_NE(text.find("\nName=Save to Snapcrest\n"), std::string::npos);
        EXPECT_NE(text.find("\nName[ru]=Сохранить в Snapcrest\n"), std::string::npos);
        EXPECT_NE(text.find("\nNoDisplay=true\n"), std::string::npos);
        // Only the end of the line is compared, since the path in front of the host may differ
        // between the built and the installed entry.
        EXPECT_NE(text.find("snapcrest-shellext invoke %F\n"), std::string::npos);
        EXPECT_NE(text.find("inode/directory;"), std::string::npos);
    }
    for (const char* file : {"/snapcrest-save.nemo_action", "/snapcrest-save-dolphin.desktop"})
    {
        const std::string text = ReadFile(kBuiltFolder + file);
        EXPECT_NE(text.find("Name[ru]=Сохранить в Snapcrest\n"), std::string::npos) << file;
        // In these two files the full path of the built host is required.
        EXPECT_NE(text.find("Exec=" + kBuiltFolder + "/snapcrest-shellext invoke %F\n"), std::string::npos)
            << file;
    }
}
} // namespace

// The library's version record: what file managers and the installer show of it.
TEST(HearthletVersion, TheLibraryCarriesItsVersionRecord)
{
    const std::wstring library = snap::WideFromUtf8(kBuiltFolder + "/hearthlet.so");
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeW(library.c_str(), &handle);
    ASSERT_GT(size, 0u);
    // VerQueryValueW returns pointers into this block instead of copies, so it must live as long
    // as value and fixed are used.
    std::vector<uint8_t> block(size);
    ASSERT_TRUE(GetFileVersionInfoW(library.c_str(), 0, size, block.data()));
    const auto text = [&](const wchar_t* name)
    {
        LPVOID value = nullptr;
        UINT length = 0;
        const std::wstring path = std::wstring(L"\\StringFileInfo\\040904b0\\") + name;
        return VerQueryValueW(block.data(), path.c_str(), &value, &length)
                   ? std::wstring(static_cast<const wchar_t*>(value))
                   : std::wstring(L"<none>");
    };
    const std::pair<const wchar_t*, const wchar_t*> strings[] = {
        {L"FileVersion", L"3.0.218.0"}, {L"ProductVersion", L"3.0.218.0"}, {L"FileDescription", L"Hearth"},
        {L"InternalName", L"Hearth"},   {L"OriginalFilename", L"Hearth"},  {L"ProductName", L"Snapcrest"},
    };
    for (const auto& [name, expected] : strings)
        EXPECT_EQ(text(name), expected) << snap::Utf8FromWide(name);
    LPVOID value = nullptr;
    UINT length = 0;
    // The path "\" selects the fixed part of the record, which holds the version as numbers, apart
    // from the strings checked above.
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", &value, &length));
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00030000u);
    EXPECT_EQ(fixed->dwFileVersionLS, 0x00DA0000u);
    EXPECT_EQ(fixed->dwProductVersionMS, 0x00030000u);
    EXPECT_EQ(fixed->dwProductVersionLS, 0x00DA0000u);
    EXPECT_EQ(fixed->dwFileType, VFT_DLL);
}
