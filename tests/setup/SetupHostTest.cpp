// Each action of Setwright as an installer runs it: through the host, a process, against hives,
// INI files and XDG data of the test's own, read back through the registry afterwards.
#include "TestPaths.h"
#include "platform/win32/headless/TextConv.h"
#include "platform/win32/headless/WinReg.h"
#include "setup/Setwright.h"
#include "tests/support/RegistryString.h"
#include "tests/support/ShellCommand.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
using snap::test::GetString;
using snap::test::Quote;
using snap::test::ReadFile;

const std::string kHost = std::string(SNAP_SETUP_FOLDER) + "/snapcrest-setup";
// A folder the kernel refuses to create files in, whoever asks (CI runs as root).
const std::string kUnwritableMachineHive = "/proc/snapcrest-test/machine.reg";

// The bytes of a hex fixture: pairs of hex digits, "#" starts a comment to the line's end.
std::vector<uint8_t> HexFixture(const std::string& name)
{
    // A fixture that cannot be opened yields no bytes, which the size check of the calling test
    // then reports.
    std::ifstream in(std::string(SNAP_TEST_FIXTURES) + "/setup/" + name);
    std::vector<uint8_t> bytes;
    std::string line;
    while (std::getline(in, line))
    {
        // Without a "#" find returns npos and substr keeps the whole line. A line such as "0A 1B #
        // size" gives the two bytes 0x0A and 0x1B.
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::string word;
        while (words >> word)
            bytes.push_back(static_cast<uint8_t>(std::stoul(word, nullptr, 16)));
    }
    return bytes;
}

// What a test sees of a host process: its exit status, or -1 if it could not be started or did not
// exit normally, and its standard output. Standard error is not captured.
struct HostRun
{
    int status = -1;
    std::string out;
};

// Points the registry and the XDG folders at a temporary tree through environment variables, which
// the host inherits. A test starts an action with Run, which drops this process's registry state
// afterwards, and then reads the hives through the same registry calls a program would use.
class SetupHost : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // An array, not a pointer to a literal, because mkdtemp writes the final name over the
        // X's.
        char templ[] = "/tmp/snapsetup.XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        m_dir = templ;
        // mkdir makes one level at a time, so "/data" has to stand before the folders inside it.
        for (const char* folder :
             {"/user", "/machine", "/config", "/data", "/data/applications", "/data/mime", "/bin", "/app"})
            mkdir((m_dir + folder).c_str(), 0700);
        UseMachineHive(m_dir + "/machine/machine.reg");
        setenv("SNAPCREST_USER_REGISTRY", (m_dir + "/user/user.reg").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (m_dir + "/config").c_str(), 1);
        setenv("XDG_DATA_HOME", (m_dir + "/data").c_str(), 1);
        // These two folders are never created. That keeps the machine's own programs and file
        // associations out of the lookup, on which the case without a program for ".html" depends.
        setenv("XDG_DATA_DIRS", (m_dir + "/nodata").c_str(), 1);
        setenv("XDG_CONFIG_DIRS", (m_dir + "/noconfig").c_str(), 1);
    }
    void TearDown() override
    {
        // The registry is let go before its files are deleted.
        snap::ResetRegistryForTesting();
        std::system(("rm -rf " + Quote(m_dir)).c_str());
    }

    // The reset belongs to the change of path: registry state taken from the old hive must not
    // answer for the new one.
    static void UseMachineHive(const std::string& path)
    {
        setenv("SNAPCREST_MACHINE_REGISTRY", path.c_str(), 1);
        snap::ResetRegistryForTesting();
    }

    // Starts the host through a shell and returns once it has ended.
    HostRun Run(const std::vector<std::string>& arguments) const
    {
        // Everything is quoted, as the parentheses, blanks and dollar signs in the action data
        // would otherwise be taken by the shell.
        std::string command = Quote(kHost);
        for (const auto& a : arguments)
            command += " " + Quote(a);
        HostRun run;
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe)
            return run;
        char buffer[4096];
        size_t n;
        // The output is read to its end before pclose; a host with much to say could otherwise
        // block on a full pipe or lose its reader.
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            run.out.append(buffer, n);
        const int status = pclose(pipe);
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        snap::ResetRegistryForTesting(); // read what the host wrote
        return run;
    }

    // Returns the bytes of a REG_BINARY value. A key or value that does not exist, or a value of
    // another type, gives an empty vector.
    static std::vector<uint8_t> GetBinary(HKEY root, const wchar_t* key, const wchar_t* name)
    {
        HKEY handle = nullptr;
        if (RegOpenKeyExW(root, key, 0, KEY_READ, &handle) != ERROR_SUCCESS)
            return {};
        DWORD type = 0, size = 0;
        std::vector<uint8_t> data;
        // The first query has no buffer and merely fetches type and size; the second fills the
        // vector.
        if (RegQueryValueExW(handle, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
            type == REG_BINARY)
        {
            data.resize(size);
            RegQueryValueExW(handle, name, nullptr, &type, data.data(), &size);
        }
        RegCloseKey(handle);
        return data;
    }

    // An existing key is opened instead, so a loop may call this again for the same key.
    static void CreateKey(HKEY root, const wchar_t* key)
    {
        HKEY handle = nullptr;
        ASSERT_EQ(RegCreateKeyExW(root, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &handle, nullptr),
                  ERROR_SUCCESS);
        RegCloseKey(handle);
    }

    // The script records its arguments, one a line, into <name>.args beside it.
    std::string FakeProgram(const std::string& name) const
    {
        const std::string path = m_dir + "/bin/" + name;
        // The arguments go to a .tmp file that is then renamed, so whoever waits for the .args
        // file never reads half of it. The stream is a temporary and is closed at the end of the
        // statement, before the script can be run.
        std::ofstream(path) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > "
                            << Quote(path + ".tmp") << " && mv " << Quote(path + ".tmp") << " "
                            << Quote(path + ".args") << "\n";
        chmod(path.c_str(), 0755);
        return path;
    }

    // A program started by an action may still be at work after the host has returned, so its file
    // is polled for up to 10 seconds. After that the read goes ahead regardless and the caller's
    // comparison decides.
    static std::string WaitForFile(const std::string& path)
    {
        for (int waited = 0; waited < 10000 && access(path.c_str(), F_OK) != 0; waited += 20)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return ReadFile(path);
    }

    std::string m_dir;
};

