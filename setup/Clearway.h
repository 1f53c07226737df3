// Clearway: the uninstall action of Snapcrest (clearway.so). ScreenCaptureUnInstall ends every
// running instance of the program and removes the remover's own autostart entry:
//   1. every top-level window titled exactly "SnapcrestShellIconWND" (byte for byte, with
//      case; the program's hidden tray window, unmapped) is collected in list order;
//   2. each gets WM_QUIT with wParam 1, after which the program runs its normal exit and
//      saves its options and its collection;
//   3. the action then waits, at most 10 s per instance, until each instance's process has
//      ended, so that removing the files never cuts a save short;
//   4. HKCU\...\CurrentVersion\Run "Snapcrest" is deleted.
// Nothing is reported; a window that does not match, a failed post, a process that does not
// end in time and a missing Run value are passed over, and the result is always 0. The
// session and "CustomActionData" are not used.
#pragma once

#include "platform/msi/Msi.h"

extern "C"
{
    BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved);
    UINT ScreenCaptureUnInstall(MSIHANDLE install);
}
