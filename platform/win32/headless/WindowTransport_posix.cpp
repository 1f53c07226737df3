#include "platform/win32/headless/WindowTransport.h"

#include "platform/win32/headless/KnownFolders.h"
#include "platform/win32/headless/Path.h"
#include "platform/win32/headless/TextConv.h"
#include "platform/win32/headless/detail/LocalSocket.h"
#include "platform/win32/headless/detail/WindowTransportFrame.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using snap::localsocket::Deadline;
using snap::localsocket::IoResult;
using snap::transport::FrameKind;
using snap::transport::TransportStatus;

namespace
{
constexpr DWORD kFrameTimeoutMs = 2000;
// The reader thread acks a post as soon as the frame is queued, whatever the listener's UI
// does, and the senders (this user's processes) write a frame in one go; frames of other
// senders, cut short or slow, are read beside it and cannot hold the ack back.
constexpr DWORD kPostTimeoutMs = kFrameTimeoutMs + 500;
constexpr DWORD kReplyWriteTimeoutMs = 2000;
constexpr size_t kMaxQueuedMessages = 256;
constexpr size_t kMaxQueuedBytes = 16u << 20;
constexpr size_t kMaxDisplayNameChars = 32;
// Connections read at once by a listener, and the steps in which a frame's body is taken in.
constexpr size_t kMaxIncoming = 64;
constexpr size_t kBodyStep = 64u << 10;

uint64_t Fnv1a(const std::string& bytes)
{
    uint64_t h = 14695981039346656037ull;
    for (unsigned char c : bytes)
    {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

bool TitleAllowed(const std::wstring& title)
{
    if (title.empty() || title.size() > snap::kMaxTransportTitleChars)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    return true;
}

std::vector<uint8_t> TitleBytes(const std::wstring& title)
{
    return snap::Utf16LeBytesFromWide(title);
}

void CloseFd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// A sender closes its connection only once it has its answer or has given up waiting. A
// half-close (no more to send, still reading) is no giving up: only a connection closed both
// ways reports a hang-up.
bool SenderGaveUp(int fd)
{
    pollfd p{fd, 0, 0};
    return ::poll(&p, 1, 0) == 1 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

void Reply(int fd, TransportStatus status, LRESULT result)
{
    const auto bytes = snap::transport::EncodeReply(status, result);
    snap::localsocket::SendAll(fd, bytes.data(), bytes.size(), Deadline::After(kReplyWriteTimeoutMs));
}

struct Pending
{
    TransportMessage message;
    int fd = -1; // the sender's connection, waiting for the result; -1 for a posted message
};
} // namespace

struct CWindowTransportListener::State
{
    std::vector<uint8_t> title;
    TransportReplyDeliver deliver;
    snap::localsocket::Listening socket;
    int wake[2] = {-1, -1};

    std::mutex lock;
    std::condition_variable changed;
    std::deque<Pending> queue;
    size_t queuedBytes = 0;
    bool stopping = false;
    bool inDeliver = false;

    std::thread reader;
    std::thread deliverer;

    // A connection whose frame is being read. Every one has its own deadline, and all are read
    // side by side: a client that sends slowly, or opens many connections, holds only its own.
    struct Incoming
    {
        int fd = -1;
        Deadline deadline;
        uint8_t header[snap::transport::kRequestHeaderSize];
        snap::transport::RequestHeader h;
        bool haveHeader = false;
        size_t got = 0;            // of the header, then of the body
        size_t bodyBytes = 0;      // title and block, once the header is known
        std::vector<uint8_t> body; // grows as the bytes arrive
    };

    // Reads what has arrived on the connection; true when it is done with (answered, queued
    // or closed), false while more is to come.
    bool Advance(Incoming& in)
    {
        for (;;)
        {
            uint8_t* into = nullptr;
            size_t wanted = 0;
            if (!in.haveHeader)
            {
                into = in.header + in.got;
                wanted = sizeof in.header - in.got;
            }
            else
            {
                if (in.got == in.bodyBytes)
                    break;
                if (in.body.size() == in.got)
                    in.body.resize(std::min(in.bodyBytes, in.got + kBodyStep));
                into = in.body.data() + in.got;
                wanted = in.body.size() - in.got;
            }
            const ssize_t n = ::recv(in.fd, into, wanted, MSG_DONTWAIT);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return false;
            if (n <= 0)
            {
                ::close(in.fd); // a probe of TransportWindowExists, or a frame cut short
                return true;
            }
            in.got += static_cast<size_t>(n);
            if (!in.haveHeader && in.got == sizeof in.header)
            {
                if (!snap::transport::ParseRequestHeader(in.header, in.h))
                {
                    Reply(in.fd, TransportStatus::BadFrame, 0);
                    ::close(in.fd);
                    return true;
                }
                in.haveHeader = true;
                in.got = 0;
                in.bodyBytes = size_t(in.h.titleBytes) + in.h.copyDataBytes;
            }
        }
        Receive(in.fd, in.h, in.body);
        return true;
    }

    // Queues the request of a whole frame, or answers why not.
    void Receive(int fd, const snap::transport::RequestHeader& h, const std::vector<uint8_t>& body)
    {
        if (title.size() != h.titleBytes || !std::equal(title.begin(), title.end(), body.begin()))
        {
            Reply(fd, TransportStatus::WrongWindow, 0);
            ::close(fd);
            return;
        }
        // The sender already reported failure (the listener did not run in time): acting on the
        // message now would contradict what it told its user.
        if (SenderGaveUp(fd))
        {
            ::close(fd);
            return;
        }
        Pending p;
        p.message.message = h.message;
        p.message.wParam = h.wParam;
        p.message.lParam = h.lParam;
        p.message.hasCopyData = h.hasCopyData;
        p.message.dwData = h.dwData;
        p.message.hasBuffer = h.hasBuffer;
        (h.hasBuffer ? p.message.buffer : p.message.copyData).assign(body.begin() + h.titleBytes, body.end());
        const size_t blockBytes = body.size() - h.titleBytes;
        const bool sent = h.kind == FrameKind::Send;
        bool queued = false;
        {
            std::lock_guard<std::mutex> guard(lock);
            if (queue.size() < kMaxQueuedMessages && queuedBytes + blockBytes <= kMaxQueuedBytes)
            {
                queuedBytes += blockBytes;
                p.fd = sent ? fd : -1;
                queue.push_back(std::move(p));
                queued = true;
            }
        }
        if (queued)
            changed.notify_one();
        if (!queued || !sent)
        {
            Reply(fd, queued ? TransportStatus::Ok : TransportStatus::Busy, 0);
            ::close(fd);
        }
    }

    void ReadLoop()
    {
        std::vector<Incoming> incoming;
        std::vector<pollfd> polled;
        for (;;)
        {
            // New connections wait in the backlog while as many are being read as are allowed.
            polled.assign(
                {{socket.fd, short(incoming.size() < kMaxIncoming ? POLLIN : 0), 0}, {wake[0], POLLIN, 0}});
            int timeout = -1;
            for (const Incoming& in : incoming)
            {
                polled.push_back({in.fd, POLLIN, 0});
                const int left = in.deadline.RemainingMs();
                timeout = timeout < 0 ? left : std::min(timeout, left);
            }
            if (::poll(polled.data(), polled.size(), timeout) < 0)
            {
                if (errno == EINTR)
                    continue;
                break;
            }
            if (polled[1].revents)
                break;
            size_t kept = 0;
            for (size_t i = 0; i < incoming.size(); ++i)
            {
                Incoming& in = incoming[i];
                bool done = polled[2 + i].revents != 0 && Advance(in);
                if (!done && in.deadline.RemainingMs() == 0)
                {
                    ::close(in.fd); // the whole frame did not come in time
                    done = true;
                }
                if (done)
                    continue;
                if (kept != i)
                    incoming[kept] = std::move(in);
                ++kept;
            }
            incoming.resize(kept);
            while (polled[0].revents && incoming.size() < kMaxIncoming)
            {
                const int fd = ::accept4(socket.fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
                if (fd < 0)
                    break;
                if (!snap::localsocket::PeerIsSameUser(fd))
                {
                    Reply(fd, TransportStatus::AccessDenied, 0);
                    ::close(fd);
                    continue;
                }
                Incoming in;
                in.fd = fd;
                in.deadline = Deadline::After(kFrameTimeoutMs);
                // A sender writes its frame in one go: it is usually all there already.
                if (!Advance(in))
                    incoming.push_back(std::move(in));
            }
        }
        for (const Incoming& in : incoming)
            ::close(in.fd);
    }

    // Runs on its own thread; holds the state alive through its shared_ptr, so it may outlive
    // the listener object while a deliver call is running.
    static void DeliverLoop(std::shared_ptr<State> self)
    {
        std::unique_lock<std::mutex> guard(self->lock);
        for (;;)
        {
            self->changed.wait(guard, [&] { return self->stopping || !self->queue.empty(); });
            if (self->stopping)
                break;
            Pending p = std::move(self->queue.front());
            self->queue.pop_front();
            self->queuedBytes -= p.message.copyData.size() + p.message.buffer.size();
            // A sender that stopped waiting while its message was queued has reported failure.
            if (p.fd >= 0 && SenderGaveUp(p.fd))
            {
                CloseFd(p.fd);
                continue;
            }
            self->inDeliver = true;
            guard.unlock();
            TransportStatus status = TransportStatus::Ok;
            LRESULT result = 0;
            std::vector<BYTE> written;
            try
            {
                result = self->deliver(p.message, written);
            }
            catch (...)
            {
                status = TransportStatus::Failed;
            }
            // A receiver cannot write past the buffer it was given.
            if (p.message.hasBuffer && written.size() > p.message.buffer.size())
                status = TransportStatus::Failed;
            if (p.fd >= 0)
            {
                if (status == TransportStatus::Ok && p.message.hasBuffer)
                {
                    const std::vector<uint8_t> bytes = snap::transport::EncodeBufferReply(result, written);
                    snap::localsocket::SendAll(p.fd, bytes.data(), bytes.size(),
                                               Deadline::After(kReplyWriteTimeoutMs));
                }
                else
                    Reply(p.fd, status, result);
                CloseFd(p.fd);
            }
            guard.lock();
            self->inDeliver = false;
        }
        std::deque<Pending> left;
        left.swap(self->queue);
        guard.unlock();
        for (Pending& p : left)
            if (p.fd >= 0)
            {
                Reply(p.fd, TransportStatus::Closing, 0);
                CloseFd(p.fd);
            }
    }
};

namespace snap
{
std::string NormalisedDisplayName(const char* display)
{
    if (!display || !*display)
        return "nodisplay";
    std::string d = display;
    const size_t colon = d.rfind(':');
    if (colon != std::string::npos)
    {
        const size_t dot = d.find('.', colon);
        if (dot != std::string::npos)
            d.erase(dot);
        if (d.compare(0, colon, "unix") == 0)
            d.erase(0, colon);
    }
    return d;
}

namespace
{
std::string ShownDisplay(const std::string& display)
{
    std::string shown = EscapedFileName(display);
    if (shown.size() > kMaxDisplayNameChars)
        shown.resize(kMaxDisplayNameChars);
    return shown;
}
} // namespace

std::string TransportWindowSocketPath(unsigned long window)
{
    const std::wstring folder = GetRuntimeFolder();
    if (folder.empty())
        return std::string();
    const std::string display = NormalisedDisplayName(std::getenv("DISPLAY"));
    static const char hex[] = "0123456789abcdef";
    std::string id(8, '0');
    unsigned long w = window;
    for (int i = 7; i >= 0; --i, w >>= 4)
        id[static_cast<size_t>(i)] = hex[w & 15];
    // X window ids are 29 bits and unique on their display while the window lives.
    return NativePath(JoinPath(folder, PathFromNative("xwin-" + ShownDisplay(display) + "-" + id + ".sock")));
}

std::string TransportSocketPath(const std::wstring& title)
{
    const std::wstring folder = GetRuntimeFolder();
    if (folder.empty())
        return std::string();
    const std::string display = NormalisedDisplayName(std::getenv("DISPLAY"));
    static const char hex[] = "0123456789abcdef";
    uint64_t h = Fnv1a(display + '\n' + Utf8FromWide(title));
    std::string hash(16, '0');
    for (int i = 15; i >= 0; --i, h >>= 4)
        hash[static_cast<size_t>(i)] = hex[h & 15];
    // The display is shown for whoever lists the folder; the hash alone tells names apart.
    return NativePath(
        JoinPath(folder, PathFromNative("wnd-" + ShownDisplay(display) + "-" + hash + ".sock")));
}
} // namespace snap

CWindowTransportListener::CWindowTransportListener(std::wstring title, std::shared_ptr<State> state)
    : m_title(std::move(title)), m_state(std::move(state))
{
}

namespace
{
TransportReplyDeliver WithoutReplies(std::function<LRESULT(const TransportMessage&)> deliver)
{
    if (!deliver)
        return nullptr;
    return [deliver = std::move(deliver)](const TransportMessage& m, std::vector<BYTE>&)
    { return deliver(m); };
}
} // namespace

std::unique_ptr<CWindowTransportListener>
CWindowTransportListener::Listen(const std::wstring& title,
                                 std::function<LRESULT(const TransportMessage&)> deliver)
{
    if (!TitleAllowed(title))
        return nullptr;
    return ListenAt(snap::TransportSocketPath(title), title, WithoutReplies(std::move(deliver)));
}

std::unique_ptr<CWindowTransportListener>
CWindowTransportListener::ListenForWindow(unsigned long window, const std::wstring& title,
                                          std::function<LRESULT(const TransportMessage&)> deliver)
{
    return ListenForWindow(window, title, WithoutReplies(std::move(deliver)));
}

std::unique_ptr<CWindowTransportListener>
CWindowTransportListener::ListenForWindow(unsigned long window, const std::wstring& title,
                                          TransportReplyDeliver deliver)
{
    if (!TitleAllowed(title) || !window)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return ListenAt(snap::TransportWindowSocketPath(window), title, std::move(deliver));
}

std::unique_ptr<CWindowTransportListener> CWindowTransportListener::ListenAt(const std::string& path,
                                                                             const std::wstring& title,
                                                                             TransportReplyDeliver deliver)
{
    if (!deliver)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (path.empty())
        return nullptr;
    auto state = std::make_shared<State>();
    state->title = TitleBytes(title);
    state->deliver = std::move(deliver);
    if (::pipe2(state->wake, O_CLOEXEC) != 0)
    {
        SetLastError(snap::Win32ErrorFromErrno(errno));
        return nullptr;
    }
    if (!snap::localsocket::Listen(path, 16, state->socket))
    {
        const DWORD error = GetLastError();
        CloseFd(state->wake[0]);
        CloseFd(state->wake[1]);
        SetLastError(error);
        return nullptr;
    }
    state->reader = std::thread([s = state.get()] { s->ReadLoop(); });
    state->deliverer = std::thread(State::DeliverLoop, state);
    SetLastError(ERROR_SUCCESS);
    return std::unique_ptr<CWindowTransportListener>(new CWindowTransportListener(title, std::move(state)));
}

CWindowTransportListener::~CWindowTransportListener()
{
    State& s = *m_state;
    bool busy;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        s.stopping = true;
        busy = s.inDeliver;
    }
    s.changed.notify_all();
    const char c = 0;
    [[maybe_unused]] const ssize_t n = ::write(s.wake[1], &c, 1);
    s.reader.join();
    snap::localsocket::CloseListening(s.socket);
    CloseFd(s.wake[0]);
    CloseFd(s.wake[1]);
    // inDeliver only changes under the lock, so a deliverer that was not busy then will see
    // stopping before it calls deliver again.
    if (busy)
        s.deliverer.detach();
    else
        s.deliverer.join();
}

namespace
{
// Connects, writes the frame and reads the reply within the deadline. FALSE with the last
// error set.
BOOL Exchange(const std::string& path, const std::wstring& title, FrameKind kind, const TransportMessage& m,
              const Deadline& deadline, LRESULT* result, std::vector<BYTE>* written = nullptr)
{
    if (result)
        *result = 0;
    if (written)
        written->clear();
    if (path.empty())
        return FALSE;
    int fd = snap::localsocket::Connect(path, deadline);
    if (fd < 0)
    {
        if (GetLastError() == ERROR_FILE_NOT_FOUND)
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    const std::vector<uint8_t> frame = snap::transport::EncodeRequest(kind, TitleBytes(title), m);
    uint8_t reply[snap::transport::kReplySize];
    IoResult io = snap::localsocket::SendAll(fd, frame.data(), frame.size(), deadline);
    // A listener that refuses a frame answers before reading it all: its answer still counts.
    if (io == IoResult::Ok || io == IoResult::Closed)
        io = snap::localsocket::ReadAll(fd, reply, sizeof reply, deadline);
    TransportStatus status = TransportStatus::Failed;
    LRESULT value = 0;
    bool valid = io == IoResult::Ok && snap::transport::DecodeReply(reply, status, value);
    std::vector<BYTE> back;
    // What the receiver wrote into the buffer follows its answer; the length is the
    // receiver's word, checked against the buffer before anything is allocated.
    if (valid && status == TransportStatus::Ok && m.hasBuffer)
    {
        uint8_t length[snap::transport::kReplyLengthSize];
        uint32_t count = 0;
        io = snap::localsocket::ReadAll(fd, length, sizeof length, deadline);
        valid =
            io == IoResult::Ok && snap::transport::DecodeBufferReplyLength(length, m.buffer.size(), count);
        if (valid)
        {
            back.resize(count);
            io = snap::localsocket::ReadAll(fd, back.data(), back.size(), deadline);
            valid = io == IoResult::Ok;
        }
    }
    CloseFd(fd);
    if (io != IoResult::Ok)
    {
        SetLastError(io == IoResult::TimedOut ? ERROR_TIMEOUT : ERROR_BROKEN_PIPE);
        return FALSE;
    }
    if (!valid)
    {
        SetLastError(ERROR_INVALID_DATA);
        return FALSE;
    }
    switch (status)
    {
    case TransportStatus::Ok:
        if (result)
            *result = value;
        if (written)
            *written = std::move(back);
        SetLastError(ERROR_SUCCESS);
        return TRUE;
    case TransportStatus::BadFrame:
        SetLastError(ERROR_INVALID_DATA);
        break;
    case TransportStatus::WrongWindow:
    case TransportStatus::Closing:
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        break;
    case TransportStatus::Busy:
        SetLastError(ERROR_NOT_ENOUGH_QUOTA);
        break;
    case TransportStatus::AccessDenied:
        SetLastError(ERROR_ACCESS_DENIED);
        break;
    case TransportStatus::Failed:
        SetLastError(ERROR_UNHANDLED_EXCEPTION);
        break;
    }
    return FALSE;
}
} // namespace

bool TransportWindowExists(const std::wstring& title)
{
    if (!TitleAllowed(title))
        return false;
    const std::string path = snap::TransportSocketPath(title);
    if (path.empty())
        return false;
    const int fd = snap::localsocket::Connect(path, Deadline::After(kPostTimeoutMs));
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

namespace
{
BOOL PostAt(const std::string& path, const std::wstring& title, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_COPYDATA)
    {
        SetLastError(ERROR_MESSAGE_SYNC_ONLY);
        return FALSE;
    }
    TransportMessage m;
    m.message = msg;
    m.wParam = wParam;
    m.lParam = lParam;
    return Exchange(path, title, FrameKind::Post, m, Deadline::After(kPostTimeoutMs), nullptr);
}
} // namespace

BOOL TransportPostMessage(const std::wstring& title, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (!TitleAllowed(title))
        return FALSE;
    return PostAt(snap::TransportSocketPath(title), title, msg, wParam, lParam);
}

BOOL TransportPostToWindow(unsigned long window, const std::wstring& title, UINT msg, WPARAM wParam,
                           LPARAM lParam)
{
    if (!TitleAllowed(title))
        return FALSE;
    if (!window)
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return PostAt(snap::TransportWindowSocketPath(window), title, msg, wParam, lParam);
}

namespace
{
BOOL SendAt(const std::string& path, const std::wstring& title, const TransportMessage& m, DWORD timeoutMs,
            LRESULT* result, std::vector<BYTE>* written)
{
    if (result)
        *result = 0;
    if (written)
        written->clear();
    if (!TitleAllowed(title))
        return FALSE;
    if (m.hasCopyData != (m.message == WM_COPYDATA) || m.copyData.size() > snap::kMaxCopyDataBytes ||
        (!m.hasCopyData && !m.copyData.empty()) || (m.hasBuffer && m.hasCopyData) ||
        m.buffer.size() > snap::kMaxCopyDataBytes || (!m.hasBuffer && !m.buffer.empty()))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return Exchange(path, title, FrameKind::Send, m, Deadline::After(timeoutMs), result, written);
}
} // namespace

BOOL TransportSendMessage(const std::wstring& title, const TransportMessage& m, DWORD timeoutMs,
                          LRESULT* result, std::vector<BYTE>* written)
{
    if (!TitleAllowed(title))
    {
        if (result)
            *result = 0;
        if (written)
            written->clear();
        return FALSE;
    }
    return SendAt(snap::TransportSocketPath(title), title, m, timeoutMs, result, written);
}

BOOL TransportSendToWindow(unsigned long window, const std::wstring& title, const TransportMessage& m,
                           DWORD timeoutMs, LRESULT* result, std::vector<BYTE>* written)
{
    if (!window)
    {
        if (result)
            *result = 0;
        if (written)
            written->clear();
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return SendAt(snap::TransportWindowSocketPath(window), title, m, timeoutMs, result, written);
}
