#include "platform/win32/Process.h"

#include "platform/win32/Module.h"
#include "platform/win32/Path.h"
#include "platform/win32/TextConv.h"

#include <climits>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

using namespace snap;

namespace
{
class Process : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char templ[] = "/tmp/snapproc.XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        m_dir = templ;
    }
    void TearDown() override { std::system(("rm -rf '" + m_dir + "'").c_str()); }

    std::vector<std::string> Lines(const std::string& file)
    {
        std::ifstream in(file);
        std::vector<std::string> lines;
        for (std::string l; std::getline(in, l);)
            lines.push_back(l);
        return lines;
    }
    static void WaitFor(const PROCESS_INFORMATION& pi)
    {
        int status = 0;
        ASSERT_EQ(waitpid(static_cast<pid_t>(pi.dwProcessId), &status, 0),
                  static_cast<pid_t>(pi.dwProcessId));
        EXPECT_TRUE(WIFEXITED(status));
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
    std::string m_dir;
};
} // namespace

TEST_F(Process, CommandLineBecomesTheArgumentVectorWithoutAShell)
{
    const std::string out = m_dir + "/args.txt";
    const std::wstring helper = PathFromNative(SNAP_PLATFORM_HELPER);
    std::wstring command = L"\"" + helper + L"\" args " + PathFromNative(out) + L" \"two words\" $(touch " +
                           PathFromNative(m_dir) + L"/pwned) ;echo \"q\\\"uote\"";
    STARTUPINFOW si{sizeof(STARTUPINFOW), 0, 0};
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(CreateProcessW(helper.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               PathFromNative(m_dir).c_str(), &si, &pi));
    WaitFor(pi);

    const auto lines = Lines(out);
    const std::vector<std::string> expected = {
        m_dir,     Utf8FromWide(helper), "args",  out,      "two words",
        "$(touch", m_dir + "/pwned)",    ";echo", "q\"uote"};
    EXPECT_EQ(lines, expected);
    EXPECT_FALSE(PathExists(PathFromNative(m_dir + "/pwned")));
}

TEST_F(Process, ApplicationNameAloneIsTheOnlyArgument)
{
    // The helper with no mode exits with 2; what matters is that it ran as argv[0] alone.
    const std::wstring helper = PathFromNative(SNAP_PLATFORM_HELPER);
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(
        CreateProcessW(helper.c_str(), nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &pi));
    int status = 0;
    ASSERT_EQ(waitpid(static_cast<pid_t>(pi.dwProcessId), &status, 0), static_cast<pid_t>(pi.dwProcessId));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_TRUE(CloseHandle(pi.hProcess));
    EXPECT_TRUE(CloseHandle(pi.hThread));
}

TEST_F(Process, FailuresAreReported)
{
    std::wstring missing = PathFromNative(m_dir) + L"/no-such-program";
    EXPECT_FALSE(CreateProcessW(missing.c_str(), nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                nullptr, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

    const std::string plain = m_dir + "/not-executable";
    std::ofstream(plain) << "#!/bin/sh\n";
    const std::wstring wplain = PathFromNative(plain);
    EXPECT_FALSE(CreateProcessW(wplain.c_str(), nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                nullptr, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);

    EXPECT_FALSE(
        CreateProcessW(nullptr, nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

    std::wstring viaPath = L"snapcrest-surely-not-on-path --x";
    EXPECT_FALSE(CreateProcessW(nullptr, viaPath.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                nullptr, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(Process, ProgramWithoutFolderIsFoundAlongPath)
{
    const std::string out = m_dir + "/true.txt";
    std::wstring command = L"sh -c \"echo ran > " + PathFromNative(out) + L"\"";
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(
        CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &pi));
    WaitFor(pi);
    EXPECT_EQ(Lines(out), std::vector<std::string>{"ran"});
}

TEST(Module, FileNameIsTheRealExecutable)
{
    char real[PATH_MAX];
    ASSERT_NE(realpath("/proc/self/exe", real), nullptr);
    const std::wstring expected = PathFromNative(real);

    wchar_t buffer[1024];
    const DWORD n = GetModuleFileNameW(nullptr, buffer, 1024);
    EXPECT_EQ(std::wstring(buffer, n), expected);
    EXPECT_EQ(GetModuleFileNameW(GetModuleHandleW(nullptr), buffer, 1024), n);

    wchar_t small[5];
    EXPECT_EQ(GetModuleFileNameW(nullptr, small, 5), 5u);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(std::wstring(small), expected.substr(0, 4));

    EXPECT_EQ(GetModuleFileNameW(reinterpret_cast<HMODULE>(0x1234), buffer, 1024), 0u);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

TEST(Module, ProcessArgumentsComeFromTheKernel)
{
    const auto args = GetProcessArguments();
    ASSERT_FALSE(args.empty());
    EXPECT_EQ(PathFileName(args[0]), L"test_platform_win32");
}
