// The program's view of the keyboard, as GetKeyState answers it (Input.h): kept from the key
// messages that the loop delivers to the program's windows, so that it is the state as of
// the message being handled, not of the keyboard now. GUI thread.
#pragma once

#include "platform/win32/headless/WinTypes.h"

namespace snap::detail
{
// A key message: the key's new state, and the modifiers that the event carried.
void NoteKeyMessage(UINT virtualKey, bool down, bool shift, bool control, bool alt);
} // namespace snap::detail
