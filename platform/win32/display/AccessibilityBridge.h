// GTK 3 starts its accessibility bridge inside its own start: it reads the accessibility bus's
// address, connects to that bus and registers the program there, round trips that a program
// first seen as its tray icon need not wait for. HoldAccessibilityBridge, called before
// wxEntryStart, keeps GTK's start from starting the bridge (NO_AT_BRIDGE=1 for that start only:
// the environment the program's children get is as it was); StartAccessibilityBridge starts it
// then, and the first map of any GTK widget of the program starts it before that, so that every
// window is on the bus from its first showing. A NO_AT_BRIDGE of the user's own is left alone:
// the bridge then stays off, as GTK leaves it. GUI thread.
#pragma once

namespace snap
{
void HoldAccessibilityBridge();
void StartAccessibilityBridge();

namespace detail
{
// wxEntryStart's, once GTK has started (or failed to): the environment comes back and the
// first map starts a bridge still held.
void EndAccessibilityBridgeHold();
} // namespace detail
} // namespace snap
