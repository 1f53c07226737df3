// The keeper: the detached process that serves what the program owned on the clipboard after
// it exits (Clipboard.h); the set reaches it as the hand-over stream (ClipboardHandOver.cpp).
#include "platform/win32/display/Clipboard.h"
#include "platform/win32/display/detail/ClipboardParts.h"
#include "platform/win32/display/detail/ClipboardService.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <unistd.h>

// Passes a clipboard set to a process that outlives this one, and runs the receiving end there.
// StartKeeper spawns the program with two pipes, writes the hand-over stream into one and waits on
// the other for a single byte; RunKeeper reads the stream to its end, takes the selection, sends
// that byte and serves. End of file marks the stream as complete, so the writer closes its end
// before it waits. A keeper that fails closes the answer pipe without a byte.
extern char** environ;

namespace snap::clipboard
{
namespace
{
using Clock = std::chrono::steady_clock;

// A set variable wins even when empty, and the empty result makes StartKeeper give up. Otherwise
// the last part of our own path is swapped: /opt/x/app gives /opt/x/snapcrest-clipboard.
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
        // Tested before the append, so out never grows past kMaxIncoming.
        if (out.size() + static_cast<size_t>(n) > kMaxIncoming)
            return false;
        out.insert(out.end(), buf, buf + n);
    }
}

} // namespace

bool StartKeeper(const Content& set, const std::function<void()>& pump)
{
    const std::string program = KeeperProgram();
    if (program.empty())
        return false;
    int content[2];
    int ready[2];
    // Close-on-exec leaves the child only the copies made by dup2 below. If it inherited the write
    // end of content, it would never see the end of the stream.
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
    close(content[0]);
    // With our copy of the write end open, a keeper that died would not show as end of file, and
    // the loop below would run its full time.
    close(ready[1]);
    bool held = false;
    if (spawned == 0)
    {
        const Bytes stream = WriteHandOver(set);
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
        close(content[1]);
        // Marks it closed, so that the cleanup after a failed spawn does not close it a second
        // time.
        content[1] = -1;
        // Our own events go on while the keeper takes over: it asks nothing of us, but
        // others may until it holds the selection.
        const Clock::time_point until = Clock::now() + kPeerWait;
        while (!held && Clock::now() < until)
        {
            pollfd fd{ready[0], POLLIN, 0};
            // A hang-up also counts as ready; read then returns 0 and held stays false. The 50 ms
            // limit lets pump run between polls.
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

int RunKeeper(int contentFd, int readyFd)
{
    Bytes stream;
    const bool read = ReadAll(contentFd, stream);
    close(contentFd);
    const std::shared_ptr<Content> content = read ? ReadHandOver(stream) : nullptr;
    if (!content || !OwnSelection(content))
    {
        close(readyFd);
        return 1;
    }
    const char byte = '1';
    // Sent only once OwnSelection has succeeded, so the starter learns of a keeper that already
    // holds the set.
    [[maybe_unused]] const ssize_t n = write(readyFd, &byte, 1);
    close(readyFd);
    return ServeUntilCleared();
}
} // namespace snap::clipboard
