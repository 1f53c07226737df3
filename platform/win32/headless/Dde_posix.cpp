/*
 * Carries DDE connect and execute transactions over local sockets. On the client side, DdeConnect
 * sends the topic and keeps the socket in g_conversations, and DdeClientTransaction sends a frame
 * and waits for the one-byte answer. On the server side, DdeNameService starts a thread per
 * service that accepts connections one after another and turns their frames into callback calls.
 * Handles are numbers looked up in global tables under g_lock, except data handles, which point to
 * a Data object for the length of a callback. The lock is not held while waiting for a socket or a
 * thread, as server threads need it themselves.
 */
#include "platform/win32/headless/Dde.h"

#include "platform/win32/headless/KnownFolders.h"
#include "platform/win32/headless/Path.h"
#include "platform/win32/headless/TextConv.h"
#include "platform/win32/headless/detail/LocalSocket.h"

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
#include <thread>
#include <unistd.h>
#include <vector>

using snap::localsocket::Deadline;
using snap::localsocket::IoResult;
namespace localsocket = snap::localsocket;

namespace
{
// Bounds connect frames as well as execute data, since ReadFrame serves both.
constexpr uint32_t kMaxFrame = 1u << 20;
constexpr int kConnectTimeoutMs = 5000;
// The server serves one conversation at a time: a client that sends nothing for this long
// is let go, so that it holds the service for no one else. Well below kConnectTimeoutMs,
// so a client waiting behind an idle one is still answered.
constexpr int kIdleTimeoutMs = 2000;

// One registered service. It is owned by Instance::servers while its thread uses it through a
// plain pointer, so StopServer must have joined the thread before the object goes away.
struct Server
{
    localsocket::Listening socket;
    // A pipe: the thread polls [0], StopServer writes to [1]. -1 means not open, which lets
    // StopServer clean up a server that was only partly set up.
    int wakeFd[2] = {-1, -1};
    std::wstring service;
    std::thread thread;
};

struct Instance
{
    PFNCALLBACK callback = nullptr;
    DWORD commands = 0;
    // Atomic because calls on different threads set and read it without g_lock.
    std::atomic<UINT> lastError{DMLERR_NO_ERROR};
    std::map<std::wstring, std::unique_ptr<Server>> servers; // by lower-case service
};

// The client's end of a connection. Conversations on the server side get a number from the same
// counter but no entry in g_conversations, so DdeDisconnect returns FALSE for them.
struct Conversation
{
    DWORD instance;
    int fd;
};

// What a data handle points to during XTYP_EXECUTE; the bytes belong to the frame buffer of
// ServeConversation.
struct Data
{
    const std::vector<uint8_t>* bytes;
};

// Guards the three tables and the three counters below. The counters start above 0, so a new
// handle is not null.
std::mutex g_lock;
std::map<DWORD, std::shared_ptr<Instance>> g_instances;
std::map<uintptr_t, std::wstring> g_strings;
std::map<uintptr_t, Conversation> g_conversations;
DWORD g_nextInstance = 1;
uintptr_t g_nextString = 0x100;
uintptr_t g_nextConversation = 0x100;

// The shared pointer keeps the instance alive for the caller even if DdeUninitialize removes it
// from the table meanwhile.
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
    // Copied under the lock, because the entry may be erased as soon as it is released.
    text = it->second;
    return true;
}

HSZ NewString(const std::wstring& text)
{
    // Equal texts get separate handles, so freeing one leaves the others valid.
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

std::wstring Lower(std::wstring s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](wchar_t c) { return c < 128 ? towlower(c) : c; });
    return s;
}

// The socket of a service: its lower-case name in hex, so no name can reach another path.
std::string SocketPath(const std::wstring& service)
{
    // Service "Ab" becomes "ab" and then dde-6162.sock, so client and server meet at the same
    // socket whatever ASCII case they use.
    static const char hex[] = "0123456789abcdef";
    std::string name = "dde-";
    for (unsigned char c : snap::Utf8FromWide(Lower(service)))
    {
        name += hex[c >> 4];
        name += hex[c & 15];
    }
    return snap::NativePath(snap::JoinPath(snap::GetRuntimeFolder(), snap::WideFromUtf8(name + ".sock")));
}

