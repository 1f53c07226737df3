/*
 * Looks up the wx theme colour for a Win32 colour index and packs it as a COLORREF; the text and
 * edge colours share a helper that gives a fixed colour instead while no wx application exists.
 */
#include "platform/win32/SystemColors.h"

#include <wx/app.h>
#include <wx/panel.h>
#include <wx/settings.h>

namespace
{
DWORD ColourOf(wxSystemColour element, COLORREF fallback)
{
    if (!wxTheApp)
        return fallback;
    const wxColour colour = wxSystemSettings::GetColour(element);
    // RGB puts red in the lowest byte, so red 0x12, green 0x34 and blue 0x56 become 0x00563412.
    return RGB(colour.Red(), colour.Green(), colour.Blue());
}
} // namespace

DWORD GetSysColor(int index)
{
    switch (index)
    {
    case COLOR_WINDOWTEXT:
        return ColourOf(wxSYS_COLOUR_WINDOWTEXT, RGB(0, 0, 0));
    case COLOR_BTNTEXT:
        return ColourOf(wxSYS_COLOUR_BTNTEXT, RGB(0, 0, 0));
    case COLOR_BTNSHADOW:
        return ColourOf(wxSYS_COLOUR_BTNSHADOW, RGB(0xA0, 0xA0, 0xA0));
    case COLOR_BTNHIGHLIGHT:
        return ColourOf(wxSYS_COLOUR_BTNHIGHLIGHT, RGB(0xFF, 0xFF, 0xFF));
    case COLOR_WINDOW:
    {
        const wxColour colour = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW);
        return RGB(colour.Red(), colour.Green(), colour.Blue());
    }
    case COLOR_BTNFACE:
    {
        if (!wxTheApp)
            return RGB(0xF0, 0xF0, 0xF0);
        // What a dialog's panel shows when nothing colours it.
        const wxColour face = wxPanel::GetClassDefaultAttributes().colBg;
        // The same byte order as in ColourOf, so the face compares directly with the other
        // results.
        return RGB(face.Red(), face.Green(), face.Blue());
    }
    default:
        return 0;
    }
}
