// The native controls of dialogs: the wx control made for each class and style, entered into
// the window table with the notifications it sends its dialog.
#include "platform/win32/display/DialogBox.h"

#include "platform/win32/display/CommonControls.h"
#include "platform/win32/display/HotKeyField.h"
#include "platform/win32/display/Mouse.h"
#include "platform/win32/display/WxWindowHandle.h"
#include "platform/win32/display/detail/DialogCalls.h"
#include "platform/win32/display/detail/DialogControls.h"
#include "platform/win32/headless/CString.h"

#include <algorithm>
#include <gtk/gtk.h>
#include <map>
#include <memory>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/font.h>
#include <wx/gauge.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/radiobut.h>
#include <wx/settings.h>
#include <wx/statbox.h>
#include <wx/textctrl.h>

using namespace snap::dialogs;

namespace snap::dialogs
{
// KindOf turns a class atom or name and a style into a ControlKind; MakeControl then builds the wx
// widget, registers it for an HWND with ControlProc as its procedure, fills its g_controls entry
// and binds the wx events that return to the dialog as WM_COMMAND. CreatePredefinedControl leads
// into the same path for a class asked for by name or atom. The order is fixed: the handle exists
// only after the widget, and the notifications look the control up in g_controls. Event handlers
// capture handles and look them up again when they run. The other functions adapt fonts, tooltips
// and GTK's look.
wxString Wx(const std::wstring& text)
{
    return wxString(text);
}

// wx reads "&" as the mnemonic mark and "&&" as one "&", as Windows does; without prefixes
// every "&" is doubled.
wxString Mnemonic(const std::wstring& text, bool noPrefix)
{
    if (!noPrefix)
        return Wx(text);
    // "R&D" becomes "R&&D" here, which wx shows as "R&D"; left as it was, it would show "RD" with
    // the D as the mnemonic.
    std::wstring out;
    for (wchar_t c : text)
    {
        out.push_back(c);
        if (c == L'&')
            out.push_back(c);
    }
    return Wx(out);
}
} // namespace snap::dialogs

