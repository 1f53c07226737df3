// The keeper: the detached process that serves what the program owned on the clipboard after
// it exits (Clipboard.h), and the stream that hands the set over to it.
#include "platform/win32/Clipboard.h"
#include "platform/win32/detail/ClipboardParts.h"
#include "platform/win32/detail/ClipboardService.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <unistd.h>

extern char** environ;

namespace snap::clipboard
{
namespace
{
using Clock = std::chrono::steady_clock;

// Looks for the keeper beside the running program: "/opt/snap/snapcrest" gives
// "/opt/snap/snapcrest-clipboard". SNAPCREST_CLIPBOARD_KEEPER, when set, replaces the whole path.
// An empty result makes StartKeeper give up before it opens a pipe.
std::string KeeperProgram()
{
    if (const char* seam = std::getenv("SNAPCREST_CLIPBOARD_KEEPER"))
        return seam;
    char buf[4096];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return {};
    std::string self(buf, static_cast<size_t>(n));
    return self.substr(0, self.rfind('/') + 1) + "snapcrest-clipboard";
}

// Lowest byte first, and as many bytes as the caller asks for: 300 in 4 bytes goes out as 2C 01 00
// 00. Get reads it back.
void Put32(Bytes& out, uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void PutEntry(Bytes& out, const std::string& name, std::span<const uint8_t> bytes)
{
    Put32(out, name.size(), 4);
    out.insert(out.end(), name.begin(), name.end());
    Put32(out, bytes.size(), 8);
    out.insert(out.end(), bytes.begin(), bytes.end());
}

// The hand-over stream: "SNAPCLIP1", then per format its name (a registered name, or "#"
// and the number of a standard format) and its bytes, each after its length (4 and 8
// bytes, little-endian); the DIB's PNG, when it is made, is the entry "#png", so that the
// keeper does not encode it again.
Bytes Serialise(const Content& content)
{
    Bytes out{'S', 'N', 'A', 'P', 'C', 'L', 'I', 'P', '1'};
    for (const auto& [format, bytes] : content.formats)
        PutEntry(out, FormatName(format).value_or("#" + std::to_string(format)), bytes->View());
    // get() waits for a result that is not there yet, so it is reached only when PngPending says
    // no. A null PNG adds no entry, and the stream then carries the DIB alone.
    if (content.pngMade.valid() && !PngPending(content))
        if (const SharedBytes png = content.pngMade.get())
            PutEntry(out, "#png", *png);
    return out;
}

// True only at the end of the stream, which comes once the writing side has closed its end. After
// false, out may hold a part of the stream and is of no use.
bool ReadAll(int fd, Bytes& out)
{
    uint8_t buf[65536];
    for (;;)
    {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        if (out.size() + static_cast<size_t>(n) > kMaxIncoming)
            return false;
        out.insert(out.end(), buf, buf + n);
    }
}

// The caller has checked that all the bytes lie within in. Each byte is widened to 64 bits before
// its shift, since the eighth one moves by 56.
uint64_t Get(const Bytes& in, size_t at, int bytes)
{
    uint64_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value |= uint64_t{in[at + static_cast<size_t>(i)]} << (8 * i);
    return value;
}

// The stream that Serialise writes; nothing on any fault.
std::shared_ptr<Content> Parse(const Bytes& in)
{
    static const char magic[] = "SNAPCLIP1";
    if (in.size() < 9 || std::memcmp(in.data(), magic, 9) != 0)
        return nullptr;
    auto content = std::make_shared<Content>();
    size_t at = 9;
    while (at < in.size())
    {
        if (in.size() - at < 4)
            return nullptr;
        const uint64_t nameLength = Get(in, at, 4);
        at += 4;
        // The name and the 8-byte length after it are checked in one go, so both reads below stay
        // inside the buffer. With the limit of 256 the sum cannot wrap, and a name that is not
        // empty makes name[0] valid.
        if (nameLength == 0 || nameLength > 256 || in.size() - at < nameLength + 8)
            return nullptr;
        const std::string name(in.begin() + static_cast<std::ptrdiff_t>(at),
                               in.begin() + static_cast<std::ptrdiff_t>(at + nameLength));
        at += nameLength;
        const uint64_t length = Get(in, at, 8);
        at += 8;
        // Compared with what is left, not as at + length, which a huge length could wrap round to
        // a small number.
        if (length > in.size() - at)
            return nullptr;
        const auto begin = in.begin() + static_cast<std::ptrdiff_t>(at);
        Bytes bytes(begin, begin + static_cast<std::ptrdiff_t>(length));
        at += length;
        if (name == "#png")
        {
            // The promise is kept on the spot, so the future is ready at once. This entry is no
            // format and leaves the formats map alone.
            std::promise<SharedBytes> png;
            png.set_value(std::make_shared<const Bytes>(std::move(bytes)));
            content->pngMade = png.get_future().share();
            continue;
        }
        UINT format = 0;
        if (name[0] == '#')
        {
            // Text that is no number gives 0 here and is refused with the other numbers; one such
            // entry makes the whole stream invalid.
            format = static_cast<UINT>(std::strtoul(name.c_str() + 1, nullptr, 10));
            if (format != CF_TEXT && format != CF_DIB)
                return nullptr;
        }
        else
            format = RegisterFormat(name);
        content->formats[format] = std::make_shared<const FormatBytes>(std::move(bytes));
    }
    return content;
}
} // namespace

// Returns true only when the keeper has reported that it holds the selection. Until then pump is
// called about every 50 ms, so the caller can go on answering requests.
bool StartKeeper(const Content& set, const std::function<void()>& pump)
{
    const std::string program = KeeperProgram();
    if (program.empty())
        return false;
    // Close-on-exec keeps the child from inheriting these four ends. With a copy of content[1] the
    // keeper would never see its own input end. The dup2 copies made below, 0 and 3, stay open in
    // it.
    int content[2];
    int ready[2];
    if (pipe2(content, O_CLOEXEC) != 0)
        return false;
    if (pipe2(ready, O_CLOEXEC) != 0)
    {
        close(content[0]);
        close(content[1]);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    posix_spawn_file_actions_adddup2(&actions, content[0], 0);
    posix_spawn_file_actions_adddup2(&actions, ready[1], 3);
    // The keeper outlives us: it holds none of our streams, and no terminal or session.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, &attr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    // Our copies of the child's ends go at once. With ready[1] still open here, a keeper that died
    // would not show up as the end of the ready pipe.
    close(content[0]);
    close(ready[1]);
    bool held = false;
    if (spawned == 0)
    {
        const Bytes stream = Serialise(set);
        size_t written = 0;
        while (written < stream.size())
        {
            const ssize_t n = write(content[1], stream.data() + written, stream.size() - written);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            written += static_cast<size_t>(n);
        }
        // The close marks the end of the set, which ReadAll in the keeper waits for; -1 keeps the
        // close at the bottom from running twice.
        close(content[1]);
        content[1] = -1;
        // Our own events go on while the keeper takes over: it asks nothing of us, but
        // others may until it holds the selection.
        const Clock::time_point until = Clock::now() + kPeerWait;
        while (!held && Clock::now() < until)
        {
            pollfd fd{ready[0], POLLIN, 0};
            // Ready means either the byte '1' or the end of the pipe from a keeper that has quit.
            // The second reads 0 bytes and leaves held false, so the wait ends early in both
            // cases.
            if (poll(&fd, 1, 50) > 0)
            {
                char byte = 0;
                held = read(ready[0], &byte, 1) == 1 && byte == '1';
                break;
            }
            pump();
        }
    }
    if (content[1] >= 0)
        close(content[1]);
    close(ready[0]);
    return held;
}

// The order carries the protocol: read everything, take the selection, and only then write '1'. On
// failure readyFd is closed without a byte, which the starter reads as a refusal. The result is 1
// on failure, else what ServeUntilCleared returns.
int RunKeeper(int contentFd, int readyFd)
{
    Bytes stream;
    const bool read = ReadAll(contentFd, stream);
    close(contentFd);
    const std::shared_ptr<Content> content = read ? Parse(stream) : nullptr;
    if (!content || !OwnSelection(content))
    {
        close(readyFd);
        return 1;
    }
    const char byte = '1';
    [[maybe_unused]] const ssize_t n = write(readyFd, &byte, 1);
    close(readyFd);
    return ServeUntilCleared();
}
} // namespace snap::clipboard
