// Dialog units and places: the template's font and its base units, the GUI font, and where a
// dialog goes on the screen.
#include "platform/win32/display/DialogBox.h"

#include "platform/win32/display/Monitor.h"
#include "platform/win32/display/SystemMetrics.h"
#include "platform/win32/display/WxWindowHandle.h"
#include "platform/win32/display/detail/DialogCalls.h"
#include "platform/win32/gdi/TextExtent.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <wx/app.h>
#include <wx/font.h>
#include <wx/gdicmn.h>
#include <wx/settings.h>
#include <wx/toplevel.h>

using namespace snap::dialogs;

namespace
{
// Rounds to the nearest whole number, halves away from zero. The sign is handled apart because
// integer division cuts towards zero: 7 * 6 / 4 gives (42 + 2) / 4 = 11, and -7 gives -11.
int Scale(int value, int base, int divisor)
{
    // Widened before multiplying, so that a large value cannot overflow int.
    const long long product = static_cast<long long>(value) * base;
    return static_cast<int>(product >= 0 ? (product + divisor / 2) / divisor
                                         : -((-product + divisor / 2) / divisor));
}

// The work area of the monitor that holds the window (the primary's without one).
RECT WorkAreaOf(HWND window)
{
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (!GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY), &info))
        return RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    return info.rcWork;
}
} // namespace