namespace
{
// At 96 dots per inch an lfHeight of -16 gives 16 * 72 / 96 = 12 points, and 0 gives 13 * 72 / 96
// = 9.75 points; the 72.0 keeps that fraction. An lfHeight of +16 asks for a cell of 16 pixels
// instead.
wxFont WxFontOf(const LOGFONTW& font)
{
    // wx's pixel size is the cell height, which is what a positive lfHeight gives; a negative
    // one (or the default of 13) is the character height, which a point size at the screen's
    // resolution gives exactly, so that native labels are as wide as the text measure says.
    wxFontInfo info =
        font.lfHeight > 0
            ? wxFontInfo(wxSize(0, font.lfHeight))
            : wxFontInfo((font.lfHeight < 0 ? -font.lfHeight : 13) * 72.0 / snap::GetScreenLogPixelsY());
    info.FaceName(wxString(font.lfFaceName));
    // Weight has two steps only: 600 stays normal, 700 and above is bold.
    if (font.lfWeight >= FW_BOLD)
        info.Bold();
    if (font.lfItalic)
        info.Italic();
    if (font.lfUnderline)
        info.Underlined();
    return wxFont(info);
}

// GTK's own paddings and minimum heights exceed the small rectangles of dialog templates;
// the dialog's controls take a compact style so that they fit them.
void MakeCompact(wxWindow* window)
{
    // The provider is made on the first call and kept for the life of the process, because every
    // control shares it.
    static GtkCssProvider* provider = []
    {
        GtkCssProvider* css = gtk_css_provider_new();
        gtk_css_provider_load_from_data(
            css,
            "button, entry, combobox button, spinbutton { min-height: 0; "
            "min-width: 0; padding: 0px 2px; }"
            " checkbutton, radiobutton { min-height: 0; padding: 0; }"
            " check, radio { min-height: 12px; min-width: 12px; margin: 0 2px 0 0; }",
            -1, nullptr);
        return css;
    }();
    GtkWidget* widget = window->GetHandle();
    if (!widget)
        return;
    // A provider added to a style context styles that widget alone, not its children, so the tree
    // is walked with a list of widgets still to visit.
    std::vector<GtkWidget*> pending{widget};
    while (!pending.empty())
    {
        GtkWidget* w = pending.back();
        pending.pop_back();
        gtk_style_context_add_provider(gtk_widget_get_style_context(w), GTK_STYLE_PROVIDER(provider),
                                       GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
        if (GTK_IS_CONTAINER(w))
        {
            GList* children = gtk_container_get_children(GTK_CONTAINER(w));
            for (GList* c = children; c; c = c->next)
                pending.push_back(GTK_WIDGET(c->data));
            // Only the list itself belongs to the caller; the widgets in it stay with their
            // container.
            g_list_free(children);
        }
    }
}

// A Windows text field has no emoji chooser: GTK's (Ctrl+period, Ctrl+semicolon) is kept
// shut, so that those keys reach the field's procedure as plain keys.
void RefuseEmojiChooser(wxWindow* field)
{
    // The handle of a multi-line field is the scrolled window around the text view, and the signal
    // belongs to the view inside.
    GtkWidget* widget = field->GetHandle();
    if (widget && GTK_IS_SCROLLED_WINDOW(widget))
        widget = gtk_bin_get_child(GTK_BIN(widget));
    // Widget types and GTK releases without this signal give 0 here, and connecting to an unknown
    // signal would only raise a GLib warning.
    if (!widget || !g_signal_lookup("insert-emoji", G_OBJECT_TYPE(widget)))
        return;
    // A connected handler runs before the widget's own default handler, so stopping the emission
    // here keeps the chooser from opening.
    g_signal_connect(widget, "insert-emoji", G_CALLBACK(+[](GtkWidget* w, gpointer) {
                         g_signal_stop_emission_by_name(w, "insert-emoji");
                     }),
                     nullptr);
}

// A control that GTK draws still gets WM_PAINT through its procedure, as on Windows: when a
// subclass paints it (BeginPaint in the procedure), its pixels replace the native look.
gboolean DrawThroughProcedure(GtkWidget* widget, cairo_t* cr, gpointer data)
{
    // The user data is the handle's value itself, not a pointer to it. It is looked up on each
    // draw, so a draw after the control has left the table falls through to GTK.
    const HWND handle = static_cast<HWND>(data);
    const auto it = g_controls.find(handle);
    // While ControlProc is still the window's procedure nobody has subclassed the control. FALSE
    // then lets GTK draw its native look without a trip through WM_PAINT.
    if (it == g_controls.end() || !it->second.wx ||
        GetWindowLongPtrW(handle, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(&ControlProc))
        return FALSE;
    const int width = gtk_widget_get_allocated_width(widget);
    const int height = gtk_widget_get_allocated_height(widget);
    wxWindow* parent = it->second.wx->GetParent();
    const wxColour face =
        parent ? parent->GetBackgroundColour() : wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
    std::vector<uint32_t> pixels;
    if (!snap::detail::PaintThroughProcedure(handle, width, height,
                                             RGB(face.Red(), face.Green(), face.Blue()), pixels))
        return FALSE;
    // Cairo borrows the vector's memory and does not copy it, so the surface must be destroyed
    // before pixels goes out of scope. Each pixel takes four bytes: a control 75 wide has rows of
    // 300 bytes.
    cairo_surface_t* image = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(pixels.data()), CAIRO_FORMAT_RGB24, width, height, width * 4);
    cairo_set_source_surface(cr, image, 0, 0);
    cairo_paint(cr);
    cairo_surface_destroy(image);
    // TRUE ends the draw signal, so GTK does not paint its own look over these pixels.
    return TRUE;
}

// The HWND of a control is known only after the table has it; the static's paint reads it
// through this cell.
std::map<wxWindow*, std::unique_ptr<HWND>> g_handleCells;

// The wx window of a control of kind in parent. The layer's own statics and owner-drawn
// buttons read their handle through cell, which holds it once the table has it.
wxWindow* NewControlWindow(ControlKind kind, DWORD style, const std::wstring& className,
                           const std::wstring& text, wxWindow* parentWx, const wxPoint& at,
                           const wxSize& size, HWND* cell)
{
    switch (kind)
    {
    case ControlKind::PushButton:
        return new wxButton(parentWx, wxID_ANY, Mnemonic(text, false), at, size, wxBU_EXACTFIT);
    case ControlKind::CheckBox:
        return new wxCheckBox(parentWx, wxID_ANY, Mnemonic(text, false), at, size,
                              (style & BS_LEFTTEXT) ? wxALIGN_RIGHT : 0);
    case ControlKind::RadioButton:
        // WS_GROUP opens a new radio group, and the buttons made after it without that style join
        // it. The order in which the controls are created therefore decides which buttons exclude
        // each other.
        return new wxRadioButton(parentWx, wxID_ANY, Mnemonic(text, false), at, size,
                                 (style & WS_GROUP) ? wxRB_GROUP : 0);
    case ControlKind::GroupBox:
        return new wxStaticBox(parentWx, wxID_ANY, Mnemonic(text, false), at, size);
    case ControlKind::Edit:
    {
        // A rich edit is made multi-line even when its style lacks ES_MULTILINE.
        long wxStyle = 0;
        if (snap::CompareNoCase(className, L"RICHEDIT20W") == 0)
            wxStyle |= wxTE_RICH2 | wxTE_MULTILINE;
        if (style & ES_MULTILINE)
            wxStyle |= wxTE_MULTILINE | ((style & WS_HSCROLL) ? wxHSCROLL : 0);
        if (style & ES_PASSWORD)
            wxStyle |= wxTE_PASSWORD;
        if (style & ES_READONLY)
            wxStyle |= wxTE_READONLY;
        if (!(style & WS_BORDER))
            wxStyle |= wxBORDER_NONE;
        return new wxTextCtrl(parentWx, wxID_ANY, Wx(text), at, size, wxStyle);
    }
    case ControlKind::Static:
        return NewStaticText(parentWx, cell, at, size);
    case ControlKind::ListBox:
        // Both bits are needed for a list with check boxes; a list with just one of them becomes a
        // plain list box.
        if ((style & (LBS_OWNERDRAWFIXED | LBS_HASSTRINGS)) == (LBS_OWNERDRAWFIXED | LBS_HASSTRINGS))
            return new wxCheckListBox(parentWx, wxID_ANY, at, size);
        return new wxListBox(parentWx, wxID_ANY, at, size);
    case ControlKind::ComboBox:
        // The template's height is the open list's; the closed box keeps its own.
        if ((style & CBS_TYPEMASK) == CBS_DROPDOWN)
            return new wxComboBox(parentWx, wxID_ANY, wxString(), at, wxSize(size.x, -1));
        // CBS_SIMPLE and CBS_DROPDOWNLIST both become a wxChoice, which has no field to type in. A
        // height of -1 leaves the height to wx.
        return new wxChoice(parentWx, wxID_ANY, at, wxSize(size.x, -1));
    case ControlKind::ListView:
    {
        // LVS_ICON 0, LVS_REPORT 1, LVS_SMALLICON 2, LVS_LIST 3; LVS_SINGLESEL 4.
        static const long views[] = {wxLC_ICON, wxLC_REPORT, wxLC_SMALL_ICON, wxLC_LIST};
        // The mask keeps the index within the four entries. A style ending in 5 is 4 + 1: a report
        // view with single selection.
        long wxStyle = views[style & 3] | ((style & 4) ? wxLC_SINGLE_SEL : 0);
        if (!(style & WS_BORDER))
            wxStyle |= wxBORDER_NONE;
        return new wxListCtrl(parentWx, wxID_ANY, at, size, wxStyle);
    }
    case ControlKind::TabStrip:
        return new wxNotebook(parentWx, wxID_ANY, at, size, (style & 0x200) ? wxNB_MULTILINE : 0);
    case ControlKind::Progress:
        // A Windows progress bar also starts with a range of 0 to 100.
        return new wxGauge(parentWx, wxID_ANY, 100, at, size);
    case ControlKind::OwnerButton:
        return NewOwnerDrawnButton(parentWx, cell, at, size);
    case ControlKind::HotKey:
        return NewHotKeyField(parentWx, at, size, (style & WS_BORDER) != 0);
    }
    return nullptr;
}

// A control of one of the stand-in's dialogs takes the dialog's font, joins its controls and
// tells it when it takes the focus.
void JoinDialog(HWND handle, HWND dialog, DialogState& owner, ControlState& state, wxWindow* wx)
{
    // The font is copied into the state as well as the widget, so GetControlFont reports the
    // dialog's font until WM_SETFONT replaces it.
    state.font = owner.font;
    state.hasFont = true;
    wx->SetFont(WxFontOf(state.font));
    owner.items.push_back(handle);
    // The dialog is looked up by handle at the time of the event, because the owner reference may
    // no longer be valid by then. Skip passes the event on to wx, which needs it for its own focus
    // handling.
    wx->Bind(wxEVT_SET_FOCUS,
             [handle, dialog](wxFocusEvent& event)
             {
                 if (const auto d = g_dialogs.find(dialog); d != g_dialogs.end())
                     d->second.lastFocus = handle;
                 event.Skip();
             });
}

// The notifications (WM_COMMAND) that the control sends its dialog, and the keys of fields.
void BindNotifications(ControlKind kind, DWORD style, HWND handle, int id, wxWindow* wx)
{
    // The control is looked up at the time of sending, so a control that has left the table stays
    // silent. The id goes in the low word and the code in the high word: id 1000 (0x3E8) with
    // EN_CHANGE (0x300) gives 0x030003E8.
    auto notify = [handle, id](WORD code)
    {
        const auto it = g_controls.find(handle);
        if (it != g_controls.end())
            SendMessageW(it->second.dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), code),
                         reinterpret_cast<LPARAM>(handle));
    };
    switch (kind)
    {
    case ControlKind::PushButton:
        wx->Bind(wxEVT_BUTTON, [notify](wxCommandEvent&) { notify(BN_CLICKED); });
        break;
    case ControlKind::CheckBox:
        wx->Bind(wxEVT_CHECKBOX, [notify](wxCommandEvent&) { notify(BN_CLICKED); });
        break;
    case ControlKind::RadioButton:
        wx->Bind(wxEVT_RADIOBUTTON, [notify](wxCommandEvent&) { notify(BN_CLICKED); });
        break;
    case ControlKind::Edit:
        wx->Bind(wxEVT_TEXT, [notify](wxCommandEvent&) { notify(EN_CHANGE); });
        snap::detail::AllowFrame(handle);
        snap::detail::DeliverOwnKeys(handle, wx);
        RefuseEmojiChooser(wx);
        if (style & ES_NUMBER)
            wx->Bind(wxEVT_CHAR,
                     [](wxKeyEvent& event)
                     {
                         // Digits only; editing and navigation keys carry no character.
                         const wxChar c = event.GetUnicodeKey();
                         // An event that is not skipped is swallowed. An "a" (0x61) meets none of
                         // these conditions and is dropped, "7" passes, Backspace (0x08) passes as
                         // a value below 0x20, and Ctrl+V passes through ControlDown.
                         if (c == WXK_NONE || c < 0x20 || c == WXK_DELETE || (c >= '0' && c <= '9') ||
                             event.ControlDown())
                             event.Skip();
                     });
        break;
    case ControlKind::HotKey:
        snap::detail::DrawnByLayer(handle);
        snap::detail::BindPaint(handle, wx);
        snap::detail::DeliverOwnKeys(handle, wx);
        break;
    case ControlKind::Static:
        // SS_NOTIFY may be added after the static was made (a link's subclass does).
        wx->Bind(wxEVT_LEFT_UP,
                 [handle, notify](wxMouseEvent& event)
                 {
                     if (GetWindowLongPtrW(handle, GWL_STYLE) & SS_NOTIFY)
                         notify(STN_CLICKED);
                     event.Skip();
                 });
        break;
    case ControlKind::ComboBox:
        // The two widgets report a selection through different events, but the dialog gets
        // CBN_SELCHANGE from both.
        wx->Bind(dynamic_cast<wxComboBox*>(wx) ? wxEVT_COMBOBOX : wxEVT_CHOICE,
                 [notify](wxCommandEvent&) { notify(CBN_SELCHANGE); });
        if (dynamic_cast<wxComboBox*>(wx))
            wx->Bind(wxEVT_CHAR,
                     [handle](wxKeyEvent& event)
                     {
                         const wxChar c = event.GetUnicodeKey();
                         // Navigation keys and shortcuts go straight to wx without a WM_CHAR.
                         // Backspace is let through to the message although it is below 32,
                         // because it edits the text and a subclass may want to see it.
                         if (c == WXK_NONE || (c < 32 && c != WXK_BACK) || event.ControlDown() ||
                             event.AltDown())
                         {
                             event.Skip();
                             return;
                         }
                         // The flag is shared by all combo boxes and may still be set from an
                         // earlier key, so it is cleared right before the message. If it is still
                         // false afterwards, the event is not skipped and the character does not
                         // go in.
                         g_charPassed = false;
                         SendMessageW(handle, WM_CHAR, static_cast<WPARAM>(c), 0);
                         if (g_charPassed)
                             event.Skip();
                     });
        break;
    default:
        break;
    }
}

