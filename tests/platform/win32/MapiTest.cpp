// Simple MAPI over xdg-email, with a stand-in xdg-email (tests/fixtures/openers) that records
// its arguments: the exact argument vector of each message, the loading of the mail library
// with and without a mail program on PATH and the system's text of the error, and the
// threads, shell size texts and cut UTF-8 texts that the mail sender is made of.
#include "platform/win32/headless/Mapi.h"
#include "TestPaths.h"
#include "platform/win32/headless/ErrorMessage.h"
#include "platform/win32/headless/Module.h"
#include "platform/win32/headless/Path.h"
#include "platform/win32/headless/Process.h"
#include "platform/win32/headless/TextConv.h"
#include "platform/win32/headless/Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace
{
// PATH holds the stand-in's folder, or an empty folder only, for one test.
class MailProgram : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string templ = std::string(tmp ? tmp : "/tmp") + "/mapi.XXXXXX";
        // mkdtemp writes the final name over the X's, so it needs the string's own buffer.
        ASSERT_NE(mkdtemp(templ.data()), nullptr);
        m_root = templ;
        m_log = m_root / "argv";
        // Saved before UseMailProgram replaces PATH, so that TearDown can put it back.
        const char* path = std::getenv("PATH");
        m_path = path ? path : "";
        setenv("FAKE_MAIL_LOG", m_log.c_str(), 1);
        UseMailProgram(true);
    }
    void TearDown() override
    {
        setenv("PATH", m_path.c_str(), 1);
        unsetenv("FAKE_MAIL_LOG");
        // Set by one test only; left in place it would decide the result of later ones.
        unsetenv("FAKE_MAIL_STATUS");
        fs::remove_all(m_root);
    }
    // The stand-in first on PATH (the shell tools it uses stay reachable), or no xdg-email.
    void UseMailProgram(bool present)
    {
        const std::string fixture = std::string(SNAP_TEST_FIXTURES) + "/openers";
        // The temporary string lives until the end of this statement, and setenv copies the text.
        // The test's own folder holds no xdg-email, so as the whole of PATH it makes the search
        // fail.
        setenv("PATH", present ? (fixture + ":/usr/bin:/bin").c_str() : m_root.c_str(), 1);
    }
    // Gives an empty string when there is no log, which is how a program that never ran shows up.
    // Binary mode keeps the null and CR bytes as they were written.
    std::string Recorded() const
    {
        std::ifstream in(m_log, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Ends each argument, the last one too, with a null byte. Arguments that hold spaces, quotes
    // or line breaks thus stay distinct: "--utf8" and "a" give 7 + 2 = 9 bytes.
    static std::string Nul(std::initializer_list<std::string> arguments)
    {
        std::string joined;
        for (const std::string& a : arguments)
            joined += a + '\0';
        return joined;
    }

    fs::path m_root;
    fs::path m_log;
    std::string m_path;
};
} // namespace

