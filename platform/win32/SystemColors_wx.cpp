#include "platform/win32/SystemColors.h"

#include <wx/app.h>
#include <wx/panel.h>
#include <wx/settings.h>

DWORD GetSysColor(int index)
{
    switch (index)
    {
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
        return RGB(face.Red(), face.Green(), face.Blue());
    }
    default:
        return 0;
    }
}