// WM_SETCURSOR, as Windows sends it before each mouse move: a procedure that answers TRUE has
// set the cursor shown over this control alone.
void BindCursorQuery(HWND handle, wxWindow* wx)
{
    wx->Bind(wxEVT_MOTION,
             [handle, wx](wxMouseEvent& event)
             {
                 // The procedure sets its cursor with the global SetCursor, so the cursor from
                 // before is remembered to find out what it chose.
                 const HCURSOR before = GetCursor();
                 const LRESULT set = SendMessageW(handle, WM_SETCURSOR, reinterpret_cast<WPARAM>(handle),
                                                  MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
                 const HCURSOR now = GetCursor();
                 // The global cursor is put back and the chosen one goes to this widget only. On
                 // an answer of FALSE the widget is given no shape of its own, even if the
                 // procedure changed the cursor.
                 if (now != before)
                     SetCursor(before);
                 snap::detail::SetWindowCursorShape(wx, set ? now : nullptr);
                 event.Skip();
             });
}

// This asks about the class alone. CreatePredefinedControl needs that to tell a class it does not
// know from a known class with a button type that KindOf refuses.
bool IsPredefinedClass(WORD atom, const std::wstring& name)
{
    ControlKind kind{};
    // Any button type answers for the class itself.
    for (DWORD type : {BS_PUSHBUTTON})
        if (KindOf(atom, name, type, kind))
            return true;
    return false;
}
} // namespace

