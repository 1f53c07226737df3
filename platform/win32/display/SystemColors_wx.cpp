/*
 * Translates Win32 colour indices into the theme's colours, read through wx at each call and
 * packed as a COLORREF, with a fixed colour per element while no wx application exists.
 */
#include "platform/win32/display/SystemColors.h"

#include <wx/app.h>
#include <wx/panel.h>
#include <wx/settings.h>

namespace
{
DWORD ColourOf(wxSystemColour element, COLORREF fallback)
{
    // The toolkit's settings are read only once wxTheApp is set; until then the caller's fallback
    // is the answer.
    if (!wxTheApp)
        return fallback;
    const wxColour colour = wxSystemSettings::GetColour(element);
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
    case COLOR_3DSHADOW:
        return ColourOf(wxSYS_COLOUR_3DSHADOW, RGB(0xA0, 0xA0, 0xA0));
    case COLOR_3DHILIGHT:
        return ColourOf(wxSYS_COLOUR_3DHIGHLIGHT, RGB(0xFF, 0xFF, 0xFF));
    case COLOR_3DDKSHADOW:
        return ColourOf(wxSYS_COLOUR_3DDKSHADOW, RGB(0x69, 0x69, 0x69));
    case COLOR_3DLIGHT:
        return ColourOf(wxSYS_COLOUR_3DLIGHT, RGB(0xE3, 0xE3, 0xE3));
    case COLOR_WINDOW:
        return ColourOf(wxSYS_COLOUR_WINDOW, RGB(0xFF, 0xFF, 0xFF));
    // The face comes from wxPanel's class defaults instead of a wxSystemColour, so this case
    // cannot go through ColourOf and makes the same wxTheApp check itself.
    case COLOR_BTNFACE:
    {
        if (!wxTheApp)
            return RGB(0xF0, 0xF0, 0xF0);
        // What a dialog's panel shows when nothing colours it.
        const wxColour face = wxPanel::GetClassDefaultAttributes().colBg;
        return RGB(face.Red(), face.Green(), face.Blue());
    }
    default:
        return 0;
    }
}
