// Interim transport: one connection per message. A frame is the fixed header
//   u32 kind (1 post, 2 send), u32 message, u64 wParam, i64 lParam, u32 hasCopyData,
//   u64 dwData, u32 length
// in host order (both ends are this program on this machine), then length bytes; a send is
// answered with one i64 result.
#include "platform/win32/WindowTransport.h"

#include "platform/win32/KnownFolders.h"
#include "platform/win32/Path.h"
#include "platform/win32/TextConv.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace
{
// The most copied data a listener accepts in one message, 1 MiB (1048576 bytes).
constexpr uint32_t kMaxCopyData = 1u << 20;

#pragma pack(push, 1)
// Written and read as raw bytes, so both ends must have the same layout. Packing makes it 40 bytes
// with no padding; a changed field changes the protocol for processes already running.
struct FrameHeader
{
    uint32_t kind;
    uint32_t message;
    uint64_t wParam;
    int64_t lParam;
    uint32_t hasCopyData;
    uint64_t dwData;
    uint32_t length;
};
#pragma pack(pop)

// Listener and client each compute this path, so it must depend only on the title, the display and
// the runtime folder. Hex digits keep slashes and other special characters out of the file name:
// the title "Ab" on display ":0" gives wnd-4162-0.sock. Each UTF-8 byte takes two characters, so
// long titles can outgrow a socket address.
std::string SocketPath(const std::wstring& title)
{
    const std::string utf8 = snap::Utf8FromWide(title);
    const char* display = std::getenv("DISPLAY");
    std::string name = "wnd-";
    static const char hex[] = "0123456789abcdef";
    for (unsigned char c : utf8)
    {
        name += hex[c >> 4];
        name += hex[c & 15];
    }
    name += "-";
    for (const char* d = display ? display : ""; *d; ++d)
        if ((*d >= '0' && *d <= '9') || *d == '.')
            name += *d;
    return snap::NativePath(snap::JoinPath(snap::GetRuntimeFolder(), snap::WideFromUtf8(name + ".sock")));
}

// A negative timeout waits without limit. True means that a read will not block, which also holds
// for a closed connection; the read then tells the two apart.
bool WaitFor(int fd, short events, int timeoutMs)
{
    pollfd p{fd, events, 0};
    for (;;)
    {
        const int r = ::poll(&p, 1, timeoutMs);
        if (r < 0 && errno == EINTR)
            continue;
        return r > 0;
    }
}

// A stream may hand over a frame in pieces, so it reads until size bytes have come. The timeout
// applies to each wait for more bytes; an end of the stream before that is a failure.
bool ReadAll(int fd, void* data, size_t size, int timeoutMs)
{
    auto* bytes = static_cast<char*>(data);
    while (size)
    {
        if (!WaitFor(fd, POLLIN, timeoutMs))
            return false;
        const ssize_t n = ::read(fd, bytes, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool WriteAll(int fd, const void* data, size_t size)
{
    auto* bytes = static_cast<const char*>(data);
    while (size)
    {
        // Without MSG_NOSIGNAL, writing to a peer that has closed would raise SIGPIPE and by
        // default end the process; this way the call just fails.
        const ssize_t n = ::send(fd, bytes, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Returns a connected descriptor that the caller must close, or -1. It does not set the last
// error; the callers choose one that suits them.
int Connect(const std::wstring& title)
{
    const std::string path = SocketPath(title);
    sockaddr_un addr{};
    if (path.size() >= sizeof(addr.sun_path))
        return -1;
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0)
    {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The kernel supplies the user id recorded when the peer connected, so it does not rest on
// anything the peer sends.
bool PeerIsUs(int fd)
{
    ucred peer{};
    socklen_t len = sizeof(peer);
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &len) == 0 && peer.uid == ::getuid();
}

bool SendFrame(int fd, uint32_t kind, const TransportMessage& m)
{
    FrameHeader h{kind,
                  m.message,
                  m.wParam,
                  m.lParam,
                  m.hasCopyData ? 1u : 0u,
                  m.dwData,
                  static_cast<uint32_t>(m.copyData.size())};
    return WriteAll(fd, &h, sizeof(h)) &&
           (m.copyData.empty() || WriteAll(fd, m.copyData.data(), m.copyData.size()));
}
} // namespace

// The state shared by the listener and its thread. listenFd, wake, path and deliver are set before
// the thread starts and stay unchanged until it has ended, so they need no lock.
struct CWindowTransportListener::Impl
{
    int listenFd = -1;
    int wake[2] = {-1, -1};
    std::string path;
    std::function<LRESULT(const TransportMessage&)> deliver;
    std::thread thread;

    void Serve()
    {
        for (;;)
        {
            pollfd p[2] = {{listenFd, POLLIN, 0}, {wake[0], POLLIN, 0}};
            if (::poll(p, 2, -1) < 0)
            {
                if (errno == EINTR)
                    continue;
                return;
            }
            // The wake pipe is looked at first, so a stop wins over connections still waiting in
            // the queue.
            if (p[1].revents)
                return;
            const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                continue;
            // Connections are served one after another; while deliver runs, later clients wait in
            // the socket's queue.
            HandleConnection(fd);
            ::close(fd);
        }
    }

    void HandleConnection(int fd)
    {
        if (!PeerIsUs(fd))
            return;
        FrameHeader h{};
        // The length is checked before a buffer of that size is made. A connection closed without
        // a frame, as the probes of Connect leave it, ends here without a delivery.
        if (!ReadAll(fd, &h, sizeof(h), 2000) || h.length > kMaxCopyData || (h.kind != 1 && h.kind != 2))
            return;
        TransportMessage m{
            h.message,          static_cast<WPARAM>(h.wParam),    static_cast<LPARAM>(h.lParam),
            h.hasCopyData != 0, static_cast<ULONG_PTR>(h.dwData), std::vector<BYTE>(h.length)};
        if (h.length && !ReadAll(fd, m.copyData.data(), h.length, 2000))
            return;
        // A post is delivered just like a send, but its result is dropped.
        const int64_t result = deliver(m);
        if (h.kind == 2)
            WriteAll(fd, &result, sizeof(result));
    }
};

CWindowTransportListener::CWindowTransportListener(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

// The order matters: wake the thread, join it, and only then close the descriptors it polls. It
// must not run on the transport thread itself, for instance from within deliver, since a thread
// cannot join itself.
CWindowTransportListener::~CWindowTransportListener()
{
    if (m_impl->wake[1] >= 0)
    {
        const char c = 0;
        (void)!::write(m_impl->wake[1], &c, 1);
    }
    if (m_impl->thread.joinable())
        m_impl->thread.join();
    ::unlink(m_impl->path.c_str());
    for (int fd : {m_impl->listenFd, m_impl->wake[0], m_impl->wake[1]})
        if (fd >= 0)
            ::close(fd);
}

std::unique_ptr<CWindowTransportListener>
CWindowTransportListener::Listen(const std::wstring& title,
                                 std::function<LRESULT(const TransportMessage&)> deliver)
{
    auto impl = std::make_unique<Impl>();
    impl->deliver = std::move(deliver);
    impl->path = SocketPath(title);
    sockaddr_un addr{};
    if (impl->path.size() >= sizeof(addr.sun_path))
    {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return nullptr;
    }
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, impl->path.c_str(), impl->path.size() + 1);
    // A socket that still answers belongs to a live window of that title.
    const int probe = Connect(title);
    if (probe >= 0)
    {
        ::close(probe);
        SetLastError(ERROR_ALREADY_EXISTS);
        return nullptr;
    }
    ::unlink(impl->path.c_str());
    // bind fails on a path that already exists, which is why a socket file left by an ended
    // process was removed just before.
    impl->listenFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (impl->listenFd < 0 || ::bind(impl->listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
        ::listen(impl->listenFd, 16) != 0 || ::pipe2(impl->wake, O_CLOEXEC) != 0)
    {
        // errno is read before close can change it. No listener object exists yet, so its
        // destructor will not close the socket.
        SetLastError(snap::Win32ErrorFromErrno(errno));
        if (impl->listenFd >= 0)
            ::close(impl->listenFd);
        return nullptr;
    }
    // The thread keeps a plain pointer: moving the unique_ptr into the listener leaves Impl at the
    // same address, and the destructor joins before Impl goes.
    Impl* raw = impl.get();
    impl->thread = std::thread([raw] { raw->Serve(); });
    return std::unique_ptr<CWindowTransportListener>(new CWindowTransportListener(std::move(impl)));
}

// Connecting is the whole test; the listener sees a connection that ends without a frame and
// delivers nothing.
bool TransportWindowExists(const std::wstring& title)
{
    const int fd = Connect(title);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

BOOL TransportPostMessage(const std::wstring& title, UINT msg, WPARAM wParam, LPARAM lParam)
{
    const int fd = Connect(title);
    if (fd < 0)
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // Kind 1 asks for no answer, so success means that the frame was handed to the socket, not
    // that deliver has run.
    const bool sent = SendFrame(fd, 1, TransportMessage{msg, wParam, lParam, false, 0, {}});
    ::close(fd);
    return sent ? TRUE : FALSE;
}

BOOL TransportSendMessage(const std::wstring& title, const TransportMessage& m, DWORD timeoutMs,
                          LRESULT* result)
{
    const int fd = Connect(title);
    if (fd < 0)
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    int64_t answer = 0;
    // poll takes an int, so larger values, such as INFINITE (0xFFFFFFFF), become -1, a wait
    // without limit; 10000 stays 10000.
    const int wait = timeoutMs > 0x7FFFFFFF ? -1 : static_cast<int>(timeoutMs);
    const bool ok = SendFrame(fd, 2, m) && ReadAll(fd, &answer, sizeof(answer), wait);
    ::close(fd);
    // Once connected, a failed write or a connection closed without an answer is reported as a
    // timeout as well, and result is left untouched.
    if (!ok)
    {
        SetLastError(ERROR_TIMEOUT);
        return FALSE;
    }
    if (result)
        *result = static_cast<LRESULT>(answer);
    return TRUE;
}
