/*
 * Checks the DDE layer from both ends: a client instance connects to a named service and topic,
 * sends execute transactions and disconnects. The first test starts a helper process as the server
 * and reads the file it leaves behind to see what text arrived. The other tests share a fixture
 * that holds a server and a client instance in this process, with the service registered before a
 * client connects. Two of them occupy the service with a silent or a dripping peer and require the
 * next client to be served all the same; the last one requires short pauses to be harmless.
 */
#include "platform/win32/headless/Dde.h"
#include "TestPaths.h"
#include "platform/win32/headless/Handle.h"
#include "platform/win32/headless/KnownFolders.h"
#include "platform/win32/headless/Path.h"
#include "platform/win32/headless/Process.h"
#include "platform/win32/headless/TextConv.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
// Callback for client-only instances: it answers null to everything, since these tests take their
// results from return values and not from callbacks.
HDDEDATA Client(UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, ULONG_PTR, ULONG_PTR)
{
    return nullptr;
}

// A server in another process: the client retries while it starts up, then executes.
TEST(Dde, ExecuteReachesAServerInAnotherProcess)
{
    const char* tmp = std::getenv("TMPDIR");
    const std::filesystem::path out = std::filesystem::path(tmp ? tmp : "/tmp") / "dde-received.txt";
    // A file left by an earlier run would otherwise pass for this run's result.
    std::filesystem::remove(out);
    // Each argument that may contain spaces is quoted; the helper gets the service name and the
    // file to write to.
    std::wstring command = snap::WideFromUtf8(std::string("\"") + SNAP_PLATFORM_HELPER +
                                              "\" dde \"Pic Edit\" \"" + out.string() + "\"");
    STARTUPINFOW si{sizeof(si), 0, 0};
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(
        CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    CloseHandle(pi.hThread);

    DWORD instance = 0;
    ASSERT_EQ(DdeInitializeW(&instance, Client, APPCMD_CLIENTONLY, 0), DMLERR_NO_ERROR);
    // Lower case on purpose: the helper was given "Pic Edit", so the connect succeeds only if
    // names match regardless of case.
    const HSZ service = DdeCreateStringHandleW(instance, L"pic edit", CP_WINUNICODE);
    const HSZ topic = DdeCreateStringHandleW(instance, L"System", CP_WINUNICODE);
    EXPECT_EQ(DdeNameService(instance, service, nullptr, DNS_REGISTER), nullptr)
        << "a client-only instance serves nothing";
    HCONV conversation = nullptr;
    for (int i = 0; i < 100 && !conversation; ++i)
    {
        conversation = DdeConnect(instance, service, topic, nullptr);
        if (!conversation)
        {
            EXPECT_EQ(DdeGetLastError(instance), DMLERR_NO_CONV_ESTABLISHED);
            // Waiting on the process doubles as the pause between attempts: up to 100 waits of 100
            // ms, about 10 seconds, cut short if the helper exits early.
            if (WaitForSingleObject(pi.hProcess, 100) != WAIT_TIMEOUT)
                break;
        }
    }
    ASSERT_NE(conversation, nullptr);
    std::vector<uint8_t> text = snap::Utf16LeBytesFromWide(L"[open(\"/tmp/ä b.png\")]");
    // Two zero bytes make the UTF-16 terminator, and the size passed below includes them.
    text.push_back(0);
    text.push_back(0);
    DWORD result = 0;
    EXPECT_NE(DdeClientTransaction(text.data(), static_cast<DWORD>(text.size()), conversation, nullptr, 0,
                                   XTYP_EXECUTE, 11000, &result),
              nullptr);
    EXPECT_EQ(result, DDE_FACK);
    EXPECT_TRUE(DdeDisconnect(conversation));
    // The helper must exit before its file is read, so that the content is complete.
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 20000), WAIT_OBJECT_0);
    CloseHandle(pi.hProcess);
    std::ifstream in(out, std::ios::binary);
    std::stringstream got;
    got << in.rdbuf();
    EXPECT_EQ(got.str(), "[open(\"/tmp/\xC3\xA4 b.png\")]");

    // The server has gone: its socket no longer answers.
    EXPECT_EQ(DdeConnect(instance, service, topic, nullptr), nullptr);
    DdeFreeStringHandle(instance, service);
    DdeFreeStringHandle(instance, topic);
    EXPECT_TRUE(DdeUninitialize(instance));
    std::filesystem::remove(out);
}

// Callback of the serving instance: any non-null answer accepts a connect, DDE_FACK acknowledges
// an execute, and everything else gets null.
HDDEDATA Server(UINT type, UINT, HCONV, HSZ, HSZ, HDDEDATA, ULONG_PTR, ULONG_PTR)
{
    if (type == XTYP_CONNECT)
        return reinterpret_cast<HDDEDATA>(uintptr_t(1));
    return type == XTYP_EXECUTE ? reinterpret_cast<HDDEDATA>(DDE_FACK) : nullptr;
}