// A deadline in milliseconds as the callers give it (INFINITE or a negative poll value: none).
Deadline After(int timeoutMs)
{
    return Deadline::After(timeoutMs < 0 ? INFINITE : static_cast<DWORD>(timeoutMs));
}

// Milliseconds left until deadline, at least 0.
int MsUntil(std::chrono::steady_clock::time_point deadline)
{
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
            .count();
    return left > 0 ? static_cast<int>(left) : 0;
}

bool SendFrame(int fd, const std::vector<uint8_t>& bytes)
{
    const uint32_t n = static_cast<uint32_t>(bytes.size());
    // Low byte first, whatever the machine's byte order: 300 bytes give 2C 01 00 00.
    const uint8_t head[4] = {uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)};
    const Deadline never = Deadline::After(INFINITE);
    return localsocket::SendAll(fd, head, 4, never) == IoResult::Ok &&
           localsocket::SendAll(fd, bytes.data(), bytes.size(), never) == IoResult::Ok;
}

bool ReadAll(int fd, void* data, size_t size, int timeoutMs)
{
    return localsocket::ReadAll(fd, data, size, After(timeoutMs)) == IoResult::Ok;
}

// One frame, whole within timeoutMs.
bool ReadFrame(int fd, std::vector<uint8_t>& bytes, int timeoutMs)
{
    // One deadline covers the count and the bytes, so a peer sending in small pieces gets no extra
    // time.
    const Deadline deadline = After(timeoutMs);
    uint8_t head[4];
    if (localsocket::ReadAll(fd, head, 4, deadline) != IoResult::Ok)
        return false;
    const uint32_t n = head[0] | (head[1] << 8) | (head[2] << 16) | (uint32_t(head[3]) << 24);
    // The count comes from the peer, so it is checked before memory is taken for it.
    if (n > kMaxFrame)
        return false;
    bytes.assign(n, 0);
    return localsocket::ReadAll(fd, bytes.data(), n, deadline) == IoResult::Ok;
}

bool SendByte(int fd, uint8_t value)
{
    return localsocket::SendAll(fd, &value, 1, Deadline::After(INFINITE)) == IoResult::Ok;
}

