// wxScreenCaptureApp: the application object of the wxWidgets side. The program is MFC's; it
// starts wxWidgets itself, and this object's only work is to register the program's XRC
// handlers when OnInit runs (each handler before wxWidgets' own standard ones). The handlers
// join the list below in their table's order as their controls are built.
//
// wxCreateApp makes it (after wxWidgets' check that the library has the build options the
// program was compiled with); the program installs it as wxWidgets' application initialiser
// during static initialisation, so that wxEntryStart creates the object. wxWidgets deletes it
// at its clean-up. GUI thread only.
#pragma once

#include <wx/app.h>

class wxScreenCaptureApp : public wxApp
{
public:
    // Always true.
    bool OnInit() override;
};

wxAppConsole* wxCreateApp();
