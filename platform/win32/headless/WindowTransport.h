// Window messages between processes of this user, by window title: the transport under
// FindWindowW, PostMessageW and SendMessageW for windows of other processes. A process that
// wants its window found by title listens for that title; another process posts or sends
// to the title.
//
// Where: one Unix-domain socket per title, user and display, in the user's runtime folder
// (GetRuntimeFolder: $XDG_RUNTIME_DIR when private, else the private cache folder), named
// "wnd-<display>-<hash>.sock". The display part is $DISPLAY with the screen number left off
// (":0" and ":0.0" are one display, "unix:0" is ":0"), "nodisplay" when unset; the hash
// (FNV-1a, 64 bits) covers display and title, and every frame carries the title itself,
// which the listener compares exactly (titles are case-sensitive here), so two titles never
// share a listener.
//
// Trust: both sides check that the other runs as this user (SO_PEERCRED); the client connects
// only to a socket file of this user (a planted symbolic link is never followed). See
// platform/win32/headless/detail/LocalSocket.h for how a socket left by a crashed process is replaced.
//
// Two listeners for one title: the second Listen fails with ERROR_ALREADY_EXISTS while the
// first lives (in this process or another), as a second instance must not take over the
// first one's window.
//
// One window of a title: a window may also listen at an address of its own, named after its X
// window ("xwin-<display>-<id>.sock" beside the title sockets), so that a process that
// finds several windows of one title in the window tree (several instances, of which only the
// first holds the title's socket) can post to each of them. Frames to it carry the title too
// and are checked the same way.
//
// Wire format (little-endian): a request of 48 header bytes, the title (UTF-16LE) and the
// copied block or the message's buffer; a reply of 16 bytes, followed for a buffer by what the
// receiver wrote into it (detail/WindowTransportFrame.h has the layout). A block or buffer
// holds at most kMaxCopyDataBytes (1 MiB); the listener refuses a larger or malformed frame,
// and a frame that does not arrive whole within 2 s, without affecting other clients; the
// client refuses a reply that writes back more than the buffer it sent, or is cut short.
#pragma once

#include "platform/win32/headless/WinTypes.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// One message as it crosses the process boundary. For WM_COPYDATA, hasCopyData is set and
// dwData and copyData carry the block; lParam then means nothing to the receiver (it points
// into the sender's memory) and arrives as 0: the window layer makes its own COPYDATASTRUCT
// over copyData. WM_COPYDATA is the only message that carries a block, and it can only be
// sent, never posted (as on Windows).
//
// A sent message whose lParam points at a buffer that the receiver reads and fills (the
// caller's bytes in, the receiver's bytes back, as EM_GETLINE's) carries it with hasBuffer set:
// buffer holds the bytes the receiver starts from, in the form the message's own convention
// gives them on the wire; lParam then arrives as 0 too. The receiver writes back at most
// buffer.size() bytes (a reply deliver's second argument), which come back to the sender.
struct TransportMessage
{
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    bool hasCopyData = false;
    ULONG_PTR dwData = 0;
    std::vector<BYTE> copyData;
    bool hasBuffer = false;
    std::vector<BYTE> buffer;
};

// A receiver that may write back into a message's buffer: it fills written (at most the
// message's buffer.size() bytes; more fails the sender's call with ERROR_UNHANDLED_EXCEPTION).
// For a message without a buffer, written is ignored.
using TransportReplyDeliver = std::function<LRESULT(const TransportMessage&, std::vector<BYTE>& written)>;

namespace snap
{
constexpr size_t kMaxCopyDataBytes = 1u << 20;
// Titles longer than this are refused (ERROR_INVALID_PARAMETER) on both sides.
constexpr size_t kMaxTransportTitleChars = 512;

// The socket path for a title on the current display ($DISPLAY read on every call); empty
// with the last error set when the runtime folder cannot be made private. For tests and
// diagnostics.
std::string TransportSocketPath(const std::wstring& title);
// The socket path of one X window's own address on the current display (see above).
std::string TransportWindowSocketPath(unsigned long window);
// The display part of the socket name: "nodisplay", or $DISPLAY without its screen number.
std::string NormalisedDisplayName(const char* display);
} // namespace snap

