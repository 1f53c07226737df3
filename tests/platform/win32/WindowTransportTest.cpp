/*
 * Checks the window message transport over Unix domain sockets from the caller's side down to the
 * bytes on the wire. A listener binds a socket whose path comes from the display and the title, or
 * from a window number, and passes what it receives to a callback. Tests send to it from this
 * process, from a helper process, or through raw sockets that write frames no real client would.
 * Inbox is the usual callback and can hold a delivery open, so timeouts, full queues and teardown
 * can be staged. The frame tests fix the byte layout that the offsets in the malformed-frame table
 * rely on.
 */
#include "platform/win32/headless/WindowTransport.h"

#include "TestPaths.h"
#include "platform/win32/headless/KnownFolders.h"
#include "platform/win32/headless/Path.h"
#include "platform/win32/headless/TextConv.h"
#include "platform/win32/headless/detail/WindowTransportFrame.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/StateWait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <linux/capability.h>
#include <mutex>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using snap::transport::EncodeRequest;
using snap::transport::FrameKind;
using snap::transport::TransportStatus;

namespace
{
// The helper process prints this in decimal, as 32769.
constexpr UINT kTrayMessage = 0x8001;
// 0x20800 is 133120, the block size the helper prints for the hand-over.
constexpr size_t kHandOverBytes = 0x20800;

// Sets an environment variable, or unsets it when value is null, and puts the former state back on
// destruction. The environment belongs to the whole process, so nested instances for one name must
// end in reverse order, which scoping gives.
class ScopedEnv
{
public:
    ScopedEnv(const char* name, const char* value) : m_name(name)
    {
        // The old value is copied before setenv runs, because the string getenv points to may
        // change or go away once the variable is set again.
        if (const char* old = std::getenv(name))
            m_old = old, m_had = true;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (m_had)
            setenv(m_name.c_str(), m_old.c_str(), 1);
        else
            unsetenv(m_name.c_str());
    }

private:
    std::string m_name, m_old;
    // Tells a variable that was set to an empty string from one that was not set, which m_old
    // alone cannot do.
    bool m_had = false;
};

// What an in-process listener received, and a gate that holds deliver until opened.
struct Inbox
{
    // Guards the fields below. The listener calls deliver on a thread of its own while the test
    // thread waits and counts.
    std::mutex lock;
    std::condition_variable changed;
    std::vector<TransportMessage> messages;
    // Set to false before the listener is created, so that the first delivery already finds it
    // closed.
    bool gateOpen = true;
    // Deliver calls that have been entered and have not yet stored their message.
    int running = 0;

    // The returned function keeps a pointer to this Inbox, so the Inbox must outlive the listener
    // and also a deliver call still waiting at the gate. Tests therefore declare the Inbox before
    // the listener.
    std::function<LRESULT(const TransportMessage&)> Deliver(LRESULT result = 42)
    {
        return [this, result](const TransportMessage& m)
        {
            std::unique_lock<std::mutex> guard(lock);
            ++running;
            changed.notify_all();
            // The wait gives up the lock while the gate is closed, so WaitRunning, Count and Open
            // still work. The message is stored only after the gate opens: a held delivery shows
            // in running but not yet in messages.
            changed.wait(guard, [&] { return gateOpen; });
            messages.push_back(m);
            --running;
            changed.notify_all();
            return result;
        };
    }
    // Returns true as soon as at least count messages are stored and false when ms runs out. More
    // than count may be there, so tests that need an exact number check Count as well.
    bool WaitFor(size_t count, int ms = snaptest::kStateWaitMs)
    {
        std::unique_lock<std::mutex> guard(lock);
        return changed.wait_for(guard, std::chrono::milliseconds(ms),
                                [&] { return messages.size() >= count; });
    }
    // Useful with a closed gate only. With an open one, deliver raises and lowers running without
    // giving up the lock, so a waiter would not see it above zero.
    bool WaitRunning(int ms = snaptest::kStateWaitMs)
    {
        std::unique_lock<std::mutex> guard(lock);
        return changed.wait_for(guard, std::chrono::milliseconds(ms), [&] { return running > 0; });
    }
    void Open()
    {
        std::lock_guard<std::mutex> guard(lock);
        gateOpen = true;
        changed.notify_all();
    }
    size_t Count()
    {
        std::lock_guard<std::mutex> guard(lock);
        return messages.size();
    }
};

std::vector<BYTE> HandOverBlock()
{
    // Every byte differs from its neighbours, so a shifted or cut copy cannot pass.
    std::vector<BYTE> block(kHandOverBytes);
    // Neighbours differ by 7 or 8: byte 250 is 214 and byte 251 is 222. The i / 251 term breaks
    // the 256-byte period that i * 7 has alone: byte 0 is 0 but byte 256 is 1, so a copy that is
    // off by exactly 256 bytes is caught too.
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<BYTE>((i * 7 + i / 251) & 0xFF);
    return block;
}

// Builds a WM_COPYDATA message. hasCopyData is set even for an empty block, because a block of no
// bytes is a valid message while WM_COPYDATA without a block is refused. The wParam 0x8002 appears
// as 32770 in the helper's output.
TransportMessage CopyData(std::vector<BYTE> block, ULONG_PTR dwData = 0)
{
    TransportMessage m;
    m.message = WM_COPYDATA;
    m.wParam = 0x8002;
    m.hasCopyData = true;
    m.dwData = dwData;
    m.copyData = std::move(block);
    return m;
}

// A file that cannot be opened gives an empty vector, which then fails the comparison with a
// non-empty block.
std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A raw client: connects to path and writes bytes; the reply (empty when none came).
std::vector<uint8_t> RawExchange(const std::string& path, const std::vector<uint8_t>& bytes,
                                 bool halfClose = true)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, path.c_str());
    std::vector<uint8_t> reply;
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0)
    {
        // Limits each recv to 5 s, so a listener that neither answers nor closes makes the test
        // fail instead of hang.
        timeval tv{5, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        // The listener may refuse a frame and close before it has read everything. MSG_NOSIGNAL
        // turns the resulting SIGPIPE, which would end the test program, into an error return.
        [[maybe_unused]] ssize_t n = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        // Ending the write side shows the listener that no more bytes follow. A frame cut short is
        // then seen as cut at once, not after the time allowed for a slow client, while the read
        // side stays open for the reply.
        if (halfClose)
            shutdown(fd, SHUT_WR);
        uint8_t buf[64];
        // Collects bytes until the listener closes, the timeout passes or an error occurs. The
        // three cases look alike to the caller, which sees just the bytes that came before.
        while ((n = recv(fd, buf, sizeof buf, 0)) > 0)
            reply.insert(reply.end(), buf, buf + n);
    }
    close(fd);
    return reply;
}

// A reply of the wrong size is recorded as a test failure and yields Failed, so the caller's own
// comparison fails as well instead of reading a status from missing bytes.
TransportStatus StatusOf(const std::vector<uint8_t>& reply)
{
    TransportStatus status = TransportStatus::Failed;
    LRESULT result;
    EXPECT_EQ(reply.size(), snap::transport::kReplySize);
    if (reply.size() == snap::transport::kReplySize)
    {
        EXPECT_TRUE(snap::transport::DecodeReply(reply.data(), status, result));
    }
    return status;
}

