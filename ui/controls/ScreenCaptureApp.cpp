/*
 * Fills the XRC resource object with the program's handlers, mixing those made here with groups
 * added through a callback. The two setters only store a function; AddXmlHandlers reads both when
 * OnInit runs, so they have to be called before that. A group callback set later is not called
 * unless AddXmlHandlers runs again.
 */
#include "ui/controls/ScreenCaptureApp.h"

#include "ui/controls/ColorCapturePanel.h"
#include "ui/controls/DinamicComboBox.h"
#include "ui/controls/ImageCapturePanel.h"
#include "ui/controls/ImageEditorPanel.h"
#include "ui/controls/KeyboardShortcutsPanel.h"
#include "ui/controls/SpinCtrlDbl.h"
#include "ui/controls/ToolBarXmlHandlers.h"

#include <wx/xrc/xmlres.h>

namespace
{
std::function<void(wxXmlResource&, wxScreenCaptureApp::WindowHandlerGroup)>& WindowHandlers()
{
    // Built on first use, so a setter may be called during static initialisation of another source
    // file.
    static std::function<void(wxXmlResource&, wxScreenCaptureApp::WindowHandlerGroup)> add;
    return add;
}

std::function<IHotKeyStore*()>& HotKeyStore()
{
    static std::function<IHotKeyStore*()> hotKeys;
    return hotKeys;
}
} // namespace

void wxScreenCaptureApp::SetWindowHandlers(
    std::function<void(wxXmlResource&, wxScreenCaptureApp::WindowHandlerGroup)> add)
{
    WindowHandlers() = std::move(add);
}

void wxScreenCaptureApp::SetHotKeyStore(std::function<IHotKeyStore*()> hotKeys)
{
    HotKeyStore() = std::move(hotKeys);
}

void wxScreenCaptureApp::AddXmlHandlers(wxXmlResource& resources)
{
    const auto& window = WindowHandlers();
    resources.AddHandler(new wxSpinCtrlDblXmlHandler);
    // Calling an empty std::function throws std::bad_function_call; with no callback set, the
    // group is left out and the other handlers are still registered.
    if (window)
        window(resources, WindowHandlerGroup::PageLayout);
    resources.AddHandler(new wxBrowseComboBoxXmlHandler);
    resources.AddHandler(new wxImageEditorComboBoxXmlHandler);
    resources.AddHandler(new wxDinamicComboBoxXmlHandler);
    resources.AddHandler(new wxColorCapturePanelXmlHandler);
    resources.AddHandler(new wxImageEditorPanelXmlHandler);
    resources.AddHandler(new wxKeyboardShortcutsPanelXmlHandler(HotKeyStore()));
    resources.AddHandler(new wxImageCaptureChildPanelXmlHandler);
    resources.AddHandler(new wxImageCapturePanelXmlHandler);
    if (window)
        window(resources, WindowHandlerGroup::ToolBar);
    resources.AddHandler(new wxFullScreenBitmapDropDownControlXmlHandler);
    resources.AddHandler(new wxRectangleCaptureDropDownControlXmlHandler);
    resources.AddHandler(new wxWindowCaptureDropDownControlXmlHandler);
    resources.AddHandler(new wxColorCaptureDropDownControlXmlHandler);
    resources.AddHandler(new wxBitmapDropDownControlXmlHandler);
    resources.AddHandler(new wxIconicButtonXmlHandler);
    resources.AddHandler(new wxPanelToolBarXmlHandler);
    // The resource object asks its handlers in the order they were added and uses the first whose
    // CanHandle accepts the node, so the standard handlers are appended last.
    resources.InitAllHandlers();
}

bool wxScreenCaptureApp::OnInit()
{
    AddXmlHandlers(*wxXmlResource::Get());
    return true;
}

wxAppConsole* wxCreateApp()
{
    wxAppConsole::CheckBuildOptions(WX_BUILD_OPTIONS_SIGNATURE, "Snapcrest");
    return new wxScreenCaptureApp;
}
