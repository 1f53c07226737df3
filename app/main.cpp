// The Snapcrest program: the application object with the windows of the layers above it.
// The program lives in app/ beside the other deliverables' folders, so that capture/ stays a
// library that tests link without a main function.
#include "capture/CaptureToolApp.h"
#include "ui/controls/ScreenCaptureApp.h"
#include "ui/window/SnapcrestToolBar.h"

namespace
{
// wxEntryStart makes the wx application object through this initialiser.
wxAppInitializer g_wxAppInitializer(wxCreateApp);
} // namespace

int main()
{
    CaptureWindowFactory windows;
    windows.createToolBar = [](CImageCache& collection) -> IToolBarWindow*
    { return new wxSnapcrestToolBar(collection); };
    CCaptureToolApp app(std::move(windows));
    return AfxWinMain();
}
