/*
 * Keeps sessions, component paths and recorded message boxes in process-wide tables behind one
 * mutex. A session is opened and filled through snap::msi, its key then serves the Msi calls that
 * read properties and set reboot modes, and TakeMessages collects the boxes. The public functions
 * take the lock; the helpers take none, so CopyOut runs under its caller's.
 */
#include "platform/msi/Msi.h"

#include "platform/win32/headless/MessageBoxCodes.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

namespace
{
struct Session
{
    std::map<std::string, std::string> properties;
    bool rebootAtEnd = false;
    bool rebootNow = false;
};

// Not recursive: code holding it must not call another public function of this file.
std::mutex g_lock;
std::map<MSIHANDLE, Session> g_sessions;
MSIHANDLE g_nextHandle = 1;
std::map<std::string, std::string> g_components; // key: product '\n' component, folded
std::vector<snap::msi::RecordedMessage> g_messages;

// Only A to Z change, so the result does not depend on the locale and multi-byte UTF-8 characters
// stay intact.
std::string Folded(const std::string& text)
{
    std::string out = text;
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string ComponentKey(const std::string& product, const std::string& component)
{
    // The newline keeps the parts apart: without it, "ab" with "c" and "a" with "bc" would share a
    // key.
    return Folded(product) + '\n' + Folded(component);
}

// The size protocol shared by the property and component reads: true when it fitted.
bool CopyOut(const std::string& text, LPSTR buffer, DWORD* size)
{
    // Saved before *size is overwritten with the length. For "abc" and room 3, "ab" and a
    // terminator are written and 3 < 3 reports no fit; room 4 takes it whole.
    const DWORD room = *size;
    *size = static_cast<DWORD>(text.size());
    if (!buffer)
        return true;
    // Must come before room - 1, which would wrap to a huge unsigned count.
    if (room == 0)
        return false;
    const size_t n = std::min<size_t>(text.size(), room - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return text.size() < room;
}
} // namespace

UINT MsiGetPropertyA(MSIHANDLE install, LPCSTR name, LPSTR value, DWORD* size)
{
    if (!name || (value && !size))
        return ERROR_INVALID_PARAMETER;
    std::lock_guard lock(g_lock);
    const auto session = g_sessions.find(install);
    if (session == g_sessions.end())
        return ERROR_INVALID_HANDLE;
    // value is null here too, so such a call only tells whether the session exists.
    if (!size)
        return ERROR_SUCCESS;
    const auto found = session->second.properties.find(name);
    const std::string text = found == session->second.properties.end() ? std::string() : found->second;
    return CopyOut(text, value, size) ? ERROR_SUCCESS : ERROR_MORE_DATA;
}

INSTALLSTATE MsiGetComponentPathA(LPCSTR product, LPCSTR component, LPSTR path, DWORD* size)
{
    if (!product || !component || (path && !size))
        return INSTALLSTATE_INVALIDARG;
    std::lock_guard lock(g_lock);
    const auto found = g_components.find(ComponentKey(product, component));
    if (found == g_components.end())
        return INSTALLSTATE_UNKNOWN;
    if (size && !CopyOut(found->second, path, size))
        return INSTALLSTATE_MOREDATA;
    return INSTALLSTATE_LOCAL;
}

UINT MsiSetMode(MSIHANDLE install, MSIRUNMODE mode, BOOL state)
{
    std::lock_guard lock(g_lock);
    const auto session = g_sessions.find(install);
    if (session == g_sessions.end())
        return ERROR_INVALID_HANDLE;
    if (mode == MSIRUNMODE_REBOOTATEND)
        session->second.rebootAtEnd = state != FALSE;
    else if (mode == MSIRUNMODE_REBOOTNOW)
        session->second.rebootNow = state != FALSE;
    else
        return ERROR_INVALID_PARAMETER;
    return ERROR_SUCCESS;
}

BOOL MsiGetMode(MSIHANDLE install, MSIRUNMODE mode)
{
    std::lock_guard lock(g_lock);
    const auto session = g_sessions.find(install);
    if (session == g_sessions.end())
        return FALSE;
    if (mode == MSIRUNMODE_REBOOTATEND)
        return session->second.rebootAtEnd ? TRUE : FALSE;
    if (mode == MSIRUNMODE_REBOOTNOW)
        return session->second.rebootNow ? TRUE : FALSE;
    return FALSE;
}

UINT MsiCloseHandle(MSIHANDLE handle)
{
    std::lock_guard lock(g_lock);
    return g_sessions.erase(handle) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

int MessageBoxA(HWND, LPCSTR text, LPCSTR caption, UINT type)
{
    std::lock_guard lock(g_lock);
    g_messages.push_back({text ? text : "", caption ? caption : "Error", type});
    // Only the button bits choose the answer, so MB_YESNO with MB_DEFBUTTON2 still gives IDYES.
    switch (type & MB_TYPEMASK)
    {
    case MB_OKCANCEL:
        return IDOK;
    case MB_ABORTRETRYIGNORE:
        return IDABORT;
    case MB_YESNOCANCEL:
    case MB_YESNO:
        return IDYES;
    case MB_RETRYCANCEL:
        return IDRETRY;
    default:
        return IDOK;
    }
}

namespace snap::msi
{
MSIHANDLE OpenSession()
{
    std::lock_guard lock(g_lock);
    const MSIHANDLE handle = g_nextHandle++;
    g_sessions[handle];
    return handle;
}

BOOL SetProperty(MSIHANDLE session, const std::string& name, const std::string& value)
{
    std::lock_guard lock(g_lock);
    const auto found = g_sessions.find(session);
    if (found == g_sessions.end() || name.empty())
        return FALSE;
    // An empty value is stored too, and reads back like a property never set.
    found->second.properties[name] = value;
    return TRUE;
}

void SetComponentPath(const std::string& product, const std::string& component, const std::string& path)
{
    std::lock_guard lock(g_lock);
    g_components[ComponentKey(product, component)] = path;
}

void ClearComponents()
{
    std::lock_guard lock(g_lock);
    g_components.clear();
}

std::vector<RecordedMessage> TakeMessages()
{
    std::lock_guard lock(g_lock);
    std::vector<RecordedMessage> out;
    // Swapping under the lock empties the record in the same step, so a box recorded later waits
    // for the next call.
    out.swap(g_messages);
    return out;
}
} // namespace snap::msi