// The receiving side of one title, for the lifetime of the object.
//
// Threads: a thread of the listener accepts connections and reads frames; a second one calls
// deliver, one message at a time, in the order the frames arrived. For a posted message the
// client has its answer (accepted) as soon as the frame is read and queued; deliver's result
// is ignored. For a sent message the client waits for deliver's LRESULT. deliver may block
// (it hands the message to the UI thread and waits for its answer); messages read meanwhile
// wait in a queue of at most 256 messages and 16 MiB of blocks, beyond which clients get
// ERROR_NOT_ENOUGH_QUOTA. deliver must not throw: an exception is caught and the sender's
// call fails with ERROR_UNHANDLED_EXCEPTION.
//
// A sender that gave up waiting (its call failed with ERROR_TIMEOUT, e.g. while this process
// was stopped) has closed its connection; a message found so is dropped, not delivered late:
// a posted one when its frame is read, a sent one also when it would go to deliver. Only a
// message taken at the very moment its sender gave up, or a sent one whose deliver had already
// begun, is still delivered.
//
// Destruction removes the socket file and returns without waiting for a deliver that is
// running (so the UI thread may destroy the listener while deliver waits for it): no deliver
// starts after the destructor returns; one already running ends on the listener's thread,
// which keeps deliver's function object until then. Messages still queued are not delivered;
// their senders get ERROR_INVALID_WINDOW_HANDLE.
class CWindowTransportListener
{
public:
    // nullptr with the last error: ERROR_ALREADY_EXISTS (a live listener has the title),
    // ERROR_ACCESS_DENIED (something other than a socket of this user holds its path),
    // ERROR_INVALID_PARAMETER (empty or too long title, no deliver), or the folder's error.
    static std::unique_ptr<CWindowTransportListener>
    Listen(const std::wstring& title, std::function<LRESULT(const TransportMessage&)> deliver);
    // The same at the address of the X window (frames must name title); a second listener
    // for one window fails as above.
    static std::unique_ptr<CWindowTransportListener>
    ListenForWindow(unsigned long window, const std::wstring& title,
                    std::function<LRESULT(const TransportMessage&)> deliver);
    // The same for a receiver that answers messages with buffers.
    static std::unique_ptr<CWindowTransportListener>
    ListenForWindow(unsigned long window, const std::wstring& title, TransportReplyDeliver deliver);
    ~CWindowTransportListener();
    CWindowTransportListener(const CWindowTransportListener&) = delete;
    CWindowTransportListener& operator=(const CWindowTransportListener&) = delete;

    const std::wstring& GetTitle() const { return m_title; }

    struct State;

private:
    CWindowTransportListener(std::wstring title, std::shared_ptr<State> state);
    static std::unique_ptr<CWindowTransportListener>
    ListenAt(const std::string& path, const std::wstring& title, TransportReplyDeliver deliver);
    std::wstring m_title;
    std::shared_ptr<State> m_state;
};

// Client side. Each call connects anew; all are thread-safe.

// Whether a live listener of this user has the title (its socket accepts a connection).
// A listener whose process hangs still counts, as a hung window is still found on Windows.
bool TransportWindowExists(const std::wstring& title);

// Posts a message without a block: TRUE once the listener has queued it. FALSE with the last
// error: ERROR_INVALID_WINDOW_HANDLE (no listener has the title), ERROR_ACCESS_DENIED
// (listener of another user, or not a socket of this user), ERROR_MESSAGE_SYNC_ONLY
// (WM_COPYDATA), ERROR_NOT_ENOUGH_QUOTA (its queue is full), ERROR_TIMEOUT (not taken within
// 2.5 s: the listener's process does not run, or its reader was held by cut-short frames of
// other senders; the message is dropped, see above), ERROR_BROKEN_PIPE (the connection ended
// before the answer). The listener's reader takes a post without waiting for its UI, and gives
// another sender's frame at most 2 s to arrive, so a live listener always takes it in time
// unless several senders stall at once.
BOOL TransportPostMessage(const std::wstring& title, UINT msg, WPARAM wParam, LPARAM lParam);

// Posts to the own address of one X window of ours whose title is title (see above); the
// errors of TransportPostMessage, ERROR_INVALID_WINDOW_HANDLE also when that window has no
// address or another title.
BOOL TransportPostToWindow(unsigned long window, const std::wstring& title, UINT msg, WPARAM wParam,
                           LPARAM lParam);

// Sends to the own address of one X window of ours whose title is title, as
// TransportSendMessage sends to a title.
BOOL TransportSendToWindow(unsigned long window, const std::wstring& title, const TransportMessage& m,
                           DWORD timeoutMs, LRESULT* result, std::vector<BYTE>* written = nullptr);

// Sends a message and waits up to timeoutMs (INFINITE: no limit) for the receiver's result,
// which goes to *result (0 on failure; result may be null). FALSE with the last error as for
// posting (ERROR_TIMEOUT when no result came in time: a message still queued then is
// dropped, one whose deliver had begun is still acted on, as with SendMessageTimeout), plus
// ERROR_INVALID_PARAMETER for a block on another message than WM_COPYDATA, a WM_COPYDATA
// without one, a buffer on WM_COPYDATA, or a block or buffer over kMaxCopyDataBytes. For a
// message with a buffer, *written (when not null) gets the bytes the receiver wrote back
// (empty on failure); a reply that claims more than the buffer or ends early fails with
// ERROR_INVALID_DATA or ERROR_BROKEN_PIPE.
BOOL TransportSendMessage(const std::wstring& title, const TransportMessage& m, DWORD timeoutMs,
                          LRESULT* result, std::vector<BYTE>* written = nullptr);
