// The procedure of the native controls of dialogs: their messages answered from the wx
// controls behind them.
#include "platform/win32/display/DialogBox.h"

#include "platform/win32/display/CommonControls.h"
#include "platform/win32/display/Icon.h"
#include "platform/win32/display/Mouse.h"
#include "platform/win32/display/detail/DialogCalls.h"
#include "platform/win32/display/detail/DialogControls.h"
#include "platform/win32/display/detail/WindowText.h"
#include "platform/win32/gdi/Gdi.h"
#include "platform/win32/headless/EditLines.h"

#include <algorithm>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/listbox.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

using namespace snap::dialogs;

namespace
{
// ControlProc finds the control's state in g_controls and routes each message by its number to a
// helper for text, buttons, edits, statics, list boxes or combo boxes. Hot key fields are asked
// before that, and what the switch does not list goes to the common controls, then to the edit
// line messages, then to DefWindowProcW. The helpers mostly find the wx type by dynamic_cast, so a
// message sent to the wrong kind of control gets an error or a neutral answer. State and widget
// are kept in step here: the text, the read-only style and the image live in ControlState, while
// selections and checks are read from wx.
LRESULT ComboMessage(wxWindow* wx, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* items = dynamic_cast<wxItemContainer*>(wx);
    if (!items)
        return CB_ERR;
    const int count = static_cast<int>(items->GetCount());
    // Both a 64-bit -1 and 0xFFFFFFFF become -1 here, which the insert takes as "append" and
    // CB_SETCURSEL as "select nothing".
    const int index = static_cast<int>(static_cast<INT_PTR>(wParam));
    switch (message)
    {
    case CB_ADDSTRING:
    case CB_INSERTSTRING:
    {
        const wxString text = lParam ? Wx(reinterpret_cast<LPCWSTR>(lParam)) : wxString();
        // With three items, index 2 inserts before the last one, while -1, 3 or anything higher
        // appends. The answer is the index where the item landed.
        if (message == CB_ADDSTRING || index < 0 || index >= count)
            return items->Append(text);
        return items->Insert(text, static_cast<unsigned>(index));
    }
    case CB_GETCOUNT:
        return count;
    case CB_GETCURSEL:
        // wxNOT_FOUND and CB_ERR are both -1, so an empty selection needs no translation.
        if (auto* choice = dynamic_cast<wxChoice*>(wx))
            return choice->GetSelection();
        return static_cast<wxComboBox*>(wx)->GetSelection();
    case CB_SETCURSEL:
        if (index < 0 || index >= count)
        {
            // Clearing the selection with -1 answers CB_ERR too, as Windows does, so that answer
            // alone does not mean that nothing changed.
            items->SetSelection(wxNOT_FOUND);
            return CB_ERR;
        }
        items->SetSelection(index);
        return index;
    default:
        return CB_ERR;
    }
}

// WM_SETTEXT: the text goes into the wx control, or is drawn (statics) or shown as its label.
LRESULT SetControlText(ControlState& state, LPARAM lParam)
{
    wxWindow* wx = state.wx;
    state.text = lParam ? reinterpret_cast<LPCWSTR>(lParam) : L"";
    // ChangeValue sends no wxEVT_TEXT, unlike SetValue, so text set through this message does not
    // come back to the dialog as EN_CHANGE.
    if (auto* text = dynamic_cast<wxTextCtrl*>(wx))
        text->ChangeValue(Wx(state.text));
    else if (auto* combo = dynamic_cast<wxComboBox*>(wx))
        combo->ChangeValue(Wx(state.text));
    else if (state.kind == ControlKind::Static)
        wx->Refresh();
    else
        wx->SetLabel(Mnemonic(state.text, false));
    return TRUE;
}

// WM_GETTEXT and WM_GETTEXTLENGTH: fields and lists give what they show now.
LRESULT GetControlText(const ControlState& state, UINT message, WPARAM wParam, LPARAM lParam)
{
    wxWindow* wx = state.wx;
    // The stored text serves buttons and statics. What a user types or picks never updates
    // state.text, so fields and lists are read from their widgets; a choice with no selection
    // gives an empty string.
    std::wstring text = state.text;
    if (auto* field = dynamic_cast<wxTextCtrl*>(wx))
        text = field->GetValue().ToStdWstring();
    else if (auto* combo = dynamic_cast<wxComboBox*>(wx))
        text = combo->GetValue().ToStdWstring();
    else if (auto* choice = dynamic_cast<wxChoice*>(wx))
        text = choice->GetStringSelection().ToStdWstring();
    return snap::detail::AnswerTextMessage(text, message, wParam, lParam);
}

// BM_GETCHECK, BM_SETCHECK and BM_CLICK.
LRESULT ButtonMessage(HWND window, const ControlState& state, UINT message, WPARAM wParam)
{
    wxWindow* wx = state.wx;
    switch (message)
    {
    case BM_GETCHECK:
        if (auto* box = dynamic_cast<wxCheckBox*>(wx))
            return box->GetValue() ? BST_CHECKED : BST_UNCHECKED;
        if (auto* radio = dynamic_cast<wxRadioButton*>(wx))
        {
            return radio->GetValue() ? BST_CHECKED : BST_UNCHECKED;
        }
        return BST_UNCHECKED;
    case BM_SETCHECK:
        // A check box is cleared by any value other than BST_CHECKED. A radio button is only ever
        // switched on here; it goes off when another button of its group goes on. SetValue raises
        // no wx event, so the dialog gets no BN_CLICKED.
        if (auto* box = dynamic_cast<wxCheckBox*>(wx))
            box->SetValue(wParam == BST_CHECKED);
        else if (auto* radio = dynamic_cast<wxRadioButton*>(wx); radio && wParam == BST_CHECKED)
            radio->SetValue(true);
        return 0;
    case BM_CLICK:
        // A disabled button ignores clicks, sent ones too.
        if (!wx->IsEnabled())
            return 0;
        // The new check state is set before the dialog hears of the click, so a handler that asks
        // BM_GETCHECK sees the new value. As SetValue raises no event, the WM_COMMAND below is the
        // only one sent for this click.
        if (state.kind == ControlKind::CheckBox)
        {
            auto* box = static_cast<wxCheckBox*>(wx);
            box->SetValue(!box->GetValue());
        }
        else if (state.kind == ControlKind::RadioButton)
            static_cast<wxRadioButton*>(wx)->SetValue(true);
        SendMessageW(state.dialog, WM_COMMAND,
                     MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(window)), BN_CLICKED),
                     reinterpret_cast<LPARAM>(window));
        return 0;
    default:
        return 0;
    }
}

