/*
 * Carries DDE-style execute conversations between processes of one user over Unix domain stream
 * sockets. DdeNameService binds a socket for a service and starts a thread that accepts one client
 * at a time. DdeConnect sends the topic as the first frame and waits for a one-byte verdict.
 * DdeClientTransaction then sends each command as a frame and waits for a one-byte ack, while the
 * server side passes the bytes to the instance's callback, which reads them through DdeGetData.
 * Handles are numeric ids into global maps guarded by g_lock, so DdeInitializeW must come first.
 */
#include "Dde.h"

#include "KnownFolders.h"
#include "Path.h"
#include "TextConv.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <cwchar>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
// Largest payload accepted, 1048576 bytes. ReadFrame checks it before allocating, so a bad header
// can't demand up to 4 GB; DdeClientTransaction applies the same limit before sending.
constexpr uint32_t kMaxFrame = 1u << 20;
constexpr int kConnectTimeoutMs = 5000;
// The server serves one conversation at a time: a client that sends nothing for this long
// is let go, so that it holds the service for no one else. Well below kConnectTimeoutMs,
// so a client waiting behind an idle one is still answered.
constexpr int kIdleTimeoutMs = 2000;

// One registered service. The thread holds a raw pointer to this object, so StopServer must join
// it before the object is destroyed. Descriptors of -1 mean not open, which lets StopServer clean
// up a half-built server too.
struct Server
{
    int listenFd = -1;
    // StopServer writes one byte to end 1 and nobody reads it from end 0. It therefore stays
    // readable and ends first the running conversation, then the accept loop.
    int wakeFd[2] = {-1, -1};
    // Set only once this server is bound and listening, so that a failed registration never
    // unlinks a socket owned by another server.
    std::string path;
    std::wstring service;
    std::thread thread;
};

struct Instance
{
    PFNCALLBACK callback = nullptr;
    DWORD commands = 0;
    // Atomic because it is set and cleared through shared pointers without g_lock held.
    std::atomic<UINT> lastError{DMLERR_NO_ERROR};
    std::map<std::wstring, std::unique_ptr<Server>> servers; // by lower-case service
};

// The client end of a connection. Server-side conversations draw an id from the same counter but
// are not entered in g_conversations, so DdeDisconnect and DdeClientTransaction reject their
// handles.
struct Conversation
{
    DWORD instance;
    int fd;
};

// What an HDDEDATA points to during an XTYP_EXECUTE callback. It lives on the stack of
// ServeConversation and borrows the frame buffer, so the handle is valid only until that callback
// returns.
struct Data
{
    const std::vector<uint8_t>* bytes;
};

// Guards the maps and counters below. It is held only for short lookups and updates, never across
// socket I/O, a callback or a thread join.
std::mutex g_lock;
std::map<DWORD, std::shared_ptr<Instance>> g_instances;
std::map<uintptr_t, std::wstring> g_strings;
std::map<uintptr_t, Conversation> g_conversations;
DWORD g_nextInstance = 1;
// Ids are cast straight to handles, so counting starts above zero to keep them distinct from a
// null handle. They are not reused after a free.
uintptr_t g_nextString = 0x100;
uintptr_t g_nextConversation = 0x100;

// Returns shared ownership, so an instance found here stays alive even if DdeUninitialize removes
// it from the map meanwhile.
std::shared_ptr<Instance> FindInstance(DWORD id)
{
    std::lock_guard<std::mutex> lock(g_lock);
    const auto it = g_instances.find(id);
    return it == g_instances.end() ? nullptr : it->second;
}

bool StringOf(HSZ hsz, std::wstring& text)
{
    std::lock_guard<std::mutex> lock(g_lock);
    const auto it = g_strings.find(reinterpret_cast<uintptr_t>(hsz));
    if (it == g_strings.end())
        return false;
    text = it->second;
    return true;
}

HSZ NewString(const std::wstring& text)
{
    std::lock_guard<std::mutex> lock(g_lock);
    const uintptr_t id = g_nextString++;
    g_strings[id] = text;
    return reinterpret_cast<HSZ>(id);
}

void FreeString(HSZ hsz)
{
    std::lock_guard<std::mutex> lock(g_lock);
    g_strings.erase(reinterpret_cast<uintptr_t>(hsz));
}