namespace snap::dialogs
{
// Position and size are pixels relative to the parent. The parent need not be in g_dialogs: any
// window with a wx window will do, but then the control takes no dialog font and joins no item
// list. Without a wx parent the result is null, with ERROR_INVALID_WINDOW_HANDLE as the last
// error.
HWND MakeControl(ControlKind kind, DWORD style, DWORD exStyle, const std::wstring& className,
                 const std::wstring& text, int x, int y, int width, int height, HWND dialog, int id)
{
    wxWindow* parentWx = nullptr;
    const auto owner = g_dialogs.find(dialog);
    // A dialog's controls are children of its panel, not of the dialog's own window.
    if (owner != g_dialogs.end() && owner->second.panel)
        parentWx = owner->second.panel;
    else
        parentWx = snap::GetWxWindow(dialog);
    if (!parentWx)
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    const wxPoint at(x, y);
    // wx reads -1 as "choose a default size", so negative sizes are raised to 0.
    const wxSize size(std::max(width, 0), std::max(height, 0));
    // The cell is on the heap because the widget keeps its address: it must stay in place when its
    // ownership moves to g_handleCells.
    auto cell = std::make_unique<HWND>(nullptr);
    wxWindow* wx = NewControlWindow(kind, style, className, text, parentWx, at, size, cell.get());
    MakeCompact(wx);
    // A drop-down list is as high as its field; the height asked for is the list's.
    const bool dropDown = kind == ControlKind::ComboBox;
    // This follows MakeCompact so that the best height of a drop-down is measured with the compact
    // padding.
    wx->SetSize(at.x, at.y, size.x, dropDown ? wx->GetBestSize().y : size.y);
    const HWND handle = snap::detail::RegisterControlWindow(wx, dialog, className.c_str(), style, exStyle, id,
                                                            &ControlProc, text.c_str());
    *cell = handle;
    // The move transfers the ownership only; the pointer held by the widget still leads to the
    // same HWND.
    g_handleCells[wx] = std::move(cell);
    // A combo box asked to be 120 high keeps its field's height, and the 120 goes to its list.
    if (dropDown)
        snap::detail::SetListHeight(handle, size.y);
    if (kind == ControlKind::ListView || kind == ControlKind::TabStrip || kind == ControlKind::Progress)
        snap::detail::BindCommonControl(handle, dialog, id, wx);
    // These kinds are painted by GTK itself, so the draw signal is the place where a subclass can
    // take over their painting. The handle is passed by value and nothing has to be freed.
    if (kind == ControlKind::PushButton || kind == ControlKind::CheckBox || kind == ControlKind::RadioButton)
        g_signal_connect(wx->GetHandle(), "draw", G_CALLBACK(DrawThroughProcedure), handle);
    // This creates the entry. A message that reaches ControlProc before this line finds none and
    // gets the default answer.
    ControlState& state = g_controls[handle];
    state.dialog = dialog;
    state.kind = kind;
    state.style = style;
    state.wx = wx;
    state.text = text;
    // An icon static's text names its icon (an ordinal as "#<number>"); none without one.
    if (kind == ControlKind::Static && (style & SS_TYPEMASK) == SS_ICON && !text.empty() &&
        !snap::LoadResourcePicture(nullptr, text.c_str(), RT_GROUP_ICON, 32, state.icon))
        Trace(L"no icon " + text);
    // A control on another kind of window keeps the font wx gave it until WM_SETFONT arrives.
    if (owner != g_dialogs.end())
        JoinDialog(handle, dialog, owner->second, state, wx);
    // Destroy events also travel up from child windows, so the window is compared before the cell
    // is released. The cell has to last as long as the widget, whose painting may read it.
    wx->Bind(wxEVT_DESTROY,
             [wx](wxWindowDestroyEvent& event)
             {
                 if (event.GetWindow() == wx)
                     g_handleCells.erase(wx);
                 event.Skip();
             });
    // The events are bound after the widget has its text, so the initial text cannot reach the
    // dialog as EN_CHANGE.
    BindNotifications(kind, style, handle, id, wx);
    BindCursorQuery(handle, wx);
    // wx creates child windows visible, so a control without WS_VISIBLE has to be hidden
    // explicitly.
    if (!(style & WS_VISIBLE))
        wx->Hide();
    if (style & WS_DISABLED)
        wx->Enable(false);
    // The colours are asked for last because the dialog's handler runs inside this call and
    // AskColours needs the finished g_controls entry.
    AskColours(handle);
    return handle;
}

// An atom takes precedence over the name, names are compared without regard to case, and the style
// matters for buttons only. On false, kind keeps the value it had.
bool KindOf(WORD atom, const std::wstring& name, DWORD style, ControlKind& kind)
{
    if (!atom)
    {
        // These classes have no dialog atom, so they are recognised by name alone; a rich edit is
        // handled as an ordinary Edit.
        static const std::pair<const wchar_t*, ControlKind> common[] = {
            {L"richedit20w", ControlKind::Edit},
            {L"syslistview32", ControlKind::ListView},
            {L"systabcontrol32", ControlKind::TabStrip},
            {L"msctls_progress32", ControlKind::Progress},
            {HOTKEY_CLASSW, ControlKind::HotKey}};
        for (const auto& [n, k] : common)
            if (snap::CompareNoCase(name, n) == 0)
            {
                kind = k;
                return true;
            }
    }
    // A name is translated into its atom so that both ways of naming a class share one switch. An
    // unknown name leaves 0, which ends in the default case.
    WORD cls = atom;
    if (!cls)
    {
        static const std::pair<const wchar_t*, WORD> names[] = {{L"button", kDialogClassButton},
                                                                {L"edit", kDialogClassEdit},
                                                                {L"static", kDialogClassStatic},
                                                                {L"listbox", kDialogClassListBox},
                                                                {L"combobox", kDialogClassComboBox}};
        for (const auto& [n, a] : names)
            if (snap::CompareNoCase(name, n) == 0)
                cls = a;
    }
    switch (cls)
    {
    case kDialogClassButton:
        // The button type sits in the low bits beside the window styles: 0x50010003 masks to 3,
        // BS_AUTOCHECKBOX, and gives a check box. The three-state types become the same check box
        // as the two-state ones.
        switch (style & BS_TYPEMASK)
        {
        case BS_PUSHBUTTON:
        case BS_DEFPUSHBUTTON:
            kind = ControlKind::PushButton;
            return true;
        case BS_CHECKBOX:
        case BS_AUTOCHECKBOX:
        case BS_3STATE:
        case BS_AUTO3STATE:
            kind = ControlKind::CheckBox;
            return true;
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON:
            kind = ControlKind::RadioButton;
            return true;
        case BS_GROUPBOX:
            kind = ControlKind::GroupBox;
            return true;
        case BS_OWNERDRAW:
            kind = ControlKind::OwnerButton;
            return true;
        default:
            // The button class is known but this type has no wx counterpart here;
            // CreatePredefinedControl turns this into an error.
            return false;
        }
    case kDialogClassEdit:
        kind = ControlKind::Edit;
        return true;
    case kDialogClassStatic:
        kind = ControlKind::Static;
        return true;
    case kDialogClassListBox:
        kind = ControlKind::ListBox;
        return true;
    case kDialogClassComboBox:
        kind = ControlKind::ComboBox;
        return true;
    default:
        return false;
    }
}

// Controls made from an atom are registered under these names. With an atom of 0, or one not
// listed, the name comes back as the caller wrote it.
std::wstring ClassNameOf(WORD atom, const std::wstring& name)
{
    switch (atom)
    {
    case kDialogClassButton:
        return L"Button";
    case kDialogClassEdit:
        return L"Edit";
    case kDialogClassStatic:
        return L"Static";
    case kDialogClassListBox:
        return L"ListBox";
    case kDialogClassComboBox:
        return L"ComboBox";
    default:
        return name;
    }
}
} // namespace snap::dialogs

