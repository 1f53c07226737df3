#include "ui/controls/ScreenCaptureApp.h"

#include <wx/xrc/xmlres.h>

bool wxScreenCaptureApp::OnInit()
{
    wxXmlResource* resources = wxXmlResource::Get();
    resources->InitAllHandlers();
    return true;
}

wxAppConsole* wxCreateApp()
{
    wxAppConsole::CheckBuildOptions(WX_BUILD_OPTIONS_SIGNATURE, "Snapcrest");
    return new wxScreenCaptureApp;
}