// Folds ASCII letters only, independent of the locale for anything else: service names differing
// in the case of a non-ASCII letter are different services.
std::wstring Lower(std::wstring s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](wchar_t c) { return c < 128 ? towlower(c) : c; });
    return s;
}

// The socket of a service: its lower-case name in hex, so no name can reach another path.
std::string SocketPath(const std::wstring& service)
{
    // For example, service "Ab" becomes "ab", then the bytes 61 62, giving "dde-6162.sock". Each
    // UTF-8 byte takes two characters, so long names can exceed sun_path; callers check the
    // length.
    static const char hex[] = "0123456789abcdef";
    std::string name = "dde-";
    for (unsigned char c : snap::Utf8FromWide(Lower(service)))
    {
        name += hex[c >> 4];
        name += hex[c & 15];
    }
    return snap::NativePath(snap::JoinPath(snap::GetRuntimeFolder(), snap::WideFromUtf8(name + ".sock")));
}

bool WaitFd(int fd, short events, int timeoutMs)
{
    pollfd p{fd, events, 0};
    for (;;)
    {
        const int r = ::poll(&p, 1, timeoutMs);
        if (r < 0 && errno == EINTR)
            continue;
        // Timeout, poll failure, and an error or hangup without the requested event all count as
        // not ready.
        return r > 0 && (p.revents & events);
    }
}