namespace snap::detail
{
// The flag and the result are read together. With handled false the class is not one of these and
// no error is set; with handled true a null result is a real failure, with the last error set. The
// flag is written on every call, so its pointer must be valid.
HWND CreatePredefinedControl(DWORD exStyle, LPCWSTR className, WORD atom, LPCWSTR text, DWORD style, int x,
                             int y, int width, int height, HWND parent, int id, bool* handled)
{
    // With an atom given, className is not read as a string, since Windows callers may pass the
    // atom itself in that pointer.
    const std::wstring name = className && !atom ? className : L"";
    *handled = IsPredefinedClass(atom, name);
    if (!*handled)
        return nullptr;
    ControlKind kind{};
    // Only a button can fail here: the class has already been accepted, and no other class looks
    // at the style.
    if (!KindOf(atom, name, style, kind))
    {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    return MakeControl(kind, style, exStyle, ClassNameOf(atom, name), text ? text : L"", x, y, width, height,
                       parent, id);
}
} // namespace snap::detail

namespace snap
{
// On false the caller's font is left untouched: the control is unknown or has not been given a
// font yet.
bool GetControlFont(HWND control, LOGFONTW& font)
{
    const auto it = g_controls.find(control);
    if (it == g_controls.end() || !it->second.hasFont)
        return false;
    font = it->second.font;
    return true;
}

void SetWindowToolTip(HWND window, LPCWSTR text)
{
    if (wxWindow* wx = GetWxWindow(window))
    {
        // Null and empty text both remove the tip instead of showing an empty one.
        if (text && *text)
            wx->SetToolTip(wxString(text));
        else
            wx->UnsetToolTip();
    }
}

bool SetFrameToolTip(HWND window, LPCWSTR text)
{
    wxWindow* frame = snap::detail::FrameWindowOf(window);
    // False tells the caller that there was no frame to carry the tip, so nothing was set.
    if (!frame)
        return false;
    if (text && *text)
        frame->SetToolTip(wxString(text));
    else
        frame->UnsetToolTip();
    return true;
}

// The HFONT is not used; the description is copied into the state, so the caller may delete the
// font afterwards. WM_SETFONT arrives here through ControlProc.
void SetControlFont(HWND control, HFONT, const LOGFONTW& description)
{
    const auto it = g_controls.find(control);
    if (it == g_controls.end())
        return;
    it->second.font = description;
    it->second.hasFont = true;
    if (it->second.wx)
    {
        it->second.wx->SetFont(WxFontOf(description));
        // Statics and other controls that the layer paints itself need a repaint to show the new
        // font.
        it->second.wx->Refresh();
    }
}
} // namespace snap
