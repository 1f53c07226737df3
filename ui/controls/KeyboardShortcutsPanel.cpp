/*
 * Makes hot-key fields over placeholder windows of a loaded layout, driven by a fixed table that
 * pairs a placeholder with an entry name, and hands load, save and unregister calls on to them.
 * The constructor loads the layout before it makes the fields, since the placeholders are found by
 * their ids. The later calls walk the resulting list, so a panel without fields does nothing in
 * them. The handler supplies the store, which the panel keeps as a plain pointer and does not
 * delete.
 */
#include "ui/controls/KeyboardShortcutsPanel.h"

#include "ui/controls/OptionBinding.h"
#include "ui/controls/PanelLayout.h"

#include "framework/HotKeyStore.h"
#include "framework/ProgramInfo.h"
#include "framework/wxHotKeyCtrl.h"

#include "platform/win32/display/WxWindowHandle.h"

#include <iterator>

#include <wx/sizer.h>

wxIMPLEMENT_DYNAMIC_CLASS(wxKeyboardShortcutsPanelXmlHandler, wxXmlResourceHandler);

namespace
{
struct Row
{
    const char* placeholder;
    const wchar_t* keyName;
};
constexpr Row kRows[] = {
    {"wxID_TOOLBAR_STATIC_HOTKEY", L"CaptureKey"},
    {"wxID_FULL_SCREEN_STATIC_HOTKEY", L"FullScreenCaptureKey"},
    {"wxID_WINDOW_CAPTURE_STATIC_HOTKEY", L"WindowCaptureKey"},
    {"wxID_TEXT_CAPTURE_STATIC_HOTKEY", L"TextCaptureKey"},
    {"wxID_RECT_CAPTURE_STATIC_HOTKEY", L"RegionCaptureKey"},
    {"wxID_RESIZE_APP_STATIC_HOTKEY", L"ResizeApplicationKey"},
    {"wxID_COLOR_CAPTURE_STATIC_HOTKEY", L"ColorCaptureKey"},
};
// The zero-based position of the text-capture row in kRows; it must move with that row when the
// table is reordered.
constexpr size_t kTextCaptureRow = 3;
} // namespace

wxKeyboardShortcutsPanel::wxKeyboardShortcutsPanel(wxWindow* parent, wxWindowID id, IHotKeyStore* store)
    : m_store(store)
{
    if (!snap::LoadPanelLayout(*this, parent, id, L"OptionsKeyboardShortcutsPanel.xrc", "ID_KEYBOARD_PANEL"))
        return;
    BindHotKeyControls();
    Layout();
}

wxKeyboardShortcutsPanel::~wxKeyboardShortcutsPanel()
{
    // The panel owns its fields. They go here, before the base class destroys the child windows,
    // so their placeholders still exist.
    for (wxHotKeyCtrl* field : hotKeyFields)
        delete field;
    hotKeyFields.clear();
}

// Fields are appended without clearing the list, so this runs once per panel. A return inside the
// lambda ends one row, and the loop goes on with the next.
void wxKeyboardShortcutsPanel::BindHotKeyControls()
{
    for (size_t row = 0; row < std::size(kRows); ++row)
        snap::Guarded(
            [&]
            {
                wxWindow* placeholder = FindWindow(XRCID(kRows[row].placeholder));
                if (!placeholder)
                    return;
                // Tested before the store, so the row is hidden without a store as well.
                if (row == kTextCaptureRow && !IsModiInstalled())
                {
                    placeholder->Hide();
                    if (wxWindow* label = FindWindow(XRCID("wxID_STATIC_TEXT_CAPTURE")))
                        label->Hide();
                    if (GetSizer())
                        GetSizer()->Fit(this);
                    return;
                }
                if (!m_store)
                    return;
                hotKeyFields.push_back(new wxHotKeyCtrl(snap::GetWindowHandle(placeholder),
                                                        kRows[row].keyName, *m_store,
                                                        snap::Translator(snap::BoundLanguage())));
            });
}

// Each field under its own guard: one that fails must not leave the others' test
// registrations out (or in, after Save), where they would block the program's own keys.
void wxKeyboardShortcutsPanel::Load()
{
    for (wxHotKeyCtrl* field : hotKeyFields)
        snap::Guarded([field] { field->LoadHotKey(); });
}

void wxKeyboardShortcutsPanel::Save()
{
    for (wxHotKeyCtrl* field : hotKeyFields)
        snap::Guarded([field] { field->SaveHotKey(); });
}

void wxKeyboardShortcutsPanel::UnregisterHotKeys()
{
    for (wxHotKeyCtrl* field : hotKeyFields)
        snap::Guarded([field] { field->UnregisterHotKey(); });
}

wxObject* wxKeyboardShortcutsPanelXmlHandler::DoCreateResource()
{
    // A handler made by class name has an empty function, and calling that would throw, so it is
    // tested first.
    return new wxKeyboardShortcutsPanel(m_parentAsWindow, GetID(), m_hotKeys ? m_hotKeys() : nullptr);
}

bool wxKeyboardShortcutsPanelXmlHandler::CanHandle(wxXmlNode* node)
{
    return IsOfClass(node, wxT("wxKeyboardShortcutsPanel"));
}