// Encodes a valid Post frame without a block or buffer. The title is in UTF-16LE bytes, two for
// each character here, so "Frames" takes 12 bytes after the 48-byte header and the frame is 60
// bytes long.
std::vector<uint8_t> PostFrame(const std::wstring& title, UINT message)
{
    TransportMessage m;
    m.message = message;
    return EncodeRequest(FrameKind::Post, snap::Utf16LeBytesFromWide(title), m);
}

// A socket file at path whose listener has gone: bound, then closed.
void PlantStaleSocket(const std::string& path)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, path.c_str());
    // bind creates the file and close does not remove it, so the path stays behind with nobody to
    // accept a connection, as after a crash.
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    close(fd);
}
} // namespace

TEST(WindowTransport, PostsAndSendsReachAnotherProcessByteExact)
{
    const std::string dir = snap::NativePath(snap::GetPrivateTempFolder());
    // The helper listens for the title in its own process and prints one line per message:
    // message, wParam, lParam, dwData and block size, in decimal. It stores a received block in
    // dir.
    snaptest::ChildProcess window({SNAP_PLATFORM_HELPER, "listen", "SnapcrestShellIconWND", dir});
    ASSERT_TRUE(window.Started());
    // Waiting for this line keeps the checks below from running before the helper has bound its
    // socket.
    ASSERT_EQ(window.ReadLine(), "listening");
    EXPECT_TRUE(TransportWindowExists(L"SnapcrestShellIconWND"));
    EXPECT_FALSE(TransportWindowExists(L"snapcrestshelliconwnd")) << "titles are case-sensitive";

    // The second start's pair of tray messages, then its hand-over block.
    ASSERT_TRUE(TransportPostMessage(L"SnapcrestShellIconWND", kTrayMessage, 128, 0x203));
    ASSERT_TRUE(TransportPostMessage(L"SnapcrestShellIconWND", kTrayMessage, 128, 0x202));
    LRESULT result = 0;
    const std::vector<BYTE> block = HandOverBlock();
    ASSERT_TRUE(TransportSendMessage(L"SnapcrestShellIconWND", CopyData(block), 10000, &result))
        << GetLastError();
    EXPECT_EQ(result, TRUE);
    EXPECT_EQ(window.ReadLine(), "32769 128 515 0 0");
    EXPECT_EQ(window.ReadLine(), "32769 128 514 0 0");
    EXPECT_EQ(window.ReadLine(), "74 32770 0 0 133120");
    EXPECT_EQ(ReadFile(dir + "/block-0.bin"), block);

    // Results and parameters keep all 64 bits and their sign.
    TransportMessage plain;
    plain.message = 0x5F4;
    plain.wParam = 0x123456789ull;
    plain.lParam = -5;
    ASSERT_TRUE(TransportSendMessage(L"SnapcrestShellIconWND", plain, 10000, &result));
    // 0x123456789 is 4886718345 and the expected answer is -14660155035. Neither fits in 32 bits,
    // so a cut to 32 bits on the way there or back would show, as would a lost sign.
    EXPECT_EQ(result, -3 * static_cast<LRESULT>(0x123456789ull));
    EXPECT_EQ(window.ReadLine(), "1524 4886718345 -5 0 0");

    // An empty block and a tagged one.
    ASSERT_TRUE(TransportSendMessage(L"SnapcrestShellIconWND", CopyData({}, 7), 10000, &result));
    // dwData is 7 and the size is 0: the tag arrives even when the block has no bytes.
    EXPECT_EQ(window.ReadLine(), "74 32770 0 7 0");

    // The uninstaller's WM_QUIT from outside.
    ASSERT_TRUE(TransportPostMessage(L"SnapcrestShellIconWND", WM_QUIT, 0, 0));
    // WM_QUIT is 18. It is handed over like other messages and does not end the helper, which
    // still holds the title in the next check.
    EXPECT_EQ(window.ReadLine(), "18 0 0 0 0");

    // A second listener for the title, here in another process, is refused.
    EXPECT_EQ(
        CWindowTransportListener::Listen(L"SnapcrestShellIconWND", [](const TransportMessage&) { return 0; }),
        nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);

    // The end of its input is what makes the helper leave. Wait must come before the checks that
    // follow, since the title is free only once the helper has gone.
    window.CloseInput();
    EXPECT_EQ(window.Wait(), 0);
    EXPECT_FALSE(TransportWindowExists(L"SnapcrestShellIconWND"));
    EXPECT_FALSE(TransportPostMessage(L"SnapcrestShellIconWND", kTrayMessage, 128, 0x202));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

TEST(WindowTransport, ListenerKeepsArrivalOrderAndOneTitleHasOneListener)
{
    Inbox inbox;
    auto listener = CWindowTransportListener::Listen(L"Order", inbox.Deliver());
    ASSERT_NE(listener, nullptr);
    const std::string path = snap::TransportSocketPath(L"Order");
    struct stat st
    {
    };
    // lstat looks at the path itself, so a link to a socket would not pass as one.
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    EXPECT_EQ(CWindowTransportListener::Listen(L"Order", inbox.Deliver()), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);

    // The cast comes before the minus sign. Negating the unsigned i first would give 4294967295
    // for i = 1 instead of -1, and the check of the sign would mean nothing.
    for (UINT i = 0; i < 20; ++i)
        ASSERT_TRUE(TransportPostMessage(L"Order", 0x400 + i, i, -static_cast<LPARAM>(i)));
    ASSERT_TRUE(inbox.WaitFor(20));
    for (UINT i = 0; i < 20; ++i)
    {
        EXPECT_EQ(inbox.messages[i].message, 0x400 + i);
        EXPECT_EQ(inbox.messages[i].wParam, i);
        EXPECT_EQ(inbox.messages[i].lParam, -static_cast<LPARAM>(i));
        EXPECT_FALSE(inbox.messages[i].hasCopyData);
    }

    // Destroying the listener removes the socket file, which frees the title: the Listen after it
    // succeeds where the one above was refused.
    listener.reset();
    EXPECT_NE(lstat(path.c_str(), &st), 0) << "the socket file goes with its listener";
    EXPECT_NE(CWindowTransportListener::Listen(L"Order", inbox.Deliver()), nullptr);
}

// Two windows of one title (two instances): only one holds the title's socket, but each has
// an address of its own, and a post to one reaches that one alone.
TEST(WindowTransport, EachWindowOfATitleHasItsOwnAddress)
{
    Inbox first, second;
    auto byTitle = CWindowTransportListener::Listen(L"Twice", first.Deliver());
    // The title's socket and the first window's own address share one Inbox, while the second
    // window has another. Where a message arrives therefore shows which window was reached.
    auto firstOwn = CWindowTransportListener::ListenForWindow(0x1200001, L"Twice", first.Deliver());
    auto secondOwn = CWindowTransportListener::ListenForWindow(0x1400001, L"Twice", second.Deliver());
    ASSERT_NE(byTitle, nullptr);
    ASSERT_NE(firstOwn, nullptr);
    ASSERT_NE(secondOwn, nullptr);
    EXPECT_NE(snap::TransportWindowSocketPath(0x1200001), snap::TransportWindowSocketPath(0x1400001));
    EXPECT_EQ(CWindowTransportListener::ListenForWindow(0x1400001, L"Twice", second.Deliver()), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);

    // The wParams are crossed against the windows: 1 goes to the second and 2 to the first.
    // Mixed-up addresses would show as swapped values, not just as counts.
    ASSERT_TRUE(TransportPostToWindow(0x1400001, L"Twice", WM_QUIT, 1, 0));
    ASSERT_TRUE(TransportPostToWindow(0x1200001, L"Twice", WM_QUIT, 2, 0));
    ASSERT_TRUE(first.WaitFor(1));
    ASSERT_TRUE(second.WaitFor(1));
    EXPECT_EQ(first.messages[0].wParam, 2u);
    EXPECT_EQ(second.messages[0].wParam, 1u);

    // The address checks the title as the title's socket does; an address nobody holds is no
    // window.
    EXPECT_FALSE(TransportPostToWindow(0x1400001, L"twice", WM_QUIT, 1, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    EXPECT_FALSE(TransportPostToWindow(0x1600001, L"Twice", WM_QUIT, 1, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    EXPECT_FALSE(TransportPostToWindow(0, L"Twice", WM_QUIT, 1, 0));
    // Once its listener is gone, the address that worked above counts as no window, like one that
    // was never held.
    secondOwn.reset();
    EXPECT_FALSE(TransportPostToWindow(0x1400001, L"Twice", WM_QUIT, 1, 0));
    // Two messages in total: none of the refused posts reached either window.
    EXPECT_EQ(first.messages.size() + second.messages.size(), 2u);
}

TEST(WindowTransport, SendToAListenerThatDoesNotAnswerTimesOut)
{
    Inbox inbox;
    inbox.gateOpen = false;
    auto listener = CWindowTransportListener::Listen(L"Hung", inbox.Deliver());
    ASSERT_NE(listener, nullptr);

    TransportMessage m;
    m.message = 0x5F4;
    LRESULT result = 99;
    const auto start = std::chrono::steady_clock::now();
    // Deliver is stuck at the closed gate, so no answer can come within the 300 ms. The result is
    // set to 0 on failure, which the starting value of 99 makes visible.
    EXPECT_FALSE(TransportSendMessage(L"Hung", m, 300, &result));
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(GetLastError(), ERROR_TIMEOUT);
    EXPECT_EQ(result, 0);
    // The lower bound leaves 10 ms for clock and timer rounding, and the upper one allows for a
    // busy machine.
    EXPECT_GE(took, std::chrono::milliseconds(290));
    EXPECT_LT(took, std::chrono::milliseconds(1500));

    // Posts are still taken while deliver hangs: the reader queues them.
    EXPECT_TRUE(TransportPostMessage(L"Hung", 0x401, 0, 0));
    // The window still exists, as a hung window does.
    EXPECT_TRUE(TransportWindowExists(L"Hung"));

    // The UI thread may destroy the listener while deliver waits for it.
    ASSERT_TRUE(inbox.WaitRunning());
    const auto stop = std::chrono::steady_clock::now();
    // Must return while deliver still hangs. The gate opens only further down, so a destructor
    // that waited for deliver would never come back.
    listener.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - stop, std::chrono::milliseconds(1000));
    EXPECT_FALSE(TransportWindowExists(L"Hung"));
    // Lets the held call finish while inbox still exists, since that call goes on using it after
    // the listener has gone. It stores one message, and the post of 0x401 that was queued behind
    // it must not follow.
    inbox.Open();
    ASSERT_TRUE(inbox.WaitFor(1));
    // An absence cannot be waited for, so this gives a late delivery 100 ms to appear before the
    // count is checked.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(inbox.Count(), 1u) << "nothing is delivered after the listener is gone";
}

// A first instance that was stopped and runs again must not act on what the second start has
// already reported as failed.
TEST(WindowTransport, MessagesOfSendersThatGaveUpAreDroppedNotDeliveredLate)
{
    const std::string dir = snap::NativePath(snap::GetPrivateTempFolder());
    snaptest::ChildProcess window({SNAP_PLATFORM_HELPER, "listen", "Stopped", dir});
    ASSERT_TRUE(window.Started());
    ASSERT_EQ(window.ReadLine(), "listening");
    // Runs again whatever happens below, or its end would never come.
    struct Resume
    {
        pid_t pid;
        ~Resume() { kill(pid, SIGCONT); }
    } resume{window.Pid()};
    ASSERT_EQ(kill(window.Pid(), SIGSTOP), 0);
    int status = 0;
    // SIGSTOP takes effect some time after kill returns. WUNTRACED makes waitpid report a stopped
    // child as well as an ended one, so the posts below start when the helper can no longer
    // answer.
    ASSERT_EQ(waitpid(window.Pid(), &status, WUNTRACED), window.Pid()) << "all its threads have stopped";
    ASSERT_TRUE(WIFSTOPPED(status));

    const auto start = std::chrono::steady_clock::now();
    // The kernel can still complete the connection for a stopped process and buffer the frame, so
    // the sender fails by waiting in vain for the answer, not by finding no listener.
    EXPECT_FALSE(TransportPostMessage(L"Stopped", 0x401, 0, 0));
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(GetLastError(), ERROR_TIMEOUT);
    // Longer than the listener gives one cut-short frame, far shorter than a person waits.
    EXPECT_GE(took, std::chrono::milliseconds(2400));
    EXPECT_LT(took, std::chrono::milliseconds(3500));
    LRESULT result = 5;
    EXPECT_FALSE(TransportSendMessage(L"Stopped", CopyData({1, 2, 3}), 300, &result));
    EXPECT_EQ(GetLastError(), ERROR_TIMEOUT);

    ASSERT_EQ(kill(window.Pid(), SIGCONT), 0);
    // Sent after the helper runs again, so it arrives behind the two abandoned messages. 0x403 is
    // 1027, and since that is the first line printed, neither of the earlier two was delivered.
    EXPECT_TRUE(TransportPostMessage(L"Stopped", 0x403, 1, 2)) << GetLastError();
    EXPECT_EQ(window.ReadLine(), "1027 1 2 0 0") << "the given-up post and send were dropped";
    window.CloseInput();
    EXPECT_EQ(window.Wait(), 0);
}

TEST(WindowTransport, FullQueueAndThrowingReceiverFailTheSender)
{
    Inbox inbox;
    inbox.gateOpen = false;
    auto listener = CWindowTransportListener::Listen(L"Busy", inbox.Deliver());
    ASSERT_NE(listener, nullptr);
    ASSERT_TRUE(TransportPostMessage(L"Busy", 0x400, 0, 0));
    // The first message must have left the queue for deliver before the loop starts. If it were
    // still queued, the last of the 256 posts could be refused.
    ASSERT_TRUE(inbox.WaitRunning());
    // One is in deliver; 256 more fill the queue.
    for (int i = 0; i < 256; ++i)
        ASSERT_TRUE(TransportPostMessage(L"Busy", 0x401, 0, 0)) << i;
    // The 258th post: one message is in deliver and 256 wait. The sender learns at once that the
    // queue is full, and the message is not kept.
    EXPECT_FALSE(TransportPostMessage(L"Busy", 0x402, 0, 0));
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_QUOTA);
    inbox.Open();
    // 1 held message and 256 queued ones make 257. The refused post is not among them.
    ASSERT_TRUE(inbox.WaitFor(257));
    listener.reset();

    // An exception in the callback must not leave the listener's thread, where it would end the
    // process. The sender sees it as a failed call with an error of its own.
    auto throwing = CWindowTransportListener::Listen(
        L"Throws", [](const TransportMessage&) -> LRESULT { throw std::runtime_error("handler failed"); });
    ASSERT_NE(throwing, nullptr);
    TransportMessage m;
    m.message = 0x401;
    LRESULT result;
    EXPECT_FALSE(TransportSendMessage(L"Throws", m, 5000, &result));
    EXPECT_EQ(GetLastError(), ERROR_UNHANDLED_EXCEPTION);
}

TEST(WindowTransport, CallerMistakesAreRefusedBeforeSending)
{
    Inbox inbox;
    auto listener = CWindowTransportListener::Listen(L"Args", inbox.Deliver());
    ASSERT_NE(listener, nullptr);
    // Changing only the message number leaves hasCopyData set, which gives a block on a message
    // that may not carry one.
    TransportMessage blockOnOther = CopyData({1, 2, 3});
    blockOnOther.message = 0x401;
    TransportMessage copyWithoutBlock;
    copyWithoutBlock.message = WM_COPYDATA;
    struct Case
    {
        const char* what;
        TransportMessage message;
        DWORD error;
    };
    const Case cases[] = {
        {"a block on another message", blockOnOther, ERROR_INVALID_PARAMETER},
        {"WM_COPYDATA without a block", copyWithoutBlock, ERROR_INVALID_PARAMETER},
        {"a block over 1 MiB", CopyData(std::vector<BYTE>(snap::kMaxCopyDataBytes + 1)),
         ERROR_INVALID_PARAMETER},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Starts at a value other than 0 so that the check below proves the failed call cleared
        // it.
        LRESULT result = 5;
        EXPECT_FALSE(TransportSendMessage(L"Args", c.message, 5000, &result));
        EXPECT_EQ(GetLastError(), c.error);
        EXPECT_EQ(result, 0);
    }
    // WM_COPYDATA can be sent but not posted, as in Win32, where its data is valid only while the
    // sender waits.
    EXPECT_FALSE(TransportPostMessage(L"Args", WM_COPYDATA, 0, 0));
    EXPECT_EQ(GetLastError(), ERROR_MESSAGE_SYNC_ONLY);
    EXPECT_FALSE(TransportPostMessage(L"", 0x401, 0, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(TransportPostMessage(std::wstring(snap::kMaxTransportTitleChars + 1, L'x'), 0x401, 0, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // Count shows that the errors above came before anything was delivered, not after.
    EXPECT_EQ(inbox.Count(), 0u);

    // The largest block goes through whole.
    LRESULT result = 0;
    // The last byte differs from the rest, so a block that lost its end or was filled up with the
    // common byte does not compare equal. The length is exactly the cap, one byte less than the
    // refused block above.
    std::vector<BYTE> largest(snap::kMaxCopyDataBytes, 0x5A);
    largest.back() = 0xA5;
    ASSERT_TRUE(TransportSendMessage(L"Args", CopyData(largest), 10000, &result));
    EXPECT_EQ(result, 42);
    ASSERT_TRUE(inbox.WaitFor(1));
    EXPECT_EQ(inbox.messages[0].copyData, largest);
}

TEST(WindowTransport, MalformedFramesAreRefusedAndTheListenerGoesOn)
{
    Inbox inbox;
    auto listener = CWindowTransportListener::Listen(L"Frames", inbox.Deliver());
    ASSERT_NE(listener, nullptr);
    const std::string path = snap::TransportSocketPath(L"Frames");
    const std::vector<uint8_t> good = PostFrame(L"Frames", 0x401);

    // Overwrites one 32-bit little-endian field of a valid frame and leaves the rest alone. The
    // fields are magic at 0, kind at 4, message at 8, flags at 12, wParam at 16, lParam at 24,
    // dwData at 32, title bytes at 40, and block or buffer bytes at 44, with the title from 48 on.
    // As an example, with(0, 0x4D574354) starts the frame with T, C, W, M instead of S, C, W, M.
    auto with = [&](size_t offset, uint32_t value)
    {
        std::vector<uint8_t> f = good;
        for (int i = 0; i < 4; ++i)
            f[offset + i] = uint8_t(value >> (8 * i));
        return f;
    };
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        bool answered; // BadFrame or WrongWindow comes back; a cut frame gets no answer
        // Not looked at when answered is false. The Ok in those rows just fills the field.
        TransportStatus status;
    };
    // Like with, but on a Send frame that carries a 4-byte buffer. A posted frame with a buffer is
    // already refused, so rules about the buffer itself need a frame that is valid up to the
    // patched field.
    auto sentBuffer = [&](size_t offset, uint32_t value)
    {
        TransportMessage m;
        m.message = 0x401;
        m.hasBuffer = true;
        m.buffer = {4, 0, 0, 0};
        std::vector<uint8_t> f = EncodeRequest(FrameKind::Send, snap::Utf16LeBytesFromWide(L"Frames"), m);
        for (int i = 0; i < 4; ++i)
            f[offset + i] = uint8_t(value >> (8 * i));
        return f;
    };
    std::vector<uint8_t> cut = good;
    // Leaves 59 of 60 bytes: the header is complete and announces a 12-byte title of which 11
    // bytes arrive.
    cut.resize(good.size() - 1);
    // 20 of the header's 48 bytes, so even the length fields are missing.
    std::vector<uint8_t> headerOnly(good.begin(), good.begin() + 20);
    const Case cases[] = {
        {"block length over the cap", with(44, uint32_t(snap::kMaxCopyDataBytes + 1)), true,
         TransportStatus::BadFrame},
        {"block length of 4 GiB - 1", with(44, 0xFFFFFFFFu), true, TransportStatus::BadFrame},
        {"title length odd", with(40, 11), true, TransportStatus::BadFrame},
        {"title length 0", with(40, 0), true, TransportStatus::BadFrame},
        {"title length over the cap", with(40, 2 * snap::kMaxTransportTitleChars + 2), true,
         TransportStatus::BadFrame},
        {"wrong magic", with(0, 0x4D574354), true, TransportStatus::BadFrame},
        {"unknown kind", with(4, 3), true, TransportStatus::BadFrame},
        {"unknown flag", with(12, 4), true, TransportStatus::BadFrame},
        {"posted buffer", with(12, 2), true, TransportStatus::BadFrame},
        {"block and buffer", with(12, 3), true, TransportStatus::BadFrame},
        {"buffer with an lParam", sentBuffer(24, 5), true, TransportStatus::BadFrame},
        {"buffer on WM_COPYDATA", sentBuffer(8, WM_COPYDATA), true, TransportStatus::BadFrame},
        {"buffer length over the cap", sentBuffer(44, uint32_t(snap::kMaxCopyDataBytes + 1)), true,
         TransportStatus::BadFrame},
        {"posted WM_COPYDATA", with(8, WM_COPYDATA), true, TransportStatus::BadFrame},
        {"another window's title", PostFrame(L"Framez", 0x401), true, TransportStatus::WrongWindow},
        {"cut in the title", cut, false, TransportStatus::Ok},
        {"cut in the header", headerOnly, false, TransportStatus::Ok},
        {"nothing", {}, false, TransportStatus::Ok},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> reply = RawExchange(path, c.bytes);
        if (c.answered)
            EXPECT_EQ(StatusOf(reply), c.status);
        else
            EXPECT_TRUE(reply.empty());
    }

    // A client that stops in the middle holds the reader for at most 2 s.
    {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strcpy(addr.sun_path, path.c_str());
        ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        // Stops inside the 48-byte header and keeps the connection open. Unlike the cut frames
        // above, the listener sees no end and has to give up by its own clock.
        ASSERT_EQ(send(fd, good.data(), 30, MSG_NOSIGNAL), 30);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_TRUE(TransportPostMessage(L"Frames", 0x402, 0, 0)) << GetLastError();
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(4000));
        close(fd);
    }
    EXPECT_EQ(StatusOf(RawExchange(path, good)), TransportStatus::Ok);
    // The post made beside the stuck client comes first and the raw frame second. The refused
    // frames and the half-sent one left nothing in the inbox.
    ASSERT_TRUE(inbox.WaitFor(2));
    EXPECT_EQ(inbox.messages[0].message, 0x402u);
    EXPECT_EQ(inbox.messages[1].message, 0x401u);
    EXPECT_EQ(inbox.Count(), 2u) << "no refused frame was delivered";
}

TEST(WindowTransport, ClientsThatHoldTheirFramesBackHoldOnlyThemselves)
{
    Inbox inbox;
    auto listener = CWindowTransportListener::Listen(L"Slow", inbox.Deliver());
    ASSERT_NE(listener, nullptr);
    const std::string path = snap::TransportSocketPath(L"Slow");
    const std::vector<uint8_t> good = PostFrame(L"Slow", 0x401);
    // Eight connections of one client: four that send nothing, four that stop inside the
    // header. Each may take 2 s for its frame, but not from the others.
    std::vector<int> held;
    // Even connections send nothing and odd ones send 10 bytes. Served one after another at 2 s
    // each, the eight would take 16 s, and the limit of 1.5 s for three posts is below the time of
    // even one.
    for (int i = 0; i < 8; ++i)
    {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strcpy(addr.sun_path, path.c_str());
        ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        if (i % 2)
        {
            ASSERT_EQ(send(fd, good.data(), 10, MSG_NOSIGNAL), 10);
        }
        held.push_back(fd);
    }
    const auto start = std::chrono::steady_clock::now();
    for (UINT message = 0x402; message < 0x405; ++message)
        EXPECT_TRUE(TransportPostMessage(L"Slow", message, 0, 0)) << GetLastError();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
    ASSERT_TRUE(inbox.WaitFor(3));
    // Their time over, the held connections are closed without an answer.
    for (const int fd : held)
    {
        // The end of a connection also makes a socket readable, so poll returns for it. The recv
        // result of 0 then tells that end from a reply, which would give at least one byte.
        pollfd p{fd, POLLIN, 0};
        EXPECT_EQ(poll(&p, 1, 5000), 1);
        char byte = 0;
        EXPECT_EQ(recv(fd, &byte, 1, MSG_DONTWAIT), 0) << "no answer, then the end";
        close(fd);
    }
    EXPECT_EQ(inbox.Count(), 3u);
}

TEST(WindowTransport, StaleSocketOfACrashedProcessIsReplaced)
{
    const std::string path = snap::TransportSocketPath(L"Crashed");
    // The file exists but no process listens on it. Clients must report that as no window, and a
    // new listener must take the path over instead of reporting the title as taken.
    PlantStaleSocket(path);
    EXPECT_FALSE(TransportWindowExists(L"Crashed"));
    EXPECT_FALSE(TransportPostMessage(L"Crashed", 0x401, 0, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);

    Inbox inbox;
    auto listener = CWindowTransportListener::Listen(L"Crashed", inbox.Deliver());
    ASSERT_NE(listener, nullptr) << GetLastError();
    EXPECT_TRUE(TransportPostMessage(L"Crashed", 0x401, 0, 0));
    EXPECT_TRUE(inbox.WaitFor(1));
}

TEST(WindowTransport, PlantedLinkIsNeverFollowed)
{
    // A live listener elsewhere, and a link to it where the title's socket belongs.
    const std::string elsewhere = snap::NativePath(snap::GetPrivateTempFolder()) + "/target.sock";
    // The link's target accepts connections, so a client that followed the link would succeed. A
    // dead target would let the test pass for the wrong reason.
    const int target = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, elsewhere.c_str());
    ASSERT_EQ(bind(target, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(listen(target, 4), 0);
    const std::string path = snap::TransportSocketPath(L"Linked");
    ASSERT_EQ(symlink(elsewhere.c_str(), path.c_str()), 0);

    EXPECT_FALSE(TransportWindowExists(L"Linked"));
    EXPECT_FALSE(TransportPostMessage(L"Linked", 0x401, 0, 0));
    // The error differs from that for a missing window: something is at the path, but it is not a
    // socket that may be used.
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(CWindowTransportListener::Listen(L"Linked", [](const TransportMessage&) { return 0; }),
              nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);

    struct stat st
    {
    };
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link is left for the user to see";
    ASSERT_EQ(lstat(elsewhere.c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    // A listening socket becomes readable when a connection waits to be accepted. This test never
    // accepts, so 0 means that none was made at any time since listen.
    pollfd p{target, POLLIN, 0};
    EXPECT_EQ(poll(&p, 1, 0), 0) << "nobody connected to the link's target";
    close(target);
    // No listener took the path, so none will remove the link, and it would stay in the runtime
    // folder.
    unlink(path.c_str());
}

TEST(WindowTransport, SocketsLiveInAPrivateFolder)
{
    // XDG_RUNTIME_DIR must be set for the test run, since a std::string cannot be made from null.
    // rfind with position 0 looks at the start alone, so a result of 0 means that the path begins
    // with the folder.
    const std::string runtime = std::getenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(snap::TransportSocketPath(L"T").rfind(runtime + "/wnd-", 0), 0u);

    // A runtime folder that others can read is not used: the private cache folder is.
    const std::string open = snap::NativePath(snap::GetPrivateTempFolder()) + "/open-runtime";
    ASSERT_EQ(mkdir(open.c_str(), 0755), 0);
    // The umask cuts the mode given to mkdir: with 077 the folder would be 0700 and so acceptable.
    // chmod is not subject to it and gives 0755 for certain.
    chmod(open.c_str(), 0755);
    ScopedEnv env("XDG_RUNTIME_DIR", open.c_str());
    auto listener = CWindowTransportListener::Listen(L"Private", [](const TransportMessage&) { return 0; });
    ASSERT_NE(listener, nullptr);
    const std::string path = snap::TransportSocketPath(L"Private");
    // Here npos means that the path does not begin with the open folder.
    EXPECT_EQ(path.rfind(open, 0), std::string::npos);
    const std::string folder = path.substr(0, path.rfind('/'));
    struct stat st
    {
    };
    ASSERT_EQ(lstat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, geteuid());
    // The client works out the path from the same environment, so it must fall back to the same
    // folder as the listener or it would not find it.
    EXPECT_TRUE(TransportWindowExists(L"Private"));
}

TEST(WindowTransport, DisplayPartOfTheName)
{
    struct Case
    {
        const char* display;
        const char* name;
    };
    // The screen number after the dot is dropped, since the screens of one display share their
    // windows, and so is the host "unix", which names the local display. A real host name stays,
    // and ":10" keeps both digits. An unset and an empty variable give the same name.
    const Case cases[] = {
        {nullptr, "nodisplay"},
        {"", "nodisplay"},
        {":0", ":0"},
        {":0.0", ":0"},
        {":0.1", ":0"},
        {"unix:0", ":0"},
        {":10", ":10"},
        {"localhost:10.0", "localhost:10"},
        {"host.example:1", "host.example:1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(snap::NormalisedDisplayName(c.display), c.name) << (c.display ? c.display : "(unset)");

    std::string onZero, onZeroZero, onOne, none;
    {
        ScopedEnv env("DISPLAY", ":0");
        onZero = snap::TransportSocketPath(L"T");
    }
    {
        ScopedEnv env("DISPLAY", ":0.0");
        onZeroZero = snap::TransportSocketPath(L"T");
    }
    {
        ScopedEnv env("DISPLAY", ":1");
        onOne = snap::TransportSocketPath(L"T");
    }
    // Read after the three scopes have ended, so DISPLAY has its outer value again. The nodisplay
    // check below needs that value to be unset or empty when the tests run.
    none = snap::TransportSocketPath(L"T");
    EXPECT_EQ(onZero, onZeroZero);
    EXPECT_NE(onZero, onOne);
    EXPECT_NE(none, onZero);
    EXPECT_NE(none.find("/wnd-nodisplay-"), std::string::npos) << none;
    // The colon of ":0" appears as %3A in the file name.
    EXPECT_NE(onZero.find("/wnd-%3A0-"), std::string::npos) << onZero;
    EXPECT_NE(snap::TransportSocketPath(L"U"), none);

    // A listener on one display is not found from another.
    ScopedEnv env("DISPLAY", ":0");
    auto listener = CWindowTransportListener::Listen(L"Shown", [](const TransportMessage&) { return 0; });
    ASSERT_NE(listener, nullptr);
    {
        ScopedEnv same("DISPLAY", ":0.0");
        EXPECT_TRUE(TransportWindowExists(L"Shown"));
    }
    // Declared after the listener and so destroyed before it: DISPLAY is back at ":0" when the
    // listener closes.
    ScopedEnv other("DISPLAY", ":1");
    EXPECT_FALSE(TransportWindowExists(L"Shown"));
}

TEST(WindowTransportFrame, RequestBytesAsTheFormatDefines)
{
    TransportMessage m = CopyData({0xDE, 0xAD}, 0x1122334455667788ull);
    m.wParam = 0x8002;
    const std::vector<uint8_t> frame = EncodeRequest(FrameKind::Send, snap::Utf16LeBytesFromWide(L"Ab"), m);
    // 48 header bytes, 4 of title and 2 of block make 54. Numbers are little-endian: wParam 0x8002
    // is 02 80 and six zeros, and dwData starts with its lowest byte 88. Client and listener may
    // be separately started programs, so a change in these bytes needs both sides to change.
    const std::vector<uint8_t> expected = {
        'S',  'C',  'W',  'M',  2, 0, 0, 0, 0x4A, 0, 0, 0, 1,   0, 0,    0,    0x02, 0x80,
        0,    0,    0,    0,    0, 0, 0, 0, 0,    0, 0, 0, 0,   0, 0x88, 0x77, 0x66, 0x55,
        0x44, 0x33, 0x22, 0x11, 4, 0, 0, 0, 2,    0, 0, 0, 'A', 0, 'b',  0,    0xDE, 0xAD};
    EXPECT_EQ(frame, expected);

    snap::transport::RequestHeader h;
    std::vector<uint8_t> title;
    TransportMessage back;
    ASSERT_TRUE(snap::transport::DecodeRequest(frame.data(), frame.size(), h, title, back));
    EXPECT_EQ(back.copyData, m.copyData);
    EXPECT_EQ(back.dwData, m.dwData);
    EXPECT_EQ(title, snap::Utf16LeBytesFromWide(L"Ab"));
    // The lengths in the header must account for the frame exactly. 53 bytes are too few and 55
    // are too many, so trailing bytes are refused rather than ignored.
    EXPECT_FALSE(snap::transport::DecodeRequest(frame.data(), frame.size() - 1, h, title, back));
    std::vector<uint8_t> longer = frame;
    longer.push_back(0);
    EXPECT_FALSE(snap::transport::DecodeRequest(longer.data(), longer.size(), h, title, back));

    const auto reply = snap::transport::EncodeReply(TransportStatus::Busy, -2);
    // Four bytes of magic, the status as 32 bits (Busy is 3) and the result as 64 bits: 16 bytes.
    // -2 is FE followed by seven FF, which keeps the sign.
    const std::vector<uint8_t> expectedReply = {'S',  'C',  'W',  'R',  3,    0,    0,    0,
                                                0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(std::vector<uint8_t>(reply.begin(), reply.end()), expectedReply);
}

// A sent message's buffer: the request's bytes, and the reply that carries what the receiver
// wrote back after its 16 bytes.
TEST(WindowTransportFrame, BufferRequestAndReplyBytes)
{
    TransportMessage m;
    m.message = 0xC4;
    m.wParam = 3;
    m.lParam = 0x7777; // a pointer of the sender's: never on the wire
    m.hasBuffer = true;
    m.buffer = {6, 0, 0, 0};
    const std::vector<uint8_t> frame = EncodeRequest(FrameKind::Send, snap::Utf16LeBytesFromWide(L"E"), m);
    // clang-format off
    const std::vector<uint8_t> expected = {
        'S', 'C', 'W', 'M',  2, 0, 0, 0,  0xC4, 0, 0, 0,  2, 0, 0, 0,
        3, 0, 0, 0, 0, 0, 0, 0,   // wParam
        0, 0, 0, 0, 0, 0, 0, 0,   // lParam
        0, 0, 0, 0, 0, 0, 0, 0,   // dwData
        2, 0, 0, 0,  4, 0, 0, 0,  // title and buffer byte counts
        'E', 0,  6, 0, 0, 0};
    // clang-format on
    EXPECT_EQ(frame, expected);
    snap::transport::RequestHeader h;
    std::vector<uint8_t> title;
    TransportMessage back;
    ASSERT_TRUE(snap::transport::DecodeRequest(frame.data(), frame.size(), h, title, back));
    EXPECT_TRUE(back.hasBuffer);
    EXPECT_FALSE(back.hasCopyData);
    EXPECT_EQ(back.buffer, m.buffer);
    EXPECT_TRUE(back.copyData.empty());
    // The sender's lParam was 0x7777, but the frame carries 0: a pointer means nothing in another
    // process, and the receiver has to supply its own.
    EXPECT_EQ(back.lParam, 0);

    const std::vector<uint8_t> reply = snap::transport::EncodeBufferReply(1, {'a', 0});
    const std::vector<uint8_t> expectedReply = {'S', 'C', 'W', 'R', 0, 0, 0, 0, 1, 0,   0,
                                                0,   0,   0,   0,   0, 2, 0, 0, 0, 'a', 0};
    EXPECT_EQ(reply, expectedReply);
    uint32_t count = 0;
    // The count follows the 16-byte reply head, and the second argument is the size of the buffer
    // the sender offered. A count of 2 fits in 4 and just fits in 2, but is refused for 1, before
    // any bytes are taken in.
    EXPECT_TRUE(snap::transport::DecodeBufferReplyLength(reply.data() + 16, 4, count));
    EXPECT_EQ(count, 2u);
    EXPECT_TRUE(snap::transport::DecodeBufferReplyLength(reply.data() + 16, 2, count));
    EXPECT_FALSE(snap::transport::DecodeBufferReplyLength(reply.data() + 16, 1, count)) << "over the buffer";
}

namespace
{
// A listener at a window's address that reads one request whole and answers with reply's
// bytes, then hangs up: what a faulty or hostile peer could send.
class FakeWindowListener
{
public:
    // requestBytes must be the exact size of the request. With a larger number the thread would
    // wait for bytes that never come, and with a smaller one it would answer and close with part
    // of the request unread.
    FakeWindowListener(unsigned long window, size_t requestBytes, std::vector<uint8_t> reply)
    {
        const std::string path = snap::TransportWindowSocketPath(window);
        // bind fails when the path exists, so a file left at this address has to go first.
        unlink(path.c_str());
        m_fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strcpy(addr.sun_path, path.c_str());
        // Both calls are made before the constructor returns, so a client can connect right away
        // even if the thread has not yet reached accept. The connection waits in the backlog.
        m_ok = bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && listen(m_fd, 1) == 0;
        m_path = path;
        // Started last, because the thread uses m_fd as soon as it runs.
        m_thread = std::thread(
            [this, requestBytes, reply = std::move(reply)]
            {
                const int c = accept(m_fd, nullptr, nullptr);
                if (c < 0)
                    return;
                std::vector<uint8_t> request(requestBytes);
                size_t got = 0;
                // A stream socket may hand over the request in pieces, so one recv is not enough.
                while (got < request.size())
                {
                    const ssize_t n = recv(c, request.data() + got, request.size() - got, 0);
                    if (n <= 0)
                        break;
                    got += size_t(n);
                }
                [[maybe_unused]] ssize_t sent = send(c, reply.data(), reply.size(), MSG_NOSIGNAL);
                close(c);
            });
    }
    ~FakeWindowListener()
    {
        // Wakes the thread if it is still in accept because no client came, or join would wait for
        // ever. The descriptor is closed after join, so the thread cannot be left using a number
        // that has been closed or given to another file.
        shutdown(m_fd, SHUT_RDWR);
        m_thread.join();
        close(m_fd);
        unlink(m_path.c_str());
    }
    bool Ok() const { return m_ok; }

private:
    int m_fd = -1;
    bool m_ok = false;
    std::string m_path;
    std::thread m_thread;
};
} // namespace

// A buffer goes to the receiver and what it wrote comes back; a receiver that writes past the
// buffer fails the call; a reply that claims more than the buffer, or ends early, is refused.
TEST(WindowTransport, BufferGoesBothWaysAndBadRepliesAreRefused)
{
    constexpr unsigned long kWindow = 0x1600001;
    // Writes the buffer back in reverse, so an echo of the request cannot pass for the receiver's
    // bytes. For message 0x402 it adds a byte: 5 bytes for a buffer of 4, which is one too many.
    const TransportReplyDeliver reverse = [](const TransportMessage& m, std::vector<BYTE>& written) -> LRESULT
    {
        written.assign(m.buffer.rbegin(), m.buffer.rend());
        if (m.message == 0x402)
            written.push_back(0);
        return LRESULT(m.buffer.size());
    };
    {
        auto listener = CWindowTransportListener::ListenForWindow(kWindow, L"Buffers", reverse);
        ASSERT_NE(listener, nullptr);
        TransportMessage m;
        m.message = 0x401;
        m.hasBuffer = true;
        m.buffer = {1, 2, 3, 4};
        LRESULT result = 0;
        // Starts with a byte that no reply contains, to show that the call replaces the vector and
        // does not append to it.
        std::vector<BYTE> written{9};
        ASSERT_TRUE(TransportSendToWindow(kWindow, L"Buffers", m, 10000, &result, &written))
            << GetLastError();
        EXPECT_EQ(result, 4);
        EXPECT_EQ(written, (std::vector<BYTE>{4, 3, 2, 1}));

        m.message = 0x402;
        EXPECT_FALSE(TransportSendToWindow(kWindow, L"Buffers", m, 10000, &result, &written));
        EXPECT_EQ(GetLastError(), ERROR_UNHANDLED_EXCEPTION);
        // The bytes of the successful call before are gone too: a failed call leaves nothing that
        // could be taken for an answer.
        EXPECT_TRUE(written.empty());

        // Caller mistakes, refused before sending.
        TransportMessage copy = CopyData({1});
        copy.hasBuffer = true;
        copy.buffer = {1, 2};
        TransportMessage stray;
        stray.message = 0x401;
        stray.buffer = {1, 2};
        TransportMessage huge;
        huge.message = 0x401;
        huge.hasBuffer = true;
        huge.buffer.assign(snap::kMaxCopyDataBytes + 1, 0);
        for (const TransportMessage* wrong : {&copy, &stray, &huge})
        {
            EXPECT_FALSE(TransportSendToWindow(kWindow, L"Buffers", *wrong, 10000, &result, &written));
            EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
        }
    }

    TransportMessage m;
    m.message = 0x401;
    m.hasBuffer = true;
    m.buffer = {1, 2, 3, 4};
    // 48 header bytes, 14 for the title "Buffers" and 4 for the buffer make 66. The window number
    // is not part of the frame, so the size holds for any address.
    const size_t requestBytes =
        EncodeRequest(FrameKind::Send, snap::Utf16LeBytesFromWide(L"Buffers"), m).size();
    // Keeps the first 16 bytes of a valid reply and adds its own count and bytes, so the two can
    // disagree. reply(4, {5, 6}) announces four bytes and ends after two. With withCount false the
    // reply stops where the count should begin.
    auto reply = [](uint32_t count, std::vector<uint8_t> bytes, bool withCount = true)
    {
        std::vector<uint8_t> r = snap::transport::EncodeBufferReply(7, bytes);
        r.resize(16);
        if (withCount)
            for (int i = 0; i < 4; ++i)
                r.push_back(uint8_t(count >> (8 * i)));
        r.insert(r.end(), bytes.begin(), bytes.end());
        return r;
    };
    struct Case
    {
        const char* what;
        std::vector<uint8_t> reply;
        DWORD error; // ERROR_SUCCESS: accepted
        std::vector<BYTE> written;
    };
    const Case cases[] = {
        {"whole", reply(2, {5, 6}), ERROR_SUCCESS, {5, 6}},
        {"nothing written", reply(0, {}), ERROR_SUCCESS, {}},
        {"as long as the buffer", reply(4, {5, 6, 7, 8}), ERROR_SUCCESS, {5, 6, 7, 8}},
        {"count over the buffer", reply(5, {5, 6, 7, 8, 9}), ERROR_INVALID_DATA, {}},
        {"count of 4 GiB - 1", reply(0xFFFFFFFFu, {}), ERROR_INVALID_DATA, {}},
        {"cut in the bytes", reply(4, {5, 6}), ERROR_BROKEN_PIPE, {}},
        {"cut in the count",
         [&]
         {
             auto r = reply(2, {}, false);
             r.push_back(2);
             return r;
         }(),
         ERROR_BROKEN_PIPE,
         {}},
        {"no count at all", reply(0, {}, false), ERROR_BROKEN_PIPE, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each row gets a new listener at the same address. It serves one connection, and its
        // destructor removes the file before the next row binds it again.
        FakeWindowListener fake(0x1800001, requestBytes, c.reply);
        ASSERT_TRUE(fake.Ok());
        LRESULT result = -1;
        std::vector<BYTE> written{9};
        const BOOL ok = TransportSendToWindow(0x1800001, L"Buffers", m, 10000, &result, &written);
        // The two kinds of failure have different errors: a count over the 4-byte buffer is
        // invalid data, while a reply that ends before its announced length is a broken pipe. A
        // count equal to the buffer is accepted.
        EXPECT_EQ(ok, c.error == ERROR_SUCCESS);
        if (!ok)
        {
            EXPECT_EQ(GetLastError(), c.error);
            EXPECT_EQ(result, 0);
        }
        else
        {
            EXPECT_EQ(result, 7);
        }
        EXPECT_EQ(written, c.written);
    }
}

// Peers of another user, made by a root test run: a forked child takes the user id of nobody
// and keeps only the right to pass folder permissions, so that it reaches the private folder
// as another user would reach a socket it could see.
namespace
{
bool BecomeNobodyKeepingFolderAccess()
{
    // The order matters. PR_SET_KEEPCAPS keeps the permitted capabilities when the user id leaves
    // 0, and the group ids must change while the process still has the right to do so. The change
    // of user clears the effective set, which is why capset follows.
    if (prctl(PR_SET_KEEPCAPS, 1) != 0 || setresgid(65534, 65534, 65534) != 0 ||
        setresuid(65534, 65534, 65534) != 0)
        return false;
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    // The other capabilities are given up here. Both kept ones have numbers below 32, so their
    // bits belong in data[0], and data[1] stays zero.
    data[0].effective = data[0].permitted = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
    return syscall(SYS_capset, &header, data) == 0;
}

bool CanChangeUser()
{
    return geteuid() == 0;
}
} // namespace

TEST(WindowTransport, ListenerRefusesAPeerOfAnotherUser)
{
    if (!CanChangeUser())
        GTEST_SKIP() << "needs root to run a client as another user";
    Inbox inbox;
    auto listener = CWindowTransportListener::Listen(L"Guarded", inbox.Deliver());
    ASSERT_NE(listener, nullptr);
    const std::string path = snap::TransportSocketPath(L"Guarded");
    const std::vector<uint8_t> frame = PostFrame(L"Guarded", 0x401);
    // The address and the frame are prepared before fork. In the child of a program with threads,
    // allocating memory could wait for a lock whose holder was not copied.
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, path.c_str());

    const pid_t child = fork();
    if (child == 0)
    {
        // Only system calls from here on: the parent has threads.
        if (!BecomeNobodyKeepingFolderAccess())
            _exit(10);
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
            _exit(11);
        // The listener may answer and close before it has read the frame: a failed write
        // (without SIGPIPE) still leaves its answer to read.
        (void)!send(fd, frame.data(), frame.size(), MSG_NOSIGNAL);
        // Size of a plain reply: magic, status and result. The loop collects it in pieces if need
        // be, and an early end of the connection leaves with 13, so that each failed step has its
        // own exit code.
        uint8_t reply[16];
        size_t got = 0;
        while (got < sizeof reply)
        {
            const ssize_t n = read(fd, reply + got, sizeof reply - got);
            if (n <= 0)
                _exit(13);
            got += size_t(n);
        }
        // The status follows the four magic bytes in little-endian order, so byte 4 is its lowest
        // byte. An exit code carries 8 bits, enough for these small values.
        _exit(reply[4]); // the status
    }
    ASSERT_GT(child, 0);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), int(TransportStatus::AccessDenied));
    // Gives a frame that was wrongly accepted 100 ms to reach the inbox before the count is
    // checked.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(inbox.Count(), 0u);
    // The same frame from this user is taken.
    EXPECT_EQ(StatusOf(RawExchange(path, frame)), TransportStatus::Ok);
}

TEST(WindowTransport, ClientRefusesAListenerOfAnotherUser)
{
    if (!CanChangeUser())
        GTEST_SKIP() << "needs root to run a listener as another user";
    // The socket file is this user's; the process listening on it is not (SO_PEERCRED of a
    // listening socket names whoever called listen).
    const std::string path = snap::TransportSocketPath(L"Impostor");
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, path.c_str());
    // ready tells the parent that the child is listening. done carries no data: the child waits on
    // it until the parent closes its end.
    int ready[2], done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    const pid_t child = fork();
    if (child == 0)
    {
        close(ready[0]);
        // The child must drop its own copy of the write end. Otherwise its read from done would
        // never see the end, and the parent would wait for it without limit.
        close(done[1]);
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        // bind runs before the change of user, so the file belongs to this user, and listen after
        // it, so the peer credentials name nobody. In another order the file's owner alone would
        // give the other user away, and the check of the peer would go untested.
        if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            !BecomeNobodyKeepingFolderAccess() || listen(fd, 4) != 0)
            _exit(1);
        char c = 1;
        [[maybe_unused]] ssize_t n = write(ready[1], &c, 1);
        n = read(done[0], &c, 1);
        _exit(0);
    }
    ASSERT_GT(child, 0);
    // With this copy closed, a child that leaves early ends the pipe. The read below then returns
    // 0 and the test fails instead of waiting.
    close(ready[1]);
    close(done[0]);
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);

    EXPECT_FALSE(TransportWindowExists(L"Impostor"));
    EXPECT_FALSE(TransportPostMessage(L"Impostor", 0x401, 0, 0));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    LRESULT result;
    // The block is large and the whole call must fail with access denied, not with a timeout: the
    // listener's user is found wrong without an answer from it, as the child never accepts.
    EXPECT_FALSE(TransportSendMessage(L"Impostor", CopyData(HandOverBlock()), 2000, &result));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);

    // Ends the child's read, after which it exits with 0. This has to come before waitpid, or both
    // processes would wait for each other.
    close(done[1]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    close(ready[0]);
    // The child leaves without removing the socket file, so the test does it.
    unlink(path.c_str());
}