// EM_SETLIMITTEXT, EM_SETREADONLY, EM_GETSEL, EM_SETSEL and EM_SCROLLCARET.
LRESULT EditMessage(HWND window, ControlState& state, UINT message, WPARAM wParam, LPARAM lParam)
{
    wxWindow* wx = state.wx;
    switch (message)
    {
    case EM_SETLIMITTEXT:
        // A limit of 0 lifts the limit, which is also the meaning wx gives it.
        if (auto* field = dynamic_cast<wxTextCtrl*>(wx))
            field->SetMaxLength(static_cast<unsigned long>(wParam));
        return 0;
    case EM_SETREADONLY:
    {
        auto* field = dynamic_cast<wxTextCtrl*>(wx);
        if (!field)
            return FALSE;
        field->SetEditable(wParam == 0);
        // The read-only bit is held twice: AskColours picks its message from state.style, while
        // callers of GetWindowLongPtrW see the window's own style. Both must change together.
        state.style = wParam ? (state.style | ES_READONLY) : (state.style & ~ES_READONLY);
        SetWindowLongPtrW(window, GWL_STYLE,
                          wParam ? (GetWindowLongPtrW(window, GWL_STYLE) | ES_READONLY)
                                 : (GetWindowLongPtrW(window, GWL_STYLE) & ~LONG_PTR(ES_READONLY)));
        return TRUE;
    }
    case EM_GETSEL:
    {
        // A control without a text field reports 0 to 0.
        long from = 0, to = 0;
        if (auto* field = dynamic_cast<wxTextCtrl*>(wx))
            field->GetSelection(&from, &to);
        if (wParam)
            *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(from);
        if (lParam)
            *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(to);
        // The answer has 16 bits for each end: a selection from 2 to 5 gives 5 * 65536 + 2 =
        // 327682. Positions above 65535 arrive whole only through the two pointers.
        return MAKELONG(static_cast<WORD>(from), static_cast<WORD>(to));
    }
    case EM_SETSEL:
        if (auto* field = dynamic_cast<wxTextCtrl*>(wx))
        {
            // The step through int turns an unsigned 0xFFFFFFFF back into -1, the value that the
            // tests below look for.
            const long from = static_cast<long>(static_cast<int>(wParam));
            const long to = static_cast<long>(static_cast<int>(lParam));
            const long end = field->GetLastPosition();
            // A negative start drops the selection and leaves the caret where it is. Otherwise
            // both ends are held to the text: in a field of 10 characters, 0 and -1 select
            // everything, and 4 and 99 select from 4 to 10.
            if (from < 0)
                field->SetInsertionPoint(field->GetInsertionPoint());
            else
                field->SetSelection(std::min(from, end), to < 0 ? end : std::min(to, end));
        }
        return 0;
    case EM_SCROLLCARET:
        // A one-line field keeps its caret in view by itself; moving there would drop the
        // selection.
        if (auto* field = dynamic_cast<wxTextCtrl*>(wx); field && field->IsMultiLine())
            field->ShowPosition(field->GetInsertionPoint());
        return 0;
    default:
        return 0;
    }
}