// The output of an action that returned 0, asked for no reboot and showed no message. Messages
// follow these two lines.
const char* const kClean = "result 0\nreboot-at-end no\n";
} // namespace

// Fields one and two form the registry key, three and four pick the row of the component table.
// The value is the folder of the component's file with its final slash, so "bin/snapcrest" becomes
// "bin/".
TEST_F(SetupHost, SetupAppDirRecordsTheFolderUnderTheMachineElseTheUser)
{
    const std::string data = "-p";
    const std::string fields = "CustomActionData=(Acme)(Snapcrest)({P-1})({C-1})";
    const std::string component = "-c";
    // A row reads product code, comma, component code, equals sign, path; the blank in the path
    // checks the quoting on the way.
    const std::string row = "{P-1},{C-1}=/opt/Acme Apps/bin/snapcrest";
    const wchar_t* key = L"Software\\Acme\\Snapcrest";

    auto run = Run({"setwright", "SetupAppDir", data, fields, component, row});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, kClean);
    std::wstring value;
    ASSERT_TRUE(GetString(HKEY_LOCAL_MACHINE, key, L"App Dir", value));
    EXPECT_EQ(value, L"/opt/Acme Apps/bin/");
    // Also sets up the second half: as the user's hive has no value yet, the one found there later
    // must come from the second run.
    EXPECT_FALSE(GetString(HKEY_CURRENT_USER, key, L"App Dir", value));

    // With the machine hive unwritable the same action has to fall back to the user's key, and
    // without a message.
    UseMachineHive(kUnwritableMachineHive);
    run = Run({"setwright", "SetupAppDir", data, fields, component, row});
    EXPECT_EQ(run.out, kClean);
    ASSERT_TRUE(GetString(HKEY_CURRENT_USER, key, L"App Dir", value));
    EXPECT_EQ(value, L"/opt/Acme Apps/bin/");
}