TEST_F(MailProgram, EachMessageBecomesItsExactArgumentVector)
{
    // Quotes, backslashes, line breaks and repeated spaces would be changed if the text went
    // through a shell unquoted; the test expects them byte for byte. These are arrays because the
    // MAPI structures take pointers to writable text.
    char subject[] = "Snapcrest Support Info: \"quoted\" \xC3\xA4";
    char body[] = "Line one\r\n\r\n\r\n  two  \\ \"three\"\r\n";
    char name[] = "support@example.org";
    char address[] = "SMTP:support@example.org";
    char lower[] = "smtp:other@example.org";
    char first[] = "/tmp/with space/options.xml";
    char second[] = "/tmp/log \"1\".txt";
    MapiRecipDesc to{0, MAPI_TO, name, address, 0, nullptr};
    MapiRecipDesc lowerCase{0, MAPI_TO, name, lower, 0, nullptr};
    MapiRecipDesc nameOnly{0, MAPI_TO, name, nullptr, 0, nullptr};
    MapiFileDesc files[] = {{0, 0, 0xFFFFFFFF, first, nullptr, nullptr},
                            {0, 0, 0xFFFFFFFF, second, nullptr, nullptr}};
    struct Case
    {
        const char* what;
        MapiMessage message;
        std::string argv;
    };
    // Options come first, then one --attach per file in the order given, and the recipient last
    // without its transport prefix. A null subject or body leaves out the option as well as its
    // value.
    const Case cases[] = {
        {"everything",
         {0, subject, body, nullptr, nullptr, nullptr, 0, nullptr, 1, &to, 2, files},
         Nul({"--utf8", "--subject", subject, "--body", body, "--attach", first, "--attach", second,
              "support@example.org"})},
        {"no recipient and no files: the mail program asks",
         {0, subject, body, nullptr, nullptr, nullptr, 0, nullptr, 0, nullptr, 0, nullptr},
         Nul({"--utf8", "--subject", subject, "--body", body})},
        {"the transport prefix in any case",
         {0, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr, 1, &lowerCase, 0, nullptr},
         Nul({"--utf8", "other@example.org"})},
        {"a recipient by its name alone",
         {0, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr, 1, &nameOnly, 0, nullptr},
         Nul({"--utf8", "support@example.org"})},
    };
    for (const Case& c : cases)
    {
        // Without this, a call that ran nothing could pass on the record of the case before.
        fs::remove(m_log);
        // The cases are const, while the call takes a pointer to a message it may write to.
        MapiMessage message = c.message;
        EXPECT_EQ(MAPISendMail(0, 0, &message, MAPI_LOGON_UI | MAPI_NEW_SESSION | MAPI_DIALOG, 0),
                  SUCCESS_SUCCESS)
            << c.what;
        EXPECT_EQ(Recorded(), c.argv) << c.what;
    }
}

TEST_F(MailProgram, TheMailProgramsStatusIsTheResult)
{
    MapiMessage message{};
    // An exit status is known only when a program has ended, so the call has to wait for it. Any
    // code but 0 should be expected to reach the caller as a failure, here 3.
    setenv("FAKE_MAIL_STATUS", "3", 1);
    EXPECT_EQ(MAPISendMail(0, 0, &message, 0, 0), MAPI_E_FAILURE);
    EXPECT_EQ(Recorded(), Nul({"--utf8"})) << "it ran";
    setenv("FAKE_MAIL_STATUS", "0", 1);
    EXPECT_EQ(MAPISendMail(0, 0, &message, 0, 0), SUCCESS_SUCCESS);
    // The program would report success now, so this failure comes from the null message alone.
    EXPECT_EQ(MAPISendMail(0, 0, nullptr, 0, 0), MAPI_E_FAILURE);
    UseMailProgram(false);
    EXPECT_EQ(MAPISendMail(0, 0, &message, 0, 0), MAPI_E_FAILURE);
}

TEST_F(MailProgram, TheLibraryLoadsOnlyWithAMailProgram)
{
    const HMODULE library = LoadLibraryA("mapi32.dll");
    ASSERT_NE(library, nullptr);
    const FARPROC send = GetProcAddress(library, "MAPISendMail");
    ASSERT_NE(send, nullptr);
    MapiMessage message{};
    // The step through void (*)() is the generic form compilers accept without a warning about
    // mismatched function types.
    EXPECT_EQ(reinterpret_cast<LPMAPISENDMAIL>(reinterpret_cast<void (*)()>(send))(0, 0, &message, 0, 0),
              SUCCESS_SUCCESS);
    EXPECT_EQ(GetProcAddress(library, "MAPILogon"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
    EXPECT_TRUE(FreeLibrary(library));
    // One load allows one free; after it the handle gives no more addresses.
    EXPECT_FALSE(FreeLibrary(library));
    EXPECT_EQ(GetProcAddress(library, "MAPISendMail"), nullptr) << "freed as often as loaded";

    UseMailProgram(false);
    // The name is known in capitals too: the error below is the one for a missing mail program,
    // not for an unknown library.
    EXPECT_EQ(LoadLibraryA("MAPI32.DLL"), nullptr);
    // Kept at once, because the calls below set the last error again.
    const DWORD error = GetLastError();
    EXPECT_EQ(error, ERROR_SNAP_NO_MAIL_PROGRAM);
    wchar_t text[256] = {};
    ASSERT_GT(FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                             text, 256, nullptr),
              0u);
    EXPECT_STREQ(text, L"The mail program xdg-email (package xdg-utils) was not found on PATH.\r\n");
    char narrow[8] = {};
    // A text that does not fit gives 0 and an error, not a shortened text.
    EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, error, 0, narrow, 8, nullptr), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 0x2000FFFF, 0, text, 256, nullptr), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MR_MID_NOT_FOUND));
}

