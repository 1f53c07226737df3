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
    // A window is laid out left to right unless it asks otherwise, as on Windows. wx would
    // answer the same for the C locale it keeps (the previewer never sets another), but it
    // builds its whole table of languages first to look the locale up.
    wxLayoutDirection GetLayoutDirection() const override { return wxLayout_LeftToRight; }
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