// The table knows {C-1} only, so looking up {C-9} fails. The action still returns 0, as a nonzero
// result could make an installer stop; the message is the one sign of the failure.
TEST_F(SetupHost, AMissingComponentIsTheOneMessageAndNothingIsWritten)
{
    struct Case
    {
        const char* action;
        const char* data;
        const char* message;
    };
    const Case cases[] = {
        {"SetupAppDir", "CustomActionData=(Acme)(Snapcrest)({P-1})({C-9})",
         "message Install Error :Setup App Dir\tCan not find component {C-9}\n"},
        {"WriteToRegistryForPDFCreator", "CustomActionData=()()({P-1})({C-9})(0)(0)",
         "message Install Error :WriteToRegistryForPDFCreator\tCan not find component {C-9}\n"},
    };
    for (const auto& c : cases)
    {
        const auto run = Run({"setwright", c.action, "-p", c.data, "-c", "{P-1},{C-1}=/opt/a"});
        EXPECT_EQ(run.status, 0) << c.action;
        EXPECT_EQ(run.out, std::string(kClean) + c.message) << c.action;
    }
    // The hive files do not even exist, so the actions gave up before their first registry write.
    EXPECT_NE(access((m_dir + "/machine/machine.reg").c_str(), F_OK), 0) << "nothing was written";
    EXPECT_NE(access((m_dir + "/user/user.reg").c_str(), F_OK), 0);
}

// A property that is never set and one set to an empty text must be treated alike.
TEST_F(SetupHost, WithoutActionDataEveryActionReturnsZeroAndTouchesNothing)
{
    for (const char* action : {"SetupAppDir", "WriteToRegistryForPDFCreator", "RunUninstallQuestionPage"})
        for (const char* data : {"", "CustomActionData="})
        {
            std::vector<std::string> arguments{"setwright", action, "-c", "{P-1},{C-1}=/opt/a/b"};
            // An empty string stands for leaving out -p altogether.
            if (*data)
                arguments.insert(arguments.end(), {"-p", data});
            const auto run = Run(arguments);
            EXPECT_EQ(run.status, 0) << action;
            EXPECT_EQ(run.out, kClean) << action;
        }
    EXPECT_NE(access((m_dir + "/machine/machine.reg").c_str(), F_OK), 0);
    EXPECT_NE(access((m_dir + "/user/user.reg").c_str(), F_OK), 0);
}

// The flag is deleted whatever its value, but a reboot is asked for only when it was there and not
// 0: 7 counts as set, 0 is removed without a request.
TEST_F(SetupHost, CheckForRebootDeletesTheFlagAndAsksOnlyWhenItIsSet)
{
    struct Case
    {
        bool present;
        DWORD value;
        const char* reboot;
    };
    for (const Case c :
         {Case{true, 1, "yes"}, Case{true, 0, "no"}, Case{false, 0, "no"}, Case{true, 7, "yes"}})
    {
        // Remains from the second round on; what each round sets up anew is the value.
        CreateKey(HKEY_CURRENT_USER, L"Software\\VarnelDocuments");
        HKEY key = nullptr;
        ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\VarnelDocuments", 0, KEY_ALL_ACCESS, &key),
                  ERROR_SUCCESS);
        if (c.present)
            RegSetValueExW(key, L"NeedReboot", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&c.value), 4);
        RegCloseKey(key);

        const auto run = Run({"setwright", "CheckForRebootCA"});
        EXPECT_EQ(run.out, "result 0\nreboot-at-end " + std::string(c.reboot) + "\n") << c.value;
        // The key has to open again: only the value may go, not the key that holds it.
        ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\VarnelDocuments", 0, KEY_READ, &key),
                  ERROR_SUCCESS);
        EXPECT_EQ(RegQueryValueExW(key, L"NeedReboot", nullptr, nullptr, nullptr, nullptr),
                  ERROR_FILE_NOT_FOUND);
        RegCloseKey(key);
    }
}