// STM_SETIMAGE and STM_GETIMAGE of a bitmap static.
LRESULT StaticMessage(ControlState& state, UINT message, WPARAM wParam, LPARAM lParam)
{
    wxWindow* wx = state.wx;
    switch (message)
    {
    case STM_SETIMAGE:
    {
        if (state.kind != ControlKind::Static || wParam != IMAGE_BITMAP)
            return 0;
        // The old bitmap is handed back and not deleted here, so the sender still has its handle
        // to release. A null lParam takes the image away.
        const HBITMAP previous = state.image;
        state.image = reinterpret_cast<HBITMAP>(lParam);
        wx->Refresh();
        return reinterpret_cast<LRESULT>(previous);
    }
    case STM_GETIMAGE:
        return wParam == IMAGE_BITMAP ? reinterpret_cast<LRESULT>(state.image) : 0;
    default:
        return 0;
    }
}

// LB_ADDSTRING, LB_SETCURSEL, LB_GETCURSEL, LB_GETCOUNT and the check states of a check list.
LRESULT ListBoxMessage(wxWindow* wx, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    // wxCheckListBox derives from wxListBox, so check lists take these plain list messages as
    // well.
    case LB_ADDSTRING:
        if (auto* list = dynamic_cast<wxListBox*>(wx))
            return static_cast<LRESULT>(list->Append(Wx(lParam ? reinterpret_cast<LPCWSTR>(lParam) : L"")));
        return LB_ERR;
    case LB_SETCURSEL:
        if (auto* list = dynamic_cast<wxListBox*>(wx))
        {
            const int index = static_cast<int>(wParam);
            // An index outside the list, -1 included, clears the selection and answers LB_ERR. In
            // a list of three, 0 to 2 are accepted.
            if (index < 0 || static_cast<unsigned>(index) >= list->GetCount())
            {
                list->SetSelection(wxNOT_FOUND);
                return LB_ERR;
            }
            list->SetSelection(index);
            return index;
        }
        return LB_ERR;
    case LB_GETCURSEL:
        // The selection is compared with wxNOT_FOUND so that an empty one is reported in the
        // Windows constant.
        if (auto* list = dynamic_cast<wxListBox*>(wx))
            return list->GetSelection() == wxNOT_FOUND ? LB_ERR : list->GetSelection();
        return LB_ERR;
    case LB_GETCOUNT:
        if (auto* list = dynamic_cast<wxListBox*>(wx))
            return static_cast<LRESULT>(list->GetCount());
        return LB_ERR;
    case snap::LB_SETCHECKSTATE:
    case snap::LB_GETCHECKSTATE:
        // wParam is unsigned, so a -1 turns into a huge number and fails this range test before it
        // can reach the widget.
        if (auto* checks = dynamic_cast<wxCheckListBox*>(wx); checks && wParam < checks->GetCount())
        {
            const unsigned index = static_cast<unsigned>(wParam);
            if (message == snap::LB_SETCHECKSTATE)
                checks->Check(index, lParam != 0);
            // Setting answers with the state after the change, so both messages share this return.
            return checks->IsChecked(index) ? 1 : 0;
        }
        return LB_ERR;
    default:
        return LB_ERR;
    }
}
} // namespace

