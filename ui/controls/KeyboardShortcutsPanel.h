// The keyboard-shortcuts page of the options dialog: the seven global hot keys, each in a
// hot-key field (wxHotKeyCtrl) made inside a placeholder of the layout and bound to one entry
// of the options' "HotKeys" list, in this order:
//   wxID_TOOLBAR_STATIC_HOTKEY        "CaptureKey"
//   wxID_FULL_SCREEN_STATIC_HOTKEY    "FullScreenCaptureKey"
//   wxID_WINDOW_CAPTURE_STATIC_HOTKEY "WindowCaptureKey"
//   wxID_TEXT_CAPTURE_STATIC_HOTKEY   "TextCaptureKey" (only with text recognition; without
//                                     it the row, with its label wxID_STATIC_TEXT_CAPTURE,
//                                     is hidden and the entry neither loaded nor saved)
//   wxID_RECT_CAPTURE_STATIC_HOTKEY   "RegionCaptureKey"
//   wxID_RESIZE_APP_STATIC_HOTKEY     "ResizeApplicationKey"
//   wxID_COLOR_CAPTURE_STATIC_HOTKEY  "ColorCaptureKey"
//
// While the dialog shows, every field keeps a test registration of its combination, so that
// a combination another program or another field holds is refused as it is typed (a beep,
// the previous one back). The dialog calls Load each time it shows and after a restore of
// the defaults, Save on OK (writes and drops the registrations) and Load then
// UnregisterHotKeys on Cancel. Each field runs under its own guard: one that fails leaves the
// others to run. The fields come from the application's hot-key store; without one the page
// has none. GUI thread only.
#pragma once

#include <vector>

#include <functional>
#include <wx/panel.h>
#include <wx/xrc/xmlres.h>

class IHotKeyStore;
class wxHotKeyCtrl;

class wxKeyboardShortcutsPanel : public wxPanel
{
public:
    wxKeyboardShortcutsPanel() = default;
    // Loads "wxWidgets/OptionsKeyboardShortcutsPanel.xrc" of the program folder and makes this
    // panel from "ID_KEYBOARD_PANEL", then its fields; without the file the panel stays empty.
    // store: the hot-key options (none: the panel has no fields); it must outlive the page.
    wxKeyboardShortcutsPanel(wxWindow* parent, wxWindowID id, IHotKeyStore* store);
    ~wxKeyboardShortcutsPanel() override;

    void BindHotKeyControls();
    void Load();
    void Save();
    void UnregisterHotKeys();

    const std::vector<wxHotKeyCtrl*>& GetHotKeyFields() const { return hotKeyFields; }

private:
    std::vector<wxHotKeyCtrl*> hotKeyFields;
    IHotKeyStore* m_store = nullptr;
};

// XRC object class "wxKeyboardShortcutsPanel": no properties. Its panels take the store that
// hotKeys gives when they are made (none without it).
class wxKeyboardShortcutsPanelXmlHandler : public wxXmlResourceHandler
{
public:
    wxKeyboardShortcutsPanelXmlHandler() = default;
    explicit wxKeyboardShortcutsPanelXmlHandler(std::function<IHotKeyStore*()> hotKeys)
        : m_hotKeys(std::move(hotKeys))
    {
    }
    wxObject* DoCreateResource() override;
    bool CanHandle(wxXmlNode* node) override;

private:
    std::function<IHotKeyStore*()> m_hotKeys;
    wxDECLARE_DYNAMIC_CLASS(wxKeyboardShortcutsPanelXmlHandler);
};