// Runs one conversation on the server's thread, from the connect frame to its end; the caller
// closes fd. Until it returns, other clients of the service wait.
void ServeConversation(const std::shared_ptr<Instance>& instance, const std::wstring& service, int fd,
                       int wakeFd)
{
    // The connection is dropped without an answer byte, which the client's DdeConnect reports as
    // no conversation.
    if (!localsocket::PeerIsSameUser(fd))
        return;
    std::vector<uint8_t> frame;
    if (!ReadFrame(fd, frame, kIdleTimeoutMs))
        return;
    // UTF-16 takes two bytes a unit, so an odd last byte is dropped: 7 bytes are read as 6.
    const std::wstring topic = snap::WideFromUtf16LeBytes(frame.data(), frame.size() & ~size_t(1));
    // These handles live as long as the conversation; a callback that needs the text later must
    // copy it.
    const HSZ hszTopic = NewString(topic), hszService = NewString(service);
    const uintptr_t convId = []
    {
        std::lock_guard<std::mutex> lock(g_lock);
        return g_nextConversation++;
    }();
    const HCONV conv = reinterpret_cast<HCONV>(convId);
    const bool accepted = instance->callback && instance->callback(XTYP_CONNECT, 0, nullptr, hszTopic,
                                                                   hszService, nullptr, 0, 0) != nullptr;
    const uint8_t answer = accepted ? 1 : 0;
    if (SendByte(fd, answer) && accepted)
    {
        // The conversation lasts until the client disconnects, or until it has sent no
        // whole frame for kIdleTimeoutMs.
        for (;;)
        {
            // Set anew for each transaction, so time spent in the callback does not count as idle.
            // Waiting for the frame and reading it share the same limit.
            const auto deadline =
                std::chrono::steady_clock::now() + std::chrono::milliseconds(kIdleTimeoutMs);
            pollfd p[2] = {{fd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
            const int ready = ::poll(p, 2, MsUntil(deadline));
            if (ready < 0 && errno == EINTR)
                continue;
            // Ends on a poll error, on the idle limit, on a stop request or on a frame that does
            // not arrive whole. The stop byte is left in the pipe, so that Serve sees it as well.
            if (ready <= 0 || p[1].revents || !ReadFrame(fd, frame, MsUntil(deadline)))
                break;
            // Points at frame, which the next ReadFrame overwrites, so the handle is valid only
            // until the callback returns.
            Data data{&frame};
            const HDDEDATA result = instance->callback(XTYP_EXECUTE, 0, conv, hszTopic, nullptr,
                                                       reinterpret_cast<HDDEDATA>(&data), 0, 0);
            const uint8_t ack = reinterpret_cast<ULONG_PTR>(result) == DDE_FACK ? 1 : 0;
            if (!SendByte(fd, ack))
                break;
        }
    }
    // The loop above leaves with break rather than return, so that both handles are freed here.
    FreeString(hszTopic);
    FreeString(hszService);
}

// The thread's own shared pointer keeps the instance alive while it runs. The instance in turn
// owns the server, so a registered instance is released only after its thread has been stopped.
void Serve(std::shared_ptr<Instance> instance, Server* server)
{
    for (;;)
    {
        // Waits without a time limit; the wake pipe is what ends the thread when no client comes.
        pollfd p[2] = {{server->socket.fd, POLLIN, 0}, {server->wakeFd[0], POLLIN, 0}};
        if (::poll(p, 2, -1) < 0)
        {
            if (errno == EINTR)
                continue;
            return;
        }
        if (p[1].revents)
            return;
        const int fd = ::accept4(server->socket.fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        // A client may be gone again between poll and accept; the service goes on to the next one.
        if (fd < 0)
            continue;
        ServeConversation(instance, server->service, fd, server->wakeFd[0]);
        ::close(fd);
    }
}

// Wakes the thread, joins it and only then closes the descriptors, since the thread polls them
// until it ends. It must not be called from the service's callback, which runs on the thread being
// joined. A callback in progress is waited for.
void StopServer(Server& server)
{
    if (server.wakeFd[1] >= 0)
    {
        const char c = 0;
        [[maybe_unused]] const ssize_t n = ::write(server.wakeFd[1], &c, 1);
    }
    if (server.thread.joinable())
        server.thread.join();
    localsocket::CloseListening(server.socket);
    for (int fd : {server.wakeFd[0], server.wakeFd[1]})
        if (fd >= 0)
            ::close(fd);
}
} // namespace

UINT DdeInitializeW(DWORD* instance, PFNCALLBACK callback, DWORD commands, DWORD)
{
    if (!instance || !callback)
        return DMLERR_INVALIDPARAMETER;
    auto inst = std::make_shared<Instance>();
    inst->callback = callback;
    inst->commands = commands;
    // The number is taken and the instance stored under one lock, so two callers cannot get the
    // same one. Numbers start at 1.
    std::lock_guard<std::mutex> lock(g_lock);
    *instance = g_nextInstance++;
    g_instances[*instance] = std::move(inst);
    return DMLERR_NO_ERROR;
}

BOOL DdeUninitialize(DWORD instance)
{
    std::shared_ptr<Instance> inst;
    std::vector<int> fds;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        const auto it = g_instances.find(instance);
        if (it == g_instances.end())
            return FALSE;
        // Removed from the table first, so later calls with this number find no instance while the
        // servers are being stopped.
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
    // Done after g_lock is released: a server thread takes that lock to make and free its string
    // handles, and joining it with the lock held would deadlock.
    for (auto& [name, server] : inst->servers)
        StopServer(*server);
    return TRUE;
}

UINT DdeGetLastError(DWORD instance)
{
    const auto inst = FindInstance(instance);
    // Reading the error also clears it, so a second call returns DMLERR_NO_ERROR unless something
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
    return NewString(text);
}

BOOL DdeFreeStringHandle(DWORD instance, HSZ hsz)
{
    std::wstring text;
    // The instance only has to exist; string handles are not tied to the one that made them.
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
        // count includes the zero: for "topic" and a count of 4, three characters are copied and 3
        // is returned. Without a buffer the result is the full length, 5, so the caller has to add
        // one for the zero.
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
    // Connecting and waiting for the answer each have their own limit of kConnectTimeoutMs.
    const int fd = localsocket::Connect(SocketPath(serviceText), Deadline::After(kConnectTimeoutMs));
    bool ok = fd >= 0;
    uint8_t answer = 0;
    if (ok)
    {
        const auto bytes = snap::Utf16LeBytesFromWide(topicText);
        // A refusal by the callback (answer 0) and a lost or silent server end the same way, with
        // DMLERR_NO_CONV_ESTABLISHED.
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
        // Taken out of the table under the lock, so of two calls for the same conversation only
        // one closes the descriptor.
        fd = it->second.fd;
        g_conversations.erase(it);
    }
    ::close(fd);
    return TRUE;
}

HDDEDATA DdeClientTransaction(LPBYTE data, DWORD byteCount, HCONV conversation, HSZ, UINT, UINT type,
                              DWORD timeout, LPDWORD result)
{
    Conversation conv{};
    {
        std::lock_guard<std::mutex> lock(g_lock);
        const auto it = g_conversations.find(reinterpret_cast<uintptr_t>(conversation));
        if (it == g_conversations.end())
            return nullptr;
        // Copied so that the wait below runs without g_lock. The server may be in this same
        // process, and its callback needs the lock for calls such as DdeQueryStringW.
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
    // ReadAll takes a negative limit as none, hence -1 for INFINITE.
    const bool answered =
        sent && ReadAll(conv.fd, &ack, 1, timeout == INFINITE ? -1 : static_cast<int>(timeout));
    if (!answered || ack != 1)
    {
        // An answer of 0 means the callback did not acknowledge; a failed send or a closed
        // connection is reported as a timeout too.
        if (inst)
            inst->lastError = answered ? DMLERR_NOTPROCESSED : DMLERR_EXECACKTIMEOUT;
        return nullptr;
    }
    if (result)
        *result = DDE_FACK;
    // Only a non-null mark of success, not a pointer to Data, so it must not be passed to
    // DdeGetData.
    return reinterpret_cast<HDDEDATA>(uintptr_t(1));
}

DWORD DdeGetData(HDDEDATA data, LPBYTE buffer, DWORD count, DWORD offset)
{
    const auto* d = reinterpret_cast<const Data*>(data);
    // An offset equal to the size is accepted and yields 0 bytes; a larger one would make the
    // subtraction below wrap around.
    if (!d || !d->bytes || offset > d->bytes->size())
        return 0;
    const size_t available = d->bytes->size() - offset;
    if (!buffer)
        return static_cast<DWORD>(available);
    // With 10 bytes, an offset of 4 and a count of 20, 6 bytes are copied.
    const size_t n = std::min<size_t>(available, count);
    std::memcpy(buffer, d->bytes->data() + offset, n);
    return static_cast<DWORD>(n);
}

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
        // Stopped before the erase, because destroying a std::thread that is still joinable
        // terminates the program.
        StopServer(*it->second);
        inst->servers.erase(it);
        return reinterpret_cast<HDDEDATA>(uintptr_t(1));
    }
    // A name already registered by this instance, compared without ASCII case, is refused and
    // lastError is left as it was.
    if (!(command & DNS_REGISTER) || inst->servers.count(key))
        return nullptr;
    auto server = std::make_unique<Server>();
    server->service = name;
    const bool ok = !snap::GetRuntimeFolder().empty() &&
                    localsocket::Listen(SocketPath(name), 8, server->socket) &&
                    ::pipe2(server->wakeFd, O_CLOEXEC) == 0;
    if (!ok)
    {
        StopServer(*server);
        inst->lastError = DMLERR_SYS_ERROR;
        return nullptr;
    }
    // The thread gets the address of the Server itself, which stays the same when the unique_ptr
    // is moved into the map.
    server->thread = std::thread(Serve, inst, server.get());
    inst->servers[key] = std::move(server);
    return reinterpret_cast<HDDEDATA>(uintptr_t(1));
}
