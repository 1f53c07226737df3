#include "app/ProgramWindows.h"

#include "ui/controls/OptionBinding.h"
#include "ui/controls/OptionsDlg.h"
#include "ui/controls/ScreenCaptureApp.h"
#include "ui/window/SnapcrestToolBar.h"
#include "ui/window/WindowXmlHandlers.h"

#include "capture/CaptureToolApp.h"
#include "capture/CaptureToolOptions.h"

#include "framework/OpenWithCommand.h"
#include "framework/OpenWithDlg.h"

#include "platform/win32/display/WxWindowHandle.h"
#include "platform/win32/headless/Shell.h"

namespace
{
// wxEntryStart makes the wx application object through this initialiser.
wxAppInitializer g_wxAppInitializer(wxCreateApp);

// The toolbar's "Open with": the chooser of the programs that open pictures; the chosen one
// gets the file as exactly one argument. The chooser is the toolbar's own: a window of no owner
// may open under the toolbar, which it then leaves disabled.
void ChooseProgramFor(wxWindow* parent, const wxString& path)
{
    CCaptureToolApp* app = GetCaptureToolApp();
    OpenWithDlg dialog(path.wc_str(), parent ? CWnd::FromHandle(snap::GetWindowHandle(parent)) : nullptr,
                       app ? app->GetTranslator() : snap::Translator());
    ProgramEntry entry;
    if (dialog.DoModal() != IDOK || !dialog.GetSelectedEntry(entry))
        return;
    const CString program = GetExePathFromCommand(entry.m_command);
    const CString arguments = ReplaceFileInArguments(GetArgsFromCommand(entry.m_command), path.wc_str());
    ShellExecuteW(nullptr, nullptr, program, arguments, nullptr, SW_SHOWNORMAL);
}

// The options dialog as the application drives it; the dialog is destroyed with this.
class COptionsDialogWindow : public IOptionsDialog
{
public:
    COptionsDialogWindow(wxWindow* parent, CCaptureToolApp& app) : m_dialog(new wxOptionsDlg(parent, app)) {}
    ~COptionsDialogWindow() override { delete m_dialog; }
    int ShowModal() override
    {
        return m_dialog->GetMissingLayout().empty() ? m_dialog->ShowModal() : wxID_CANCEL;
    }
    std::wstring GetMissingLayout() const override { return m_dialog->GetMissingLayout(); }

private:
    wxOptionsDlg* m_dialog;
};
// The options that the option-bound controls of the layouts read and write.
CProgramOptions* AppOptions()
{
    CCaptureToolApp* app = GetCaptureToolApp();
    return app ? app->GetOptions() : nullptr;
}
} // namespace

CaptureWindowFactory SnapcrestWindows()
{
    wxScreenCaptureApp::SetWindowHandlers(
        [](wxXmlResource& resources, wxScreenCaptureApp::WindowHandlerGroup group)
        {
            AddWindowXmlHandlers(resources, group,
                                 [] { return wxSnapcrestToolBar::LayoutSource(GetCaptureToolApp()); });
        });
    snap::SetBindingSources(AppOptions, GetAppLanguageManager);
    wxScreenCaptureApp::SetHotKeyStore([]() -> IHotKeyStore* { return GetCaptureToolApp(); });
    wxSnapcrestToolBar::SetOpenWithChooser(ChooseProgramFor);
    CaptureWindowFactory windows;
    windows.createToolBar = [](CCaptureToolApp& app) -> IToolBarWindow*
    { return new wxSnapcrestToolBar(app, app.GetImageCache()); };
    windows.createOptionsDialog = [](CCaptureToolApp& app, IToolBarWindow* parent) -> IOptionsDialog*
    { return new COptionsDialogWindow(dynamic_cast<wxSnapcrestToolBar*>(parent), app); };
    return windows;
}