// A server and a client instance of this process, talking through the service's socket.
class DdeService : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(DdeInitializeW(&m_server, Server, 0, 0), DMLERR_NO_ERROR);
        ASSERT_EQ(DdeInitializeW(&m_client, Client, APPCMD_CLIENTONLY, 0), DMLERR_NO_ERROR);
        const HSZ name = DdeCreateStringHandleW(m_server, kService, CP_WINUNICODE);
        ASSERT_NE(DdeNameService(m_server, name, nullptr, DNS_REGISTER), nullptr);
        // The registration has to outlast this handle, as every later connect relies on it.
        DdeFreeStringHandle(m_server, name);
        m_service = DdeCreateStringHandleW(m_client, kService, CP_WINUNICODE);
        m_topic = DdeCreateStringHandleW(m_client, L"System", CP_WINUNICODE);
    }
    void TearDown() override
    {
        DdeUninitialize(m_client);
        DdeUninitialize(m_server);
    }
    HCONV Connect() { return DdeConnect(m_client, m_service, m_topic, nullptr); }
    static bool Execute(HCONV conversation)
    {
        // The letter x and a terminator in UTF-16LE, four bytes in all.
        BYTE text[] = {'x', 0, 0, 0};
        return DdeClientTransaction(text, sizeof text, conversation, nullptr, 0, XTYP_EXECUTE, 5000,
                                    nullptr) != nullptr;
    }
    // The service's socket, reached without the layer, as a misbehaving peer would.
    static int RawConnect()
    {
        // The socket's file name is the lower-cased service name in hex: "idle test" gives
        // dde-69646c652074657374.sock. It must change together with kService.
        std::string name = "dde-";
        for (unsigned char c : std::string("idle test"))
        {
            static const char hex[] = "0123456789abcdef";
            name += hex[c >> 4];
            name += hex[c & 15];
        }
        const std::string path =
            snap::NativePath(snap::JoinPath(snap::GetRuntimeFolder(), snap::WideFromUtf8(name + ".sock")));
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0) << path;
        return fd;
    }

    static constexpr const wchar_t* kService = L"Idle Test";
    DWORD m_server = 0, m_client = 0;
    HSZ m_service = nullptr, m_topic = nullptr;
};

// One client that connects and then says nothing must not keep the service from the next:
// the idle conversation ends and the next client is answered within its connect wait.
TEST_F(DdeService, AnIdleClientIsLetGo)
{
    const HCONV idle = Connect();
    ASSERT_NE(idle, nullptr);
    // Started after the idle client is connected, so that only the second connect is timed.
    const auto start = std::chrono::steady_clock::now();
    const HCONV next = Connect();
    ASSERT_NE(next, nullptr) << "the idle client kept the service";
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
    EXPECT_TRUE(Execute(next));
    EXPECT_FALSE(Execute(idle)) << "the idle conversation should have ended";
    DdeDisconnect(next);
    DdeDisconnect(idle);
}

// A peer that sends its frame a byte at a time gains nothing: the frame must arrive whole
// within the idle time.
TEST_F(DdeService, ASlowClientIsLetGo)
{
    const int slow = RawConnect();
    ASSERT_GE(slow, 0);
    std::atomic<bool> done{false};
    std::thread drip(
        [&]
        {
            // The first four bytes hold 40, least significant first, matching the 40 zero bytes
            // after them. At 300 ms a byte, all 44 would take about 13 seconds.
            const uint8_t frame[4 + 40] = {40};
            for (size_t i = 0; i < sizeof frame && !done; ++i)
            {
                // Once the server has closed the socket, a plain send would raise SIGPIPE and end
                // the test process; with the flag it fails and the loop stops.
                if (send(slow, frame + i, 1, MSG_NOSIGNAL) != 1)
                    break;
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
            }
        });
    // Lets the first byte go out, so the slow peer is there before the next client.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const HCONV next = Connect();
    // Stop and join come before the close, so the thread never sends on a closed descriptor, and
    // before the assertion, whose early return would destroy a joinable thread and terminate the
    // process.
    done = true;
    drip.join();
    close(slow);
    ASSERT_NE(next, nullptr) << "the slow client kept the service";
    EXPECT_TRUE(Execute(next));
    DdeDisconnect(next);
}

// A client that pauses shorter than the idle time keeps its conversation.
TEST_F(DdeService, AConversationSurvivesShortPauses)
{
    const HCONV conversation = Connect();
    ASSERT_NE(conversation, nullptr);
    // The pauses add up to 2.4 seconds though each is only 800 ms, so an idle limit shorter than
    // that total must start afresh with each transaction.
    for (int i = 0; i < 3; ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(800));
        EXPECT_TRUE(Execute(conversation));
    }
    DdeDisconnect(conversation);
}
} // namespace
