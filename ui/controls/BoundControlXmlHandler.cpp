/*
 * Holds the steps shared by handlers: styles are registered at construction, window properties and
 * tip follow per control.
 */
#include "ui/controls/BoundControlXmlHandler.h"

#include "ui/controls/OptionBinding.h"

#include <wx/tooltip.h>
#include <wx/window.h>

wxBoundControlXmlHandler::wxBoundControlXmlHandler()
{
    AddWindowStyles();
}

void wxBoundControlXmlHandler::SetupBound(wxWindow* window)
{
    // Runs first, so the translated tip below replaces its untranslated one.
    SetupWindow(window);
    const std::wstring tip = snap::TranslateWith(snap::BoundLanguage(), Text(wxT("tooltip")));
    window->SetToolTip(new wxToolTip(wxString(tip)));
}

std::wstring wxBoundControlXmlHandler::Text(const wxString& property)
{
    return GetParamValue(property).ToStdWstring();
}
