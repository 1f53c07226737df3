/*
 * Runs a DDE server inside the test process and checks what a DDEWrapper client delivers to it,
 * and how long the client keeps trying when no server answers. The server's callback stores the
 * raw bytes of an execute request in a list that the tests read back as a copy. A mutex guards the
 * list, because one test creates its server on a second thread. The process handle given to the
 * wrapper decides whether it retries.
 */
#include "framework/DDEWrapper.h"
#include "platform/win32/headless/Handle.h"
#include "platform/win32/headless/Process.h"
#include "platform/win32/headless/TextConv.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
std::mutex g_lock;
std::vector<std::vector<uint8_t>> g_received;

HDDEDATA ServerCallback(UINT type, UINT, HCONV, HSZ hsz1, HSZ, HDDEDATA data, ULONG_PTR, ULONG_PTR)
{
    if (type == XTYP_CONNECT)
    {
        (void)hsz1;
        // A non-zero answer accepts the conversation, whatever service name the client asked for.
        return reinterpret_cast<HDDEDATA>(uintptr_t(1));
    }
    if (type == XTYP_EXECUTE)
    {
        // The first call has no buffer and only returns the size; the second copies that many
        // bytes.
        std::vector<uint8_t> bytes(DdeGetData(data, nullptr, 0, 0));
        DdeGetData(data, bytes.data(), static_cast<DWORD>(bytes.size()), 0);
        std::lock_guard<std::mutex> lock(g_lock);
        g_received.push_back(std::move(bytes));
        return reinterpret_cast<HDDEDATA>(DDE_FACK);
    }
    return nullptr;
}

// A DDE server of this process, reached through the layer's socket like any other.
class TestServer
{
public:
    explicit TestServer(const wchar_t* service)
    {
        EXPECT_EQ(DdeInitializeW(&m_instance, ServerCallback, 0, 0), DMLERR_NO_ERROR);
        m_service = DdeCreateStringHandleW(m_instance, service, CP_WINUNICODE);
        EXPECT_NE(DdeNameService(m_instance, m_service, nullptr, DNS_REGISTER), nullptr);
        std::lock_guard<std::mutex> lock(g_lock);
        g_received.clear();
    }
    ~TestServer()
    {
        DdeFreeStringHandle(m_instance, m_service);
        DdeUninitialize(m_instance);
    }
    static std::vector<std::vector<uint8_t>> Received()
    {
        std::lock_guard<std::mutex> lock(g_lock);
        return g_received;
    }

private:
    DWORD m_instance = 0;
    HSZ m_service = nullptr;
};

// An execute command travels as UTF-16LE with a two-byte terminator, so an empty text still gives
// two zero bytes.
std::vector<uint8_t> Utf16z(const std::wstring& text)
{
    std::vector<uint8_t> bytes = snap::Utf16LeBytesFromWide(text);
    bytes.push_back(0);
    bytes.push_back(0);
    return bytes;
}

HANDLE Start(const wchar_t* commandLine)
{
    // CreateProcessW may write to its command line, so it gets a modifiable copy.
    std::wstring command = commandLine;
    STARTUPINFOW si{sizeof(si), 0, 0};
    PROCESS_INFORMATION pi{};
    EXPECT_TRUE(
        CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    CloseHandle(pi.hThread);
    return pi.hProcess;
}

TEST(DDEWrapper, ExecuteSendsTheCommandWithTheFile)
{
    TestServer server(L"PicEdit");
    // Both occurrences of %1 are replaced, not just the first. A command without one is expected
    // to arrive as an empty string.
    const struct
    {
        const wchar_t* command;
        std::wstring sent;
    } cases[] = {
        {L"[open(\"%1\")][print(\"%1\")]", L"[open(\"/tmp/a b.png\")][print(\"/tmp/a b.png\")]"},
        {L"[open]", L""},
    };
    for (const auto& c : cases)
    {
        // The lower-case name finds the server registered as PicEdit, so the match ignores case.
        DDEWrapper wrapper(L"picedit", L"System", nullptr);
        EXPECT_TRUE(wrapper.Execute(c.command, L"/tmp/a b.png"));
        const auto received = TestServer::Received();
        ASSERT_FALSE(received.empty());
        EXPECT_EQ(received.back(), Utf16z(c.sent));
    }
    EXPECT_EQ(DDEWrapper::Connect(L"PicEdit", L"System"), 0);
}

TEST(DDEWrapper, NoServer)
{
    EXPECT_EQ(DDEWrapper::Connect(L"NobodyServesThis", L"System"), 1);
    // Without a process there is one try; nothing sent is a failure.
    DDEWrapper wrapper(L"NobodyServesThis", L"System", nullptr);
    EXPECT_FALSE(wrapper.ConnectWithRetry());
    DDEWrapper again(L"NobodyServesThis", L"System", nullptr);
    EXPECT_FALSE(again.Execute(L"[open(\"%1\")]", L"/tmp/x.png"));
}

TEST(DDEWrapper, RetriesEndWhenTheProgramEnds)
{
    const HANDLE process = Start(L"/bin/sh -c \"sleep 0.5\"");
    DDEWrapper wrapper(L"NobodyServesThis", L"System", process);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(wrapper.ConnectWithRetry());
    // Far below the 100 tries a running program would get.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    EXPECT_EQ(WaitForSingleObject(process, 0), WAIT_OBJECT_0);
    CloseHandle(process);
}

TEST(DDEWrapper, RetriesWhileTheProgramStartsUp)
{
    const HANDLE process = Start(L"/bin/sh -c \"sleep 5\"");
    std::unique_ptr<TestServer> server;
    std::thread late(
        [&]
        {
            // The server appears after 1.5 s while the process runs for 5 s, so early tries fail
            // and a later one can succeed.
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            server = std::make_unique<TestServer>(L"LateEdit");
        });
    DDEWrapper wrapper(L"LateEdit", L"System", process);
    const BOOL executed = wrapper.Execute(L"[open(\"%1\")]", L"/tmp/late.png");
    // Joined before the assertions: ASSERT_EQ returns from the test, and destroying a joinable
    // thread would end the program.
    late.join();
    EXPECT_TRUE(executed);
    const auto received = TestServer::Received();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0], Utf16z(L"[open(\"/tmp/late.png\")]"));
    server.reset();
    // A timeout means the process is still running, so the command got through during its
    // lifetime.
    EXPECT_EQ(WaitForSingleObject(process, 0), WAIT_TIMEOUT);
    CloseHandle(process);
}
} // namespace
