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
    case COLOR_3DSHADOW:
    case COLOR_3DDKSHADOW:
    case COLOR_3DLIGHT:
    case COLOR_3DHILIGHT:
    case COLOR_BTNTEXT:
    {
        const wxSystemColour wxIndex = index == COLOR_3DSHADOW     ? wxSYS_COLOUR_3DSHADOW
                                       : index == COLOR_3DDKSHADOW ? wxSYS_COLOUR_3DDKSHADOW
                                       : index == COLOR_3DLIGHT    ? wxSYS_COLOUR_3DLIGHT
                                       : index == COLOR_3DHILIGHT  ? wxSYS_COLOUR_3DHIGHLIGHT
                                                                   : wxSYS_COLOUR_BTNTEXT;
        const wxColour colour = wxSystemSettings::GetColour(wxIndex);
        return RGB(colour.Red(), colour.Green(), colour.Blue());
    }
    default:
        return 0;
    }
}