namespace snap::dialogs
{
// Set when a combo box's WM_CHAR reached the control's own procedure: the character goes in.
bool g_charPassed = false;

// This is the procedure that MakeControl registers, and a subclass reaches it by passing a message
// on. It can be called before the control has its entry in g_controls or after the entry is gone;
// the default procedure answers then.
LRESULT ControlProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    const auto it = g_controls.find(window);
    if (it == g_controls.end())
        return DefWindowProcW(window, message, wParam, lParam);
    ControlState& state = it->second;
    wxWindow* wx = state.wx;
    // Hot key fields come before the switch because the cases below hand key and paint messages to
    // the default procedure. The answer travels in own, since 0 may be a real result; a false
    // return lets the message go on as for other kinds.
    if (LRESULT own = 0;
        state.kind == ControlKind::HotKey && AnswerHotKeyMessage(window, state, message, wParam, own))
        return own;
    switch (message)
    {
    case WM_SETTEXT:
        return SetControlText(state, lParam);
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
        return GetControlText(state, message, wParam, lParam);
    case BM_GETCHECK:
    case BM_SETCHECK:
    case BM_CLICK:
        return ButtonMessage(window, state, message, wParam);
    case WM_SETFONT:
    {
        // wx builds its font from a description, not from the handle, so the handle is resolved
        // first. A null handle, or one that GetObjectW cannot describe, leaves the present font in
        // place.
        LOGFONTW description{};
        if (wParam && GetObjectW(reinterpret_cast<HGDIOBJ>(wParam), sizeof description, &description))
            snap::SetControlFont(window, reinterpret_cast<HFONT>(wParam), description);
        return 0;
    }
    case EM_SETLIMITTEXT:
    case EM_SETREADONLY:
    case EM_GETSEL:
    case EM_SETSEL:
    case EM_SCROLLCARET:
        return EditMessage(window, state, message, wParam, lParam);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_LBUTTONUP:
    case WM_MOUSEMOVE:
    case WM_CAPTURECHANGED:
        if (state.kind == ControlKind::OwnerButton)
            return OwnerButtonMouse(window, state, message, lParam);
        return DefWindowProcW(window, message, wParam, lParam);
    // These return directly and so skip the common control and edit line handlers of the default
    // branch.
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_PAINT:
        return DefWindowProcW(window, message, wParam, lParam);
    case STM_SETIMAGE:
    case STM_GETIMAGE:
        return StaticMessage(state, message, wParam, lParam);
    case LB_ADDSTRING:
    case LB_SETCURSEL:
    case LB_GETCURSEL:
    case LB_GETCOUNT:
    case snap::LB_SETCHECKSTATE:
    case snap::LB_GETCHECKSTATE:
        return ListBoxMessage(wx, message, wParam, lParam);
    case WM_CHAR:
        // Nothing is inserted here. The combo box's key handler clears the flag, sends WM_CHAR and
        // lets wx insert the character only if the flag has come back set; a subclass that keeps
        // the message for itself thus swallows the character.
        g_charPassed = true;
        return 0;
    case CB_ADDSTRING:
    case CB_INSERTSTRING:
    case CB_GETCOUNT:
    case CB_GETCURSEL:
    case CB_SETCURSEL:
        return ComboMessage(wx, message, wParam, lParam);
    default:
    {
        // The helper's return value says whether it took the message, because 0 in answer can be a
        // proper result.
        LRESULT answer = 0;
        if (snap::detail::AnswerCommonControlMessage(window, wx, message, wParam, lParam, answer))
            return answer;
        // The message first: on the way out (WM_DESTROY) the wx control is gone already.
        if (snap::IsEditLineMessage(message))
            if (auto* field = dynamic_cast<wxTextCtrl*>(wx))
                return snap::AnswerEditLineMessage(
                    field->GetValue().ToStdWstring(),
                    static_cast<size_t>(std::max(0L, field->GetInsertionPoint())), message, wParam, lParam);
        // Edit line messages sent to a control without a text field end here too.
        return DefWindowProcW(window, message, wParam, lParam);
    }
    }
}
} // namespace snap::dialogs
