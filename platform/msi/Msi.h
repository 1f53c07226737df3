// The installer session in the shape custom actions use (msi.dll's calls), for the host that
// runs one action as an installer would (setup/host) and for the actions it loads.
//
// One shared library (libsnapmsi.so) holds the session table, so that the host and every
// action library it loads see the same sessions. MSIHANDLE is a key into that process table:
// 0 is never a session, keys are never reused, and a closed or unknown key gives
// ERROR_INVALID_HANDLE. Texts are narrow, UTF-8 (the ANSI code page here); property names
// compare exactly (with case), as the installer's do. Thread-safe.
//
// MsiGetPropertyA follows the Windows size protocol: *size is the buffer's size in bytes with
// the terminator on the way in, the value's length without it on the way out. A value that
// does not fit gives ERROR_MORE_DATA (234) with its length in *size, and the buffer holds as
// much as fits and a terminator (nothing when *size was 0). A null buffer with a size gives
// ERROR_SUCCESS and the length; a property that was never set reads as empty.
//
// The component table is process-wide (no session needed): the product code and component id
// compare without case, as GUIDs do.
//
// MessageBoxA from an action never blocks on a person: the box is recorded, answered with its
// default (IDOK for MB_OK boxes, the first button otherwise), and the host prints it.
#pragma once

#include "platform/win32/headless/WinTypes.h"

#include <string>
#include <vector>

using MSIHANDLE = unsigned long;

enum INSTALLSTATE : int
{
    INSTALLSTATE_MOREDATA = -3,
    INSTALLSTATE_INVALIDARG = -2,
    INSTALLSTATE_UNKNOWN = -1,
    INSTALLSTATE_ABSENT = 2,
    INSTALLSTATE_LOCAL = 3,
};

enum MSIRUNMODE : int
{
    MSIRUNMODE_REBOOTATEND = 6,
    MSIRUNMODE_REBOOTNOW = 7,
};

UINT MsiGetPropertyA(MSIHANDLE install, LPCSTR name, LPSTR value, DWORD* size);
// The path of the component as the table holds it. *size as for MsiGetPropertyA (characters
// with the terminator in, the length out): INSTALLSTATE_MOREDATA when it does not fit,
// INSTALLSTATE_UNKNOWN for a product or component the table does not know,
// INSTALLSTATE_INVALIDARG for a null product or component.
INSTALLSTATE MsiGetComponentPathA(LPCSTR product, LPCSTR component, LPSTR path, DWORD* size);
// Records the mode on the session: ERROR_SUCCESS, ERROR_INVALID_HANDLE, or
// ERROR_INVALID_PARAMETER for a mode other than the two above.
UINT MsiSetMode(MSIHANDLE install, MSIRUNMODE mode, BOOL state);
// The recorded mode; FALSE for an unknown session.
BOOL MsiGetMode(MSIHANDLE install, MSIRUNMODE mode);
UINT MsiCloseHandle(MSIHANDLE handle);

// Recorded, never shown (see above). The result is the answer given.
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

namespace snap::msi
{
// A new session with no properties.
MSIHANDLE OpenSession();
// FALSE for an unknown session or an empty name.
BOOL SetProperty(MSIHANDLE session, const std::string& name, const std::string& value);
// Adds or replaces a row of the component table.
void SetComponentPath(const std::string& product, const std::string& component, const std::string& path);
// Empties the component table (tests).
void ClearComponents();

struct RecordedMessage
{
    std::string text;
    std::string caption;
    UINT type = 0;
};
// The boxes recorded since the last call, oldest first; the record is emptied.
std::vector<RecordedMessage> TakeMessages();
} // namespace snap::msi