namespace snap::dialogs
{
// A template without a font gets the desktop's GUI font, or an all-zero LOGFONTW when there is
// none. One with a font is built from the template's own fields.
LOGFONTW TemplateFont(const snap::DialogTemplateDescription& d)
{
    LOGFONTW font{};
    if (!d.hasFont || !snap::GetDesktopGuiFont(font))
    {
        if (!d.hasFont && snap::GetDesktopGuiFont(font))
            return font;
    }
    if (d.hasFont)
    {
        // The condition above also calls GetDesktopGuiFont when the template has a font, so its
        // result is cleared before the template's fields go in.
        font = LOGFONTW{};
        const int dpi = snap::GetScreenLogPixelsY();
        // Negative, because LOGFONTW then takes it as character height rather than cell height.
        // The 36 rounds to nearest: 8 points at 96 dpi give (768 + 36) / 72 = 11, stored as -11.
        font.lfHeight = -static_cast<LONG>((d.pointSize * dpi + 36) / 72);
        font.lfWeight = d.weight ? d.weight : FW_NORMAL;
        font.lfItalic = d.italic;
        font.lfCharSet = d.charSet;
        std::wcsncpy(font.lfFaceName, d.faceName.c_str(), LF_FACESIZE - 1);
    }
    return font;
}

// Where Windows puts a new top-level dialog, before WM_INITDIALOG: with DS_CENTER centred on a
// visible owner, else on the work area of the owner's monitor; otherwise at the template's
// place in dialog units from the owner's client area (from the screen's corner with
// DS_ABSALIGN or without an owner). Either way moved inside the work area where it sticks out.
void PlaceDialog(HWND dialog, const snap::DialogTemplateDescription& d, HWND owner)
{
    if (d.style & DS_CENTER)
    {
        snap::CentreOnOwner(dialog, owner);
        return;
    }
    RECT frame{};
    if (!GetWindowRect(dialog, &frame))
        return;
    const int width = frame.right - frame.left, height = frame.bottom - frame.top;
    const RECT area = WorkAreaOf(owner ? owner : dialog);
    // A point held as an empty rectangle, as MapDialogRect takes only rectangles; just left and
    // top are read afterwards.
    RECT at{d.x, d.y, d.x, d.y};
    MapDialogRect(dialog, &at);
    POINT origin{0, 0};
    if (owner && !(d.style & DS_ABSALIGN))
        ClientToScreen(owner, &origin);
    // The outer max wins when the dialog is wider than the work area, so its left edge stays
    // visible. With an area of 0 to 1920, a width of 400 turns x = 1600 into 1520, and a width of
    // 2000 gives 0.
    const int x = std::max<int>(area.left, std::min<int>(origin.x + at.left, area.right - width));
    const int y = std::max<int>(area.top, std::min<int>(origin.y + at.top, area.bottom - height));
    SetWindowPos(dialog, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
} // namespace snap::dialogs

// Horizontal units are quarters of the base width, vertical ones eighths of the base height: with
// a base of 6 by 13, 50 by 14 units become 75 by 23 pixels. On failure the rectangle is left as it
// was.
BOOL MapDialogRect(HWND dialog, LPRECT rect)
{
    const auto it = g_dialogs.find(dialog);
    if (it == g_dialogs.end() || !rect)
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    const SIZE base = it->second.base;
    rect->left = Scale(rect->left, base.cx, 4);
    rect->right = Scale(rect->right, base.cx, 4);
    rect->top = Scale(rect->top, base.cy, 8);
    rect->bottom = Scale(rect->bottom, base.cy, 8);
    return TRUE;
}

namespace snap
{
// Falls back from the given font to the GUI font, then to 8 by 16, so both units are above zero
// and MapDialogRect has a usable base.
SIZE DialogBaseUnits(const LOGFONTW& font)
{
    SIZE base = FontBaseUnits(font);
    if (base.cx <= 0 || base.cy <= 0)
    {
        LOGFONTW gui{};
        if (GetDesktopGuiFont(gui))
            base = FontBaseUnits(gui);
    }
    if (base.cx <= 0 || base.cy <= 0)
        base = SIZE{8, 16};
    return base;
}

// SNAP_GUI_FONT, as face:points, comes before the system's font and works without a wxApp. With
// neither, the result is false and font is zeroed.
bool GetDesktopGuiFont(LOGFONTW& font)
{
    font = LOGFONTW{};
    std::wstring face;
    double points = 0;
    if (const char* pinned = std::getenv("SNAP_GUI_FONT"); pinned && *pinned)
    {
        const std::string value(pinned);
        // The last colon splits the value; without one, substr takes it all as the face and the
        // size is 8.
        const size_t colon = value.rfind(':');
        face = wxString::FromUTF8(value.substr(0, colon)).ToStdWstring();
        points = colon == std::string::npos ? 8 : std::atof(value.c_str() + colon + 1);
    }
    else if (wxTheApp)
    {
        const wxFont gui = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
        face = gui.GetFaceName().ToStdWstring();
        points = gui.GetFractionalPointSize();
    }
    else
        return false;
    // Also catches a size that atof cannot read, which it returns as 0.
    if (points <= 0)
        points = 8;
    font.lfHeight = -static_cast<LONG>(points * GetScreenLogPixelsY() / 72.0 + 0.5);
    font.lfWeight = FW_NORMAL;
    std::wcsncpy(font.lfFaceName, face.c_str(), LF_FACESIZE - 1);
    return true;
}

int GetScreenLogPixelsY()
{
    if (!wxTheApp)
        return 96;
    const wxSize ppi = wxGetDisplayPPI();
    return ppi.y > 0 ? ppi.y : 96;
}

// The size must be final before this call, as only the position is set here.
void CentreOnOwner(HWND window, HWND owner)
{
    RECT frame{};
    if (!GetWindowRect(window, &frame))
        return;
    if (owner == GetDesktopWindow())
        owner = nullptr;
    const int width = frame.right - frame.left, height = frame.bottom - frame.top;
    // Taken from the owner even when it is hidden: the window then centres on the work area of the
    // owner's monitor.
    const RECT area = WorkAreaOf(owner ? owner : window);
    RECT around = area;
    RECT ownerRect{};
    if (owner && IsWindowVisible(owner) && GetWindowRect(owner, &ownerRect))
        around = ownerRect;
    int x = around.left + (around.right - around.left - width) / 2;
    int y = around.top + (around.bottom - around.top - height) / 2;
    x = std::max<int>(area.left, std::min<int>(x, area.right - width));
    y = std::max<int>(area.top, std::min<int>(y, area.bottom - height));
    SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The parent may be a nested child, so its top-level window serves as the owner.
void CentreOnOwner(wxTopLevelWindow& window)
{
    wxWindow* parent = window.GetParent();
    wxWindow* owner = parent ? wxGetTopLevelParent(parent) : nullptr;
    CentreOnOwner(GetWindowHandle(&window), owner ? GetWindowHandle(owner) : nullptr);
}
} // namespace snap
