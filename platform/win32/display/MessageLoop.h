// The program's one message loop: wx's event loop, in the shape MFC's loops use it.
//
// RunMessageLoop runs wx's loop until WM_QUIT is dispatched and returns WM_QUIT's exit code.
// RunModalMessageLoop runs a nested loop for an owner window until EndModalMessageLoop for
// that owner; loops nest, and a loop ended while a loop inside it still runs returns when
// the inner one has returned. A WM_QUIT dispatched inside a modal loop ends that loop with -1
// and is posted again, so that every loop below it ends too. While a loop of wxWidgets'
// own (a wx modal dialog) is the innermost one, WM_QUIT waits until it has returned.
//
// Every message the loops dispatch (posted messages, WM_TIMER, mouse input of the layer's
// windows) is first handed to the message filter; a filter that returns true has handled
// it and the message goes no further. While a filter is set, the key and mouse events of wx
// windows made by wx code (a wx dialog and its controls) reach it too, as their messages
// (WM_KEYDOWN, WM_MOUSEMOVE, …, for the window's handle) and before wx handles them: one
// that the filter handled never reaches the window's wx handlers. The application installs
// its PreTranslateMessage there. GUI thread only; needs a wx application (else -1 with ERROR_NOT_READY).
//
// The end of the session: from the first RunMessageLoop on, SIGTERM and SIGHUP (what a
// desktop's log-out and a terminal's hang-up send) reach the loop, where every top-level
// window made by CreateWindowExW gets WM_QUERYENDSESSION (sent) and then WM_ENDSESSION with
// wParam TRUE when every one answered non-zero, FALSE otherwise; after TRUE the loop ends
// as for PostQuitMessage(0), and every modal loop that runs ends with it, innermost first: the
// layer's (RunModalMessageLoop) and wx's dialogs (ShowModal of our own, common dialogs, message
// boxes), each as if cancelled, also one that runs inside another; and none begins after it:
// a dialog or modal loop started later returns at once as cancelled, so that a start or a
// command that would ask next goes on to its end. A signal while the windows are being asked
// changes nothing.
// WatchSessionEnd takes the signals from then on, for a program that makes its windows
// before its loop runs: a log-out in between waits for the loop instead of killing the
// program. Only a program whose loop surely follows may call it (the signals do nothing
// until a loop runs). HoldSessionEnd, called first in main before any other thread starts,
// keeps the signals waiting until WatchSessionEnd takes them, so that one that comes before
// (while the toolkit starts) is not the end of the program either; a program that ends
// without WatchSessionEnd ends as it would have, the signals forgotten.
#pragma once

#include "platform/win32/display/Window.h"

#include <functional>

namespace snap
{
using MessageFilter = std::function<bool(MSG& msg)>;
// Replaces the filter; an empty one lets every message through.
void SetMessageFilter(MessageFilter filter);

int RunMessageLoop();
void HoldSessionEnd();
void WatchSessionEnd();
int RunModalMessageLoop(HWND owner);
// Ends the innermost modal loop of owner with result; FALSE when owner runs none.
BOOL EndModalMessageLoop(HWND owner, int result);
// Whether a modal loop of owner runs and was not ended.
bool IsModalMessageLoopRunning(HWND owner);
} // namespace snap
