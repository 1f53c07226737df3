// The layer's own connection to the X server of $DISPLAY, opened on first use and kept
// for the life of the process (XInitThreads first, so any thread may use it under Lock).
// Only *_x11.cpp files use it; X11's own headers stay in those files.
//
// Events of the connection (hot keys, the tray icon window, the tray manager's MANAGER
// message on the root window) are read from the program's one loop: WatchConnection makes
// the loop read the connection (MessageLoop_wx.cpp), and every event read goes to each
// handler that AddEventHandler installed, on the GUI thread.
#pragma once

#include <functional>
#include <mutex>

struct _XDisplay;
union _XEvent;

namespace snap::x11
{
// nullptr when no X server can be reached.
_XDisplay* Connection();
// Serialises use of the connection between threads.
std::recursive_mutex& ConnectionMutex();

// Called for every event read from the connection; GUI thread. A handler may add or remove
// handlers, also itself.
using EventHandler = std::function<void(const _XEvent& event)>;
// An id for RemoveEventHandler (never 0).
int AddEventHandler(EventHandler handler);
void RemoveEventHandler(int id);
// The connection's file descriptor, -1 without an X server.
int ConnectionFd();
// Whether events wait in the connection's queue already (read from the socket before).
bool EventsQueued();
// Reads what the socket holds and hands every queued event to the handlers.
void DispatchEvents();

// Runs call with the connection locked and its X errors caught rather than reported: the
// error code of the first request that failed (BadAccess 10, BadWindow 3 ...), 0 when none
// did, -1 without an X server. The requests are flushed and answered before it returns.
int TrapErrors(const std::function<void(_XDisplay* display)>& call);
// XSync, but only when a request is still unanswered: when the last one sent has had its
// reply, every error before it has reached the handler already, and the round trip is saved.
void SyncPending(_XDisplay* display);
} // namespace snap::x11

namespace snap::detail
{
// In MessageLoop_wx.cpp: the GUI loop reads the layer's connection from now on (a source of
// the GLib main context that wx's loops run, so nested loops read it too). False without an
// X server or a wx application.
bool WatchConnection();
} // namespace snap::detail