bool SendAll(int fd, const void* data, size_t size)
{
    const auto* p = static_cast<const uint8_t*>(data);
    while (size)
    {
        // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a SIGPIPE
        // that would end the process. A short send just advances p and loops.
        const ssize_t n = ::send(fd, p, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Milliseconds left until deadline, at least 0.
int MsUntil(std::chrono::steady_clock::time_point deadline)
{
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
            .count();
    // Clamped because poll takes a negative timeout as "wait forever"; an expired deadline must
    // give 0, which still picks up data that has already arrived.
    return left > 0 ? static_cast<int>(left) : 0;
}

// Reads size bytes within timeoutMs in all (negative: no limit), so that a peer sending
// a byte at a time gains no time by it.
bool ReadAll(int fd, void* data, size_t size, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    auto* p = static_cast<uint8_t*>(data);
    while (size)
    {
        if (!WaitFd(fd, POLLIN, timeoutMs < 0 ? -1 : MsUntil(deadline)))
            return false;
        const ssize_t n = ::recv(fd, p, size, 0);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero means the peer closed the connection before all bytes came, which is a failure
        // here.
        if (n <= 0)
            return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Wire format: a four-byte little-endian length, then the payload. 300 bytes are announced as 2C
// 01 00 00. An empty payload sends the header alone.
bool SendFrame(int fd, const std::vector<uint8_t>& bytes)
{
    const uint32_t n = static_cast<uint32_t>(bytes.size());
    const uint8_t head[4] = {uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)};
    return SendAll(fd, head, 4) && SendAll(fd, bytes.data(), bytes.size());
}

// One frame, whole within timeoutMs.
bool ReadFrame(int fd, std::vector<uint8_t>& bytes, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    uint8_t head[4];
    if (!ReadAll(fd, head, 4, timeoutMs))
        return false;
    const uint32_t n = head[0] | (head[1] << 8) | (head[2] << 16) | (uint32_t(head[3]) << 24);
    if (n > kMaxFrame)
        return false;
    bytes.assign(n, 0);
    // The body gets only the time the header left over, so both share one limit. MsUntil never
    // returns a negative value, so the body read is always bounded.
    return ReadAll(fd, bytes.data(), n, MsUntil(deadline));
}

// Runs on the server's thread, as do the callbacks it makes. A callback must not unregister this
// service or uninitialize this instance, since StopServer would then join the thread it is running
// on. The caller closes fd.
void ServeConversation(const std::shared_ptr<Instance>& instance, const std::wstring& service, int fd,
                       int wakeFd)
{
    ucred peer{};
    socklen_t len = sizeof(peer);
    // Only processes with the same real user id as this one's are served. Others get no answer
    // byte; the caller closes the socket and their DdeConnect fails.
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &len) != 0 || peer.uid != ::getuid())
        return;
    std::vector<uint8_t> frame;
    if (!ReadFrame(fd, frame, kIdleTimeoutMs))
        return;
    // The first frame is the topic in UTF-16LE. An odd trailing byte is dropped: 7 bytes are read
    // as 6, three code units.
    const std::wstring topic = snap::WideFromUtf16LeBytes(frame.data(), frame.size() & ~size_t(1));
    const HSZ hszTopic = NewString(topic), hszService = NewString(service);
    const uintptr_t convId = []
    {
        std::lock_guard<std::mutex> lock(g_lock);
        return g_nextConversation++;
    }();
    const HCONV conv = reinterpret_cast<HCONV>(convId);
    const bool accepted = instance->callback && instance->callback(XTYP_CONNECT, 0, nullptr, hszTopic,
                                                                   hszService, nullptr, 0, 0) != nullptr;
    // The client blocks in DdeConnect until this byte arrives, so a refusal is sent as well.
    const uint8_t answer = accepted ? 1 : 0;
    if (SendAll(fd, &answer, 1) && accepted)
    {
        // The conversation lasts until the client disconnects, or until it has sent no
        // whole frame for kIdleTimeoutMs.
        for (;;)
        {
            // Set anew for each frame and shared by the wait and the read, so time spent in the
            // callback does not count as the client's idleness.
            const auto deadline =
                std::chrono::steady_clock::now() + std::chrono::milliseconds(kIdleTimeoutMs);
            pollfd p[2] = {{fd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
            const int ready = ::poll(p, 2, MsUntil(deadline));
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready <= 0 || p[1].revents || !ReadFrame(fd, frame, MsUntil(deadline)))
                break;
            Data data{&frame};
            const HDDEDATA result = instance->callback(XTYP_EXECUTE, 0, conv, hszTopic, nullptr,
                                                       reinterpret_cast<HDDEDATA>(&data), 0, 0);
            // Only exactly DDE_FACK acknowledges; any other result is sent as 0, which the client
            // reports as DMLERR_NOTPROCESSED.
            const uint8_t ack = reinterpret_cast<ULONG_PTR>(result) == DDE_FACK ? 1 : 0;
            if (!SendAll(fd, &ack, 1))
                break;
        }
    }
    FreeString(hszTopic);
    FreeString(hszService);
}

// Accept loop of one service. Holding the instance by shared pointer keeps the callback usable
// until the thread ends.
void Serve(std::shared_ptr<Instance> instance, Server* server)
{
    for (;;)
    {
        pollfd p[2] = {{server->listenFd, POLLIN, 0}, {server->wakeFd[0], POLLIN, 0}};
        if (::poll(p, 2, -1) < 0)
        {
            if (errno == EINTR)
                continue;
            return;
        }
        // Checked before accepting, so a stop request wins over clients still waiting in the
        // queue.
        if (p[1].revents)
            return;
        const int fd = ::accept4(server->listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        ServeConversation(instance, server->service, fd, server->wakeFd[0]);
        ::close(fd);
    }
}

void StopServer(Server& server)
{
    if (server.wakeFd[1] >= 0)
    {
        const char c = 0;
        [[maybe_unused]] const ssize_t n = ::write(server.wakeFd[1], &c, 1);
    }
    // The join must come before the closes: the thread polls these descriptors, and a closed
    // number could be reused for another file.
    if (server.thread.joinable())
        server.thread.join();
    for (int fd : {server.listenFd, server.wakeFd[0], server.wakeFd[1]})
        if (fd >= 0)
            ::close(fd);
    if (!server.path.empty())
        ::unlink(server.path.c_str());
}
} // namespace

UINT DdeInitializeW(DWORD* instance, PFNCALLBACK callback, DWORD commands, DWORD)
{
    if (!instance || !callback)
        return DMLERR_INVALIDPARAMETER;
    auto inst = std::make_shared<Instance>();
    inst->callback = callback;
    inst->commands = commands;
    std::lock_guard<std::mutex> lock(g_lock);
    *instance = g_nextInstance++;
    g_instances[*instance] = std::move(inst);
    return DMLERR_NO_ERROR;
}

// Removes the instance and its client conversations under the lock, then closes and stops outside
// it. Server threads take g_lock in NewString and FreeString, so joining them with it held could
// deadlock.
BOOL DdeUninitialize(DWORD instance)
{
    std::shared_ptr<Instance> inst;
    std::vector<int> fds;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        const auto it = g_instances.find(instance);
        if (it == g_instances.end())
            return FALSE;
        inst = it->second;
        g_instances.erase(it);
        for (auto c = g_conversations.begin(); c != g_conversations.end();)
        {
            if (c->second.instance == instance)
            {
                fds.push_back(c->second.fd);
                c = g_conversations.erase(c);
            }
            else
                ++c;
        }
    }
    for (int fd : fds)
        ::close(fd);
    for (auto& [name, server] : inst->servers)
        StopServer(*server);
    return TRUE;
}

UINT DdeGetLastError(DWORD instance)
{
    const auto inst = FindInstance(instance);
    // Reading also resets the error, so a second call returns DMLERR_NO_ERROR unless something
    // failed in between.
    return inst ? inst->lastError.exchange(DMLERR_NO_ERROR) : DMLERR_DLL_NOT_INITIALIZED;
}

HSZ DdeCreateStringHandleW(DWORD instance, LPCWSTR text, int codePage)
{
    const auto inst = FindInstance(instance);
    if (!inst)
        return nullptr;
    if (!text || codePage != CP_WINUNICODE)
    {
        inst->lastError = DMLERR_INVALIDPARAMETER;
        return nullptr;
    }
    // Each call makes a new handle, even for equal text, so every handle is freed on its own.
    return NewString(text);
}

BOOL DdeFreeStringHandle(DWORD instance, HSZ hsz)
{
    std::wstring text;
    if (!FindInstance(instance) || !StringOf(hsz, text))
        return FALSE;
    FreeString(hsz);
    return TRUE;
}

DWORD DdeQueryStringW(DWORD instance, HSZ hsz, LPWSTR buffer, DWORD count, int)
{
    std::wstring text;
    if (!FindInstance(instance) || !StringOf(hsz, text))
        return 0;
    if (buffer && count)
    {
        // One place is kept for the terminator: "hello" with count 4 yields "hel" and returns 3.
        // Without a buffer the full length, 5, is returned.
        const size_t n = std::min<size_t>(text.size(), count - 1);
        std::wmemcpy(buffer, text.data(), n);
        buffer[n] = 0;
        return static_cast<DWORD>(n);
    }
    return static_cast<DWORD>(text.size());
}

HCONV DdeConnect(DWORD instance, HSZ service, HSZ topic, PCONVCONTEXT)
{
    const auto inst = FindInstance(instance);
    if (!inst)
        return nullptr;
    std::wstring serviceText, topicText;
    if (!StringOf(service, serviceText) || !StringOf(topic, topicText))
    {
        inst->lastError = DMLERR_INVALIDPARAMETER;
        return nullptr;
    }
    const std::string path = SocketPath(serviceText);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Strictly less, because the copy below includes the terminating zero.
    bool ok = fd >= 0 && path.size() < sizeof(addr.sun_path);
    if (ok)
    {
        std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
        ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0;
    }
    uint8_t answer = 0;
    if (ok)
    {
        const auto bytes = snap::Utf16LeBytesFromWide(topicText);
        // Connecting succeeds once the request is queued, even while the server is busy with
        // another client. The topic waits in the socket, and the timeout covers both that queueing
        // and the callback's decision.
        ok = SendFrame(fd, std::vector<uint8_t>(bytes.begin(), bytes.end())) &&
             ReadAll(fd, &answer, 1, kConnectTimeoutMs) && answer == 1;
    }
    if (!ok)
    {
        if (fd >= 0)
            ::close(fd);
        inst->lastError = DMLERR_NO_CONV_ESTABLISHED;
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(g_lock);
    const uintptr_t id = g_nextConversation++;
    g_conversations[id] = Conversation{instance, fd};
    return reinterpret_cast<HCONV>(id);
}

BOOL DdeDisconnect(HCONV conversation)
{
    int fd = -1;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        const auto it = g_conversations.find(reinterpret_cast<uintptr_t>(conversation));
        if (it == g_conversations.end())
            return FALSE;
        fd = it->second.fd;
        g_conversations.erase(it);
    }
    ::close(fd);
    return TRUE;
}

// Sends one execute command and waits for its ack. The conversation is copied under the lock so
// that the wait does not block other calls. A client that pauses longer than kIdleTimeoutMs
// between commands finds the conversation ended by the server.
HDDEDATA DdeClientTransaction(LPBYTE data, DWORD byteCount, HCONV conversation, HSZ, UINT, UINT type,
                              DWORD timeout, LPDWORD result)
{
    Conversation conv{};
    {
        std::lock_guard<std::mutex> lock(g_lock);
        const auto it = g_conversations.find(reinterpret_cast<uintptr_t>(conversation));
        if (it == g_conversations.end())
            return nullptr;
        conv = it->second;
    }
    const auto inst = FindInstance(conv.instance);
    if (result)
        *result = 0;
    if (type != XTYP_EXECUTE || (!data && byteCount) || byteCount > kMaxFrame)
    {
        if (inst)
            inst->lastError = DMLERR_INVALIDPARAMETER;
        return nullptr;
    }
    uint8_t ack = 0;
    const bool sent = SendFrame(conv.fd, std::vector<uint8_t>(data, data + byteCount));
    const bool answered =
        sent && ReadAll(conv.fd, &ack, 1, timeout == INFINITE ? -1 : static_cast<int>(timeout));
    if (!answered || ack != 1)
    {
        // DMLERR_EXECACKTIMEOUT stands for any missing ack, including a failed send or a closed
        // connection, not just an elapsed timeout.
        if (inst)
            inst->lastError = answered ? DMLERR_NOTPROCESSED : DMLERR_EXECACKTIMEOUT;
        return nullptr;
    }
    if (result)
        *result = DDE_FACK;
    // Merely a non-null success marker. It points to no Data, so it must not be passed to
    // DdeGetData.
    return reinterpret_cast<HDDEDATA>(uintptr_t(1));
}

DWORD DdeGetData(HDDEDATA data, LPBYTE buffer, DWORD count, DWORD offset)
{
    const auto* d = reinterpret_cast<const Data*>(data);
    if (!d || !d->bytes || offset > d->bytes->size())
        return 0;
    // With 10 bytes and offset 4, 6 are available: a null buffer returns 6, and a count of 100
    // copies 6. An offset equal to the size gives 0.
    const size_t available = d->bytes->size() - offset;
    if (!buffer)
        return static_cast<DWORD>(available);
    const size_t n = std::min<size_t>(available, count);
    std::memcpy(buffer, d->bytes->data() + offset, n);
    return static_cast<DWORD>(n);
}

// Registers or unregisters a service. Unregistering waits for the server thread, including a
// callback in progress. Registering a name the instance already has, ignoring ASCII case, returns
// null and leaves lastError unchanged.
HDDEDATA DdeNameService(DWORD instance, HSZ service, HSZ, UINT command)
{
    const auto inst = FindInstance(instance);
    std::wstring name;
    if (!inst || (inst->commands & APPCMD_CLIENTONLY) || !StringOf(service, name))
    {
        if (inst)
            inst->lastError = DMLERR_DLL_USAGE;
        return nullptr;
    }
    const std::wstring key = Lower(name);
    if (command & DNS_UNREGISTER)
    {
        const auto it = inst->servers.find(key);
        if (it == inst->servers.end())
            return nullptr;
        StopServer(*it->second);
        inst->servers.erase(it);
        return reinterpret_cast<HDDEDATA>(uintptr_t(1));
    }
    if (!(command & DNS_REGISTER) || inst->servers.count(key))
        return nullptr;
    auto server = std::make_unique<Server>();
    server->service = name;
    const std::string path = SocketPath(name);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    server->listenFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    bool ok =
        server->listenFd >= 0 && path.size() < sizeof(addr.sun_path) && !snap::GetRuntimeFolder().empty();
    if (ok)
    {
        std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
        // A socket left by a server that ended is replaced; one that still answers is kept.
        const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const bool live =
            probe >= 0 && ::connect(probe, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0;
        if (probe >= 0)
            ::close(probe);
        struct stat st
        {
        };
        // lstat does not follow links, and only a socket is removed. Any other file at this path
        // stays and makes bind fail.
        if (!live && ::lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode))
            ::unlink(path.c_str());
        ok = !live && ::bind(server->listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0 &&
             ::listen(server->listenFd, 8) == 0 && ::pipe2(server->wakeFd, O_CLOEXEC) == 0;
        if (ok)
            server->path = path;
    }
    if (!ok)
    {
        // Closes whatever was opened; with no thread started and path still empty, it neither
        // joins nor unlinks.
        StopServer(*server);
        inst->lastError = DMLERR_SYS_ERROR;
        return nullptr;
    }
    // Started last, since Serve uses the listening socket and wake pipe at once. Moving the
    // unique_ptr into the map leaves the Server at the same address, so the thread's pointer
    // remains valid.
    server->thread = std::thread(Serve, inst, server.get());
    inst->servers[key] = std::move(server);
    return reinterpret_cast<HDDEDATA>(uintptr_t(1));
}