// Fields five and six choose the number: "0" and "1" give 0, "1" and "0" give 1, two zeros give 2.
// Two ones or anything else write nothing and leave the file byte for byte as it was.
TEST_F(SetupHost, WriteToRegistryForPdfCreatorWritesTheIniValueAndTheFourClassKeys)
{
    struct Case
    {
        const char* a;
        const char* b;
        const char* value; // null: no value written
    };
    const Case cases[] = {
        {"1", "1", nullptr}, {"0", "1", "0"}, {"1", "0", "1"}, {"0", "0", "2"}, {"", "x", nullptr}};
    const std::string ini = m_dir + "/app/Tarnwick.INI";
    const std::string before = "; settings\r\n[General]\r\nLanguage=en\r\n";
    for (const auto& c : cases)
    {
        // Written anew for each case, so no section from the round before remains. Binary mode
        // keeps the line ends as given.
        std::ofstream(ini, std::ios::binary) << before;
        const auto run = Run({"setwright", "WriteToRegistryForPDFCreator", "-p",
                              std::string("CustomActionData=(x)(y)({P-2})({C-2})(") + c.a + ")(" + c.b + ")",
                              "-c", "{P-2},{C-2}=" + ini});
        EXPECT_EQ(run.out, kClean) << c.a << c.b;
        // The new section goes after the existing text, with the same CRLF line ends; comment and
        // settings before it stay unchanged.
        const std::string expected =
            c.value ? before + "[CopyOnFirstRun]\r\nMSWordToolBar=" + c.value + "\r\n" : before;
        EXPECT_EQ(ReadFile(ini), expected) << c.a << c.b;
    }

    // The class keys point into the folder of the component's key file, here the INI file, not to
    // a path passed on its own.
    const std::wstring folder = snap::WideFromUtf8(m_dir + "/app/");
    struct Key
    {
        const wchar_t* path;
        std::wstring value;
    };
    const Key keys[] = {
        {L"CLSID\\{B28DEE29-7A89-4820-9D3C-EB44205980A1}\\InprocServer32",
         folder + L"TarnwickMSWordAddin.dll"},
        {L"TypeLib\\{5773C412-9310-4DD3-B960-D8BCE222001A}\\1.0\\0\\win32",
         folder + L"TarnwickMSWordAddin.dll"},
        {L"Applications\\tarnwick.exe\\shell\\open\\command", L"\"" + folder + L"tarnwick.exe\""},
        {L"Applications\\tarnwickopenwith.exe\\shell\\open\\command",
         L"\"" + folder + L"tarnwick.exe\"  -i \"%1\" -z -w x"},
    };
    for (const auto& k : keys)
    {
        std::wstring value;
        // A null name asks for the key's default value.
        ASSERT_TRUE(GetString(HKEY_CLASSES_ROOT, k.path, nullptr, value)) << snap::Utf8FromWide(k.path);
        EXPECT_EQ(value, k.value) << snap::Utf8FromWide(k.path);
    }
}

TEST_F(SetupHost, AKeyFileThatIsNoIniFileIsLeftAloneAndNamed)
{
    // The component's key file may be a program. Adding an INI section to it would damage it, so
    // the action has to look at the content first.
    const std::string program = m_dir + "/app/tarnwick";
    // The length is passed because the bytes include a zero, at which a string built from the
    // pointer alone would end. The literal is split since the E of "ELF" would otherwise be read
    // as another hex digit of \x7f.
    const std::string bytes = std::string("\x7f"
                                          "ELF\x02\x01\x01\0binary",
                                          13);
    std::ofstream(program, std::ios::binary) << bytes;
    // Two zeros would have written the value 2 to a real INI file, so only the file's content
    // holds the write back.
    const auto run = Run({"setwright", "WriteToRegistryForPDFCreator", "-p",
                          "CustomActionData=()()({P})({C})(0)(0)", "-c", "{P},{C}=" + program});
    EXPECT_EQ(run.out,
              std::string(kClean) +
                  "message Install Error :WriteToRegistryForPDFCreator\tThe key file of component {C} is not "
                  "an INI file; the Word toolbar option was not written: " +
                  program + "\n");
    // Refusing the file skips just that step: the bytes are the same, yet the class key checked
    // below was written.
    EXPECT_EQ(ReadFile(program), bytes);
    std::wstring value;
    EXPECT_TRUE(
        GetString(HKEY_CLASSES_ROOT, L"Applications\\tarnwick.exe\\shell\\open\\command", nullptr, value));
}

