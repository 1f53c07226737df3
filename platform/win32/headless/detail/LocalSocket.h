// Unix-domain stream sockets between processes of this user, as the DDE and window-message
// transports use them. Every socket file lives in a private folder of the user (the caller
// gives its path); this module adds the checks that the folder alone does not give:
//
// - Listen binds only where nothing answers. A socket file whose listener died (connect fails
//   with ECONNREFUSED) is removed and replaced; a live listener, or anything at the path
//   that is not a socket of this user (a symbolic link, a plain file), makes Listen fail and
//   is left as it is. The test, the removal and the bind run under an flock on the folder, so
//   two processes starting at once never both become the listener.
// - Connect reaches only a socket file of this user (checked with lstat, so a planted link is
//   never followed) whose listener runs as this user (SO_PEERCRED).
// - The server side checks each accepted peer with PeerIsSameUser.
//
// All descriptors are non-blocking and close-on-exec; reads and writes wait with poll until
// a deadline, and may also stop when a wake descriptor becomes readable. Thread-safe (no
// state of its own).
#pragma once

#include "platform/win32/headless/WinTypes.h"

#include <chrono>
#include <string>
#include <sys/types.h>

namespace snap::localsocket
{
// A point on the monotonic clock after which waits give up.
class Deadline
{
public:
    // INFINITE never passes.
    static Deadline After(DWORD ms);
    // Milliseconds left for poll: -1 for never, 0 once passed.
    int RemainingMs() const;

private:
    bool m_never = true;
    std::chrono::steady_clock::time_point m_at{};
};

enum class IoResult
{
    Ok,
    TimedOut,
    Closed,  // the peer closed, or the socket failed
    Stopped, // the wake descriptor became readable
};

// Writes all bytes (MSG_NOSIGNAL: a closed peer is Closed, never a signal).
IoResult SendAll(int fd, const void* data, size_t size, const Deadline& deadline);
// Reads exactly size bytes; wakeFd -1 for none.
IoResult ReadAll(int fd, void* data, size_t size, const Deadline& deadline, int wakeFd = -1);

// Whether the process at the other end of a connected socket runs as this user (the
// effective user id).
bool PeerIsSameUser(int fd);

// A bound, listening socket and the identity of its file, so that closing it removes the
// file only while it is still the one this process made.
struct Listening
{
    int fd = -1;
    std::string path;
    dev_t device = 0;
    ino_t inode = 0;
};

// Listens at path (inside a private folder). FALSE with the last error: ERROR_ALREADY_EXISTS
// when a live listener answers there, ERROR_ACCESS_DENIED when the path holds something other
// than a socket of this user, ERROR_FILENAME_EXCED_RANGE for a path longer than a socket
// address holds, else the system's error.
BOOL Listen(const std::string& path, int backlog, Listening& out);
// Closes the socket and removes its file when it is still this listener's.
void CloseListening(Listening& listening);

// A connected descriptor, or -1 with the last error: ERROR_FILE_NOT_FOUND when nothing
// listens there (no file, or the file of a listener that died), ERROR_ACCESS_DENIED when the
// path is not a socket of this user or its listener runs as another user, ERROR_TIMEOUT when
// the listener's queue stayed full until the deadline.
int Connect(const std::string& path, const Deadline& deadline);
} // namespace snap::localsocket