TEST(Thread, HandleWaitsForTheRoutineAndGivesItsResult)
{
    // Static, so that the lambda can use it without a capture and still convert to a plain
    // function pointer. It keeps its value when the test is repeated in one process, hence the
    // reset.
    static std::atomic<bool> release{false};
    release = false;
    const auto routine = [](LPVOID parameter) -> DWORD
    {
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // The pointer only carries a number, 42, which returns as the exit code.
        return static_cast<DWORD>(reinterpret_cast<uintptr_t>(parameter));
    };
    DWORD id = 0;
    const HANDLE thread = CreateThread(nullptr, 0, routine, reinterpret_cast<LPVOID>(uintptr_t{42}), 0, &id);
    ASSERT_NE(thread, nullptr);
    EXPECT_NE(id, 0u);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, STILL_ACTIVE);
    // The routine cannot end before release is set, so this timeout does not depend on the
    // machine's speed.
    EXPECT_EQ(WaitForSingleObject(thread, 20), WAIT_TIMEOUT);
    release = true;
    EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    EXPECT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, 42u);
    EXPECT_TRUE(CloseHandle(thread));
    EXPECT_FALSE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(CreateThread(nullptr, 0, nullptr, nullptr, 0, nullptr), nullptr);
    // A suspended start is refused; the thread is not run at once instead.
    EXPECT_EQ(CreateThread(nullptr, 0, routine, nullptr, CREATE_SUSPENDED, nullptr), nullptr);
}

// Three significant digits, cut and not rounded: 1535 / 1024 = 1.499 shows as 1.49, and 1048575
// stays at 1023 KB, one byte short of 1.00 MB.
TEST(Path, SizesAsTheShellShowsThem)
{
    const struct
    {
        LONGLONG size;
        const wchar_t* text;
    } cases[] = {
        {0, L"0 bytes"},        {1023, L"1023 bytes"},    {1024, L"1.00 KB"},
        {1535, L"1.49 KB"},     {12800, L"12.5 KB"},      {1048575, L"1023 KB"},
        {1048576, L"1.00 MB"},  {2147483647, L"1.99 GB"}, {16LL * 1024 * 1024 * 1024, L"16.0 GB"},
        {536870912, L"512 MB"},
    };
    for (const auto& c : cases)
    {
        wchar_t buffer[32];
        EXPECT_STREQ(StrFormatByteSizeW(c.size, buffer, 32), c.text) << c.size;
    }
    wchar_t small[4];
    // Room for three characters and the null, so "1.00 KB" is cut.
    EXPECT_STREQ(StrFormatByteSizeW(1024, small, 4), L"1.0");
    EXPECT_EQ(StrFormatByteSizeW(1024, small, 0), nullptr);

    wchar_t quoted[] = L"\"/usr/bin/a b\"";
    PathUnquoteSpacesW(quoted);
    EXPECT_STREQ(quoted, L"/usr/bin/a b");
    // Without a closing quote the text is left alone.
    wchar_t half[] = L"\"/usr/bin/a b";
    PathUnquoteSpacesW(half);
    EXPECT_STREQ(half, L"\"/usr/bin/a b");
}

TEST(TextConv, PrefixesEndAtACharacterBoundary)
{
    // "aä€😀": 1, 2, 3 and 4 bytes.
    const std::wstring text = L"a\u00E4\u20AC\U0001F600";
    // The limit counts bytes, and a character goes in whole or not at all. The characters end at
    // bytes 1, 3, 6 and 10, so a limit of 5 gives 3 bytes and 9 gives 6.
    const struct
    {
        size_t limit;
        std::string bytes;
    } cases[] = {
        {0, ""},
        {1, "a"},
        {2, "a"},
        {3, "a\xC3\xA4"},
        {5, "a\xC3\xA4"},
        {6, "a\xC3\xA4\xE2\x82\xAC"},
        {9, "a\xC3\xA4\xE2\x82\xAC"},
        {10, "a\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80"},
        {100, "a\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(snap::Utf8PrefixFromWide(text, c.limit), c.bytes) << c.limit;
}