TEST_F(SetupHost, TheFeedbackPageGoesToTheHtmlProgramAsOneArgumentElseToTheOpener)
{
    // Quotes, blanks and shell characters in the name (a field holds no ")").
    const std::string name = std::string("Snapcrest \"Pro\" & $HOME;") + std::string(40, 'x');
    // The name is cut to 49 characters before it is encoded. The part up to the semicolon has 24,
    // which leaves room for 49 - 24 = 25 of the 40 x's.
    const std::string address = std::string(setwright::kFeedbackPage) +
                                "?product=Snapcrest%20%22Pro%22%20%26%20%24HOME%3B" +
                                std::string(49 - 24, 'x');
    const std::string opener = FakeProgram("xdg-open");
    // The test's folder goes first so that its xdg-open is found before an installed one; the rest
    // of PATH stays for the tools the script calls.
    setenv("PATH", (m_dir + "/bin:" + std::getenv("PATH")).c_str(), 1);

    // No program for ".html": the desktop's opener gets the address.
    auto run =
        Run({"setwright", "RunUninstallQuestionPage", "-p", "CustomActionData=(" + name + ")(ignored)"});
    EXPECT_EQ(run.out, kClean);
    // The script writes one argument a line, so a single line proves that the address arrived
    // whole, with no part taken by a shell.
    EXPECT_EQ(WaitForFile(opener + ".args"), address + "\n");

    const std::string browser = FakeProgram("browser");
    // Three files make up the association: globs2 maps *.html to text/html, mimeapps.list names
    // the default entry for that type, and the entry's Exec line names the program, with %u
    // replaced by the address.
    std::ofstream(m_dir + "/data/applications/browser.desktop")
        << "[Desktop Entry]\nType=Application\nName=Browser\nExec=" << browser
        << " %u\nMimeType=text/html;\n";
    std::ofstream(m_dir + "/data/applications/mimeapps.list")
        << "[Default Applications]\ntext/html=browser.desktop\n";
    std::ofstream(m_dir + "/data/mime/globs2") << "50:text/html:*.html\n";
    run = Run({"setwright", "RunUninstallQuestionPage", "-p", "CustomActionData=(" + name + ")"});
    EXPECT_EQ(run.out, kClean);
    EXPECT_EQ(WaitForFile(browser + ".args"), address + "\n");
}

// One action serves the user's hive and the other the machine's. Each writes only if the printer's
// key exists, so every case runs twice: first without the key, then with it.
TEST_F(SetupHost, PrinterActionsWriteTheDevModeBlobsWhereTheKeysExist)
{
    struct Case
    {
        const char* action;
        HKEY root;
        const wchar_t* key;
        const wchar_t* value;
        const char* fixture;
    };
    const Case cases[] = {
        {"ConverterDwgPaperSizeHookXP", HKEY_CURRENT_USER, L"Printers\\DevModePerUser", L"Plotmarsh",
         "devmode-per-user.hex"},
        {"ConverterDwgPaperSizeHook98", HKEY_LOCAL_MACHINE,
         L"System\\CurrentControlSet\\Control\\Print\\Printers\\Plotmarsh", L"Default DevMode",
         "devmode-machine.hex"},
    };
    for (const auto& c : cases)
    {
        // Without the printer's key the settings stay as they were: nothing.
        auto run = Run({"setwright", c.action});
        EXPECT_EQ(run.out, kClean);
        EXPECT_TRUE(GetBinary(c.root, c.key, c.value).empty()) << c.action;

        // Just the key is made; the value has to come from the action.
        CreateKey(c.root, c.key);
        run = Run({"setwright", c.action});
        EXPECT_EQ(run.out, kClean);
        const std::vector<uint8_t> expected = HexFixture(c.fixture);
        const std::vector<uint8_t> written = GetBinary(c.root, c.key, c.value);
        // Asserted first, because the loop indexes both vectors by the expected length.
        ASSERT_EQ(written.size(), expected.size()) << c.action;
        // Compared byte by byte so that a failure names the offset within the blob.
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ(written[i], expected[i]) << c.action << " at offset " << i;
    }
}

// Status 2 means a command line that cannot be read: no action, a property without "=", or a row
// without a component code. Status 1 means that it was read but the library or the action in it
// was not found.
TEST_F(SetupHost, WrongUseAndMissingLibrariesAreSaid)
{
    EXPECT_EQ(Run({"setwright"}).status, 2);
    EXPECT_EQ(Run({"setwright", "SetupAppDir", "-p", "novalue"}).status, 2);
    EXPECT_EQ(Run({"setwright", "SetupAppDir", "-c", "{P}=path"}).status, 2);
    EXPECT_EQ(Run({"nosuchlibrary", "SetupAppDir"}).status, 1);
    EXPECT_EQ(Run({"setwright", "NoSuchExport"}).status, 1);
}
