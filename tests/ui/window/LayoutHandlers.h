// The XRC handlers that the page-layout panel's layout files need, for tests that load them
// without the program's application object.
#pragma once

#include "ui/window/LayoutPreview.h"
#include "ui/window/LayoutPreviewPanel.h"

#include "ui/controls/SpinCtrlDbl.h"

#include <wx/xrc/xmlres.h>

inline void AddLayoutXrcHandlers()
{
    wxXmlResource::Get()->AddHandler(new wxSpinCtrlDblXmlHandler);
    wxXmlResource::Get()->AddHandler(new wxLayoutControlXmlHandler);
    wxXmlResource::Get()->AddHandler(new wxLayoutPreviewXmlHandler);
    wxXmlResource::Get()->InitAllHandlers();
}
