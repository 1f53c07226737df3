// MessageBoxW through wxWidgets: a modal wxMessageDialog on the program's GUI thread. A call
// from another thread is handed to the GUI thread and waits there for the answer. Without a
// running wxWidgets application the box cannot be shown: the result is 0 with
// ERROR_NOT_READY, as MessageBoxW returns 0 when it fails.
// The box is owned by the top-level window of owner when owner is a wx window (Window.h);
// other owners leave it without one.
// Test seam: SetMessageBoxHandler takes every box instead of showing it (nullptr shows
// them again); the handler's result is MessageBoxW's result. For tests that run the program
// as a process, in builds with the test seams (detail/ProcessDialogSeams.h): with
// SNAPCREST_MESSAGE_BOX_LOG naming a file, every box that no handler takes is appended there
// as one line (its text, line ends as blanks) and answered with its default button instead
// of being shown.
#pragma once

#include "platform/win32/headless/MessageBoxCodes.h"
#include "platform/win32/headless/WinTypes.h"

#include <functional>
#include <string>

// A null caption reads "Error", as on Windows.
int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);

namespace snap
{
struct MessageBoxRequest
{
    HWND owner;
    std::wstring text;
    std::wstring caption;
    UINT type;
};
using MessageBoxHandler = std::function<int(const MessageBoxRequest&)>;
void SetMessageBoxHandler(MessageBoxHandler handler);
} // namespace snap
