// Peekwell, the previewer: one scrolling window per image file named on its command line.
#include "previewer/SNPreviewerApp.h"

#include <wx/app.h>

namespace
{
// The previewer's windows are the layer's; wx needs only its application object.
class wxPreviewerApp : public wxApp
{
public:
    bool OnInit() override { return true; }
};

wxAppConsole* CreatePreviewerApp()
{
    return new wxPreviewerApp;
}

// wxEntryStart makes the wx application object through this initialiser.
wxAppInitializer g_wxAppInitializer(CreatePreviewerApp);
} // namespace

int main()
{
    CSNPreviewerApp app;
    return AfxWinMain();
}
