#include "app/ProgramWindows.h"

#include "ui/controls/ScreenCaptureApp.h"
#include "ui/window/SnapcrestToolBar.h"
#include "ui/window/WindowXmlHandlers.h"

namespace
{
// wxEntryStart makes the wx application object through this initialiser.
wxAppInitializer g_wxAppInitializer(wxCreateApp);
} // namespace

CaptureWindowFactory SnapcrestWindows()
{
    wxScreenCaptureApp::SetWindowHandlers(AddWindowXmlHandlers);
    CaptureWindowFactory windows;
    windows.createToolBar = [](CImageCache& collection) -> IToolBarWindow*
    { return new wxSnapcrestToolBar(collection); };
    return windows;
}
