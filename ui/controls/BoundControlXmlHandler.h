// The base of the XRC handlers of the option-bound controls: it registers wx's standard
// window styles, and after a control is made gives it wx's standard window properties
// (enabled, hidden, colours, font, help text, tool tip) and then a tool tip whose text is
// the translation of the property "tooltip" (empty when the property is missing). Each
// handler makes a new control with the load's parent and the object's id; it never fills
// an instance made beforehand. Property texts are read as they stand; a missing one is empty.
#pragma once

#include <string>

#include <wx/xrc/xmlres.h>

class wxBoundControlXmlHandler : public wxXmlResourceHandler
{
public:
    wxBoundControlXmlHandler();

protected:
    void SetupBound(wxWindow* window);
    std::wstring Text(const wxString& property);
};
