// Dialogs from templates: made from the template's bytes with their controls, run modal on
// the nested loop, ended, and the default dialog procedure.
#include "platform/win32/display/DialogBox.h"

#include "platform/win32/display/MessageBox.h"
#include "platform/win32/display/MessageLoop.h"
#include "platform/win32/display/Paint.h"
#include "platform/win32/display/WxWindowHandle.h"
#include "platform/win32/display/detail/DialogCalls.h"
#include "platform/win32/display/detail/DialogControls.h"
#include "platform/win32/gdi/Gdi.h"
#include "platform/win32/headless/DebugOutput.h"
#include "platform/win32/headless/Resource.h"
#include "platform/win32/headless/WinFormat.h"

#include <algorithm>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/toplevel.h>

using namespace snap::dialogs;

namespace snap::dialogs
{
// Both maps are keyed by window handle. A std::map keeps references to its entries valid while
// others are added, which CreateDialogOfBytes relies on, but erasing an entry ends them.
std::map<HWND, ControlState> g_controls;
std::map<HWND, DialogState> g_dialogs;
// Colour records that are out as the HDC of a WM_CTLCOLOR message. A record is a local of the
// sender, so it must leave this set before it goes out of scope.
std::set<ColorRecord*> g_records;
// The brushes that a procedure's answer is checked against before it is read as a Brush.
std::set<Brush*> g_brushes;

void Trace(const std::wstring& text)
{
    OutputDebugStringW((L"dialog: " + text + L"\n").c_str());
}
} // namespace snap::dialogs

namespace
{
// The class of dialog windows, by the name Windows gives it.
const wchar_t kDialogClass[] = L"#32770";

// The window procedure of the dialog class: the program's dialog procedure sees a message first,
// and what it leaves gets the dialog defaults below, then DefWindowProcW. Until
// CreateDialogOfBytes has set proc, messages go straight to DefWindowProcW.
LRESULT DialogWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    const auto it = g_dialogs.find(window);
    if (it == g_dialogs.end() || !it->second.proc)
        return DefWindowProcW(window, message, wParam, lParam);
    const INT_PTR handled = it->second.proc(window, message, wParam, lParam);
    // The answer to a colour message is the brush itself, not a handled flag, so it is passed on
    // without DWLP_MSGRESULT.
    if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC)
        return handled;
    // Here the answer says whether the creator should set the focus, so it too goes back
    // unchanged.
    if (message == WM_INITDIALOG)
        return handled;
    // A non-zero answer means only that the message was handled; the value for the sender is in
    // DWLP_MSGRESULT. A procedure that stores 5 there and returns TRUE makes SendMessageW return
    // 5.
    if (handled)
        return GetWindowLongPtrW(window, DWLP_MSGRESULT);
    switch (message)
    {
    case WM_CLOSE:
        // Closing counts as Cancel, so the procedure decides whether the dialog ends. Passing
        // WM_CLOSE to DefWindowProcW would destroy the window at once. lParam is null when the
        // dialog has no IDCANCEL control.
        SendMessageW(window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(window, IDCANCEL)));
        return 0;
    case WM_ENABLE:
        // The procedure has just run and may have destroyed the dialog, so the entry is checked
        // again before the focus is touched.
        if (wParam && g_dialogs.count(window))
            RestoreFocus(window);
        return 0;
    case WM_COMMAND:
        return 0;
    case WM_PAINT:
    {
        PAINTSTRUCT paint{};
        if (BeginPaint(window, &paint))
            EndPaint(window, &paint);
        return 0;
    }
    case WM_ERASEBKGND:
    {
        // The brush of WM_CTLCOLORDLG, else the face colour of the toolkit's dialogs.
        const wxColour face = it->second.panel ? it->second.panel->GetBackgroundColour()
                                               : wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
        const HBRUSH brush = CreateSolidBrush(
            it->second.hasBackground ? it->second.background : RGB(face.Red(), face.Green(), face.Blue()));
        RECT client{};
        GetClientRect(window, &client);
        FillRect(reinterpret_cast<HDC>(wParam), &client, brush);
        DeleteObject(brush);
        return 1;
    }
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

void RegisterDialogClass()
{
    // Set only when the registration succeeds, so a failed one is tried again with the next
    // dialog.
    static bool registered = false;
    if (registered)
        return;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = &DialogWndProc;
    wc.lpszClassName = kDialogClass;
    registered = RegisterClassExW(&wc) != 0;
}

// The bytes of a dialog resource of the program; nullptr with the lookup's error (and the
// cause in the debug output) when there is none.
const void* DialogResource(HINSTANCE instance, LPCWSTR name, size_t& size)
{
    const HRSRC found = FindResourceW(instance, name, RT_DIALOG);
    const void* bytes = found ? LockResource(LoadResource(instance, found)) : nullptr;
    if (!bytes)
    {
        // Read before Trace, whose debug output could change the last error, and set again
        // afterwards for the caller.
        const DWORD error = GetLastError();
        Trace(IS_INTRESOURCE(name) ? snap::FormatWin(L"no dialog resource %u",
                                                     static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(name)))
                                   : snap::FormatWin(L"no dialog resource %s", name));
        SetLastError(error ? error : ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    size = SizeofResource(instance, found);
    return bytes;
}

// Makes a dialog in a fixed order: parse and check the template, create a hidden window, size it
// from the font, let the procedure choose the background, make the controls, place the window,
// send WM_INITDIALOG, then show and focus. forceChild makes a child dialog even when the template
// lacks WS_CHILD, but without a parent the result is still a top-level window.
HWND CreateDialogOfBytes(const void* dialogTemplate, size_t size, HWND parent, DLGPROC proc, LPARAM param,
                         bool forceChild = false)
{
    snap::DialogTemplateDescription d;
    if (!snap::ParseDialogTemplate(static_cast<const BYTE*>(dialogTemplate), size, d))
    {
        Trace(L"the template cannot be read");
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    // The classes are checked before a window exists, so an unknown one fails with nothing to
    // undo. The later loop can therefore ignore the result of KindOf.
    for (const snap::DialogItemDescription& item : d.items)
    {
        ControlKind kind{};
        if (!KindOf(item.classAtom, item.className, item.style, kind))
        {
            Trace(snap::FormatWin(L"entry %lu: unknown class %s (atom 0x%04x, style 0x%08lx)",
                                  static_cast<unsigned long>(item.id), item.className.c_str(), item.classAtom,
                                  static_cast<unsigned long>(item.style)));
            SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
            return nullptr;
        }
    }
    RegisterDialogClass();
    // A child dialog (a property sheet's page) lives inside its parent: no frame of its own,
    // and its keys are the top-level dialog's.
    const bool child = (forceChild || (d.style & WS_CHILD)) && parent;
    // WS_VISIBLE is taken out in both cases so that the window stays hidden while it is filled;
    // the template's own style is looked at again after WM_INITDIALOG.
    const DWORD style =
        child ? (d.style & ~(WS_VISIBLE | WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME)) | WS_CHILD
              : (d.style & ~(WS_VISIBLE | WS_CHILD)) | WS_POPUP;
    const HWND top =
        child ? parent
              : (parent ? snap::GetWindowHandle(wxGetTopLevelParent(snap::GetWxWindow(parent))) : nullptr);
    // Created with no size, because the size is in dialog units and these need the font, which is
    // worked out below.
    const HWND dialog = CreateWindowExW(d.exStyle, kDialogClass, d.title.c_str(), style, 0, 0, 0, 0, top,
                                        nullptr, nullptr, nullptr);
    if (!dialog)
    {
        Trace(L"the dialog window cannot be made");
        return nullptr;
    }
    DialogState& state = g_dialogs[dialog];
    state.param = param;
    if (child)
    {
        // The dialog around the parent takes this one's keys.
        const HWND host = snap::GetWindowHandle(wxGetTopLevelParent(snap::GetWxWindow(parent)));
        // The link is kept on both sides, host here and pages there, and the destroy handler
        // undoes both.
        if (const auto around = g_dialogs.find(host); around != g_dialogs.end() && host != dialog)
        {
            state.host = host;
            around->second.pages.push_back(dialog);
        }
    }
    // The font and base units must be stored before MapDialogRect is called. With base units of 8
    // x 16 pixels, a template of 200 x 100 units gets a client area of 200 * 8 / 4 = 400 by 100 *
    // 16 / 8 = 200 pixels.
    state.font = TemplateFont(d);
    state.base = snap::DialogBaseUnits(state.font);
    wxWindow* frame = snap::GetWxWindow(dialog);
    state.panel = new wxPanel(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE);
    RECT client{0, 0, d.cx, d.cy};
    MapDialogRect(dialog, &client);
    frame->SetClientSize(client.right, client.bottom);
    state.panel->SetSize(0, 0, client.right, client.bottom);
    if (!child)
        frame->Bind(wxEVT_CHAR_HOOK, [dialog](wxKeyEvent& event) { OnDialogKey(dialog, event); });
    snap::detail::MovePaintSurface(dialog, state.panel);
    // Only now the procedure: the dialog's messages reach it from its controls on.
    state.proc = proc;
    ColorRecord record;
    g_records.insert(&record);
    const LRESULT brush = SendMessageW(dialog, WM_CTLCOLORDLG, reinterpret_cast<WPARAM>(&record),
                                       reinterpret_cast<LPARAM>(dialog));
    g_records.erase(&record);
    // A procedure that does not handle the message answers 0, and one may answer some other
    // handle, so the pointer is followed only when it is a known brush.
    if (auto* b = reinterpret_cast<Brush*>(brush); b && g_brushes.count(b))
    {
        g_dialogs[dialog].hasBackground = true;
        g_dialogs[dialog].background = b->color;
        g_dialogs[dialog].panel->SetBackgroundColour(WxColour(b->color));
    }
    for (const snap::DialogItemDescription& item : d.items)
    {
        ControlKind kind{};
        KindOf(item.classAtom, item.className, item.style, kind);
        // The edges are converted rather than the width and height, so the size in pixels is the
        // difference of two converted edges.
        RECT r{item.x, item.y, item.x + item.cx, item.y + item.cy};
        MapDialogRect(dialog, &r);
        // An icon static's title may be the ordinal of its icon.
        const std::wstring title =
            item.titleOrdinal && kind == ControlKind::Static && (item.style & SS_TYPEMASK) == SS_ICON
                ? L"#" + std::to_wstring(item.titleOrdinal)
                : item.title;
        if (!MakeControl(kind, item.style, item.exStyle, ClassNameOf(item.classAtom, item.className), title,
                         r.left, r.top, r.right - r.left, r.bottom - r.top, dialog,
                         static_cast<int>(item.id)))
        {
            Trace(L"a control cannot be made");
            DestroyWindow(dialog);
            return nullptr;
        }
    }
    // A child dialog is positioned by its maker instead.
    if (!child)
        PlaceDialog(dialog, d, top);
    // Stays null when no control is a tab stop; WM_INITDIALOG then carries a null wParam and no
    // focus is set below.
    HWND first = nullptr;
    for (HWND item : g_dialogs[dialog].items)
        if (IsTabStop(item))
        {
            first = item;
            break;
        }
    const LRESULT focusIt = SendMessageW(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param);
    // The procedure may have destroyed the dialog during WM_INITDIALOG; the frame pointer must not
    // be used after that.
    if (!IsWindow(dialog))
        return nullptr;
    if (d.style & WS_VISIBLE)
        ShowWindow(dialog, SW_SHOW);
    // FALSE from WM_INITDIALOG means that the procedure has placed the focus itself, so it is left
    // alone.
    if (focusIt && first)
        SetFocus(first);
    frame->Bind(wxEVT_DESTROY,
                [dialog, frame](wxWindowDestroyEvent& event)
                {
                    // Destroy events of child windows travel up to the frame as well; without this
                    // test the first control to go would remove the whole dialog's state.
                    if (event.GetWindow() == frame)
                    {
                        const auto it = g_dialogs.find(dialog);
                        if (it != g_dialogs.end())
                        {
                            for (HWND item : it->second.items)
                                g_controls.erase(item);
                            if (const auto host = g_dialogs.find(it->second.host); host != g_dialogs.end())
                            {
                                std::vector<HWND>& pages = host->second.pages;
                                pages.erase(std::remove(pages.begin(), pages.end(), dialog), pages.end());
                            }
                            // Pages that outlive this dialog must not keep its handle as their
                            // host.
                            for (HWND page : it->second.pages)
                                if (const auto inner = g_dialogs.find(page); inner != g_dialogs.end())
                                    inner->second.host = nullptr;
                            g_dialogs.erase(it);
                        }
                    }
                    event.Skip();
                });
    return dialog;
}

// Runs a dialog modally and returns the value given to EndDialog, or -1 when there is no dialog to
// run. The dialog is destroyed here, not in EndDialog, so its state can still be read after the
// loop.
INT_PTR RunDialogOfBytes(const void* dialogTemplate, size_t size, HWND parent, DLGPROC proc, LPARAM param)
{
    const HWND dialog = CreateDialogOfBytes(dialogTemplate, size, parent, proc, param);
    if (!dialog)
        return -1;
    auto it = g_dialogs.find(dialog);
    if (it == g_dialogs.end())
        return -1;
    it->second.modal = true;
    // EndDialog was called while the dialog was being made, for example from WM_INITDIALOG. No
    // loop was running to be ended then, so starting one now would wait for an end that has
    // already been given.
    if (it->second.ended)
    {
        const INT_PTR early = it->second.result;
        DestroyWindow(dialog);
        return early;
    }
    const HWND owner =
        parent ? snap::GetWindowHandle(wxGetTopLevelParent(snap::GetWxWindow(parent))) : nullptr;
    // EnableWindow tells whether the window was disabled before. An owner that was already
    // disabled, say by another modal dialog, stays so afterwards; TRUE stands in when there is no
    // owner, so nothing is enabled later.
    const BOOL ownerWasDisabled = owner ? EnableWindow(owner, FALSE) : TRUE;
    ShowWindow(dialog, SW_SHOW);
    SetForegroundWindow(dialog);
    const int loop = snap::RunModalMessageLoop(dialog);
    // Looked up again because the dialog may have been destroyed while the loop ran, which erases
    // its entry and leaves the old iterator invalid.
    it = g_dialogs.find(dialog);
    // The stored result is preferred since it keeps the full INT_PTR; the loop carries an int, so
    // 0x100000002 would come back from it as 2.
    const INT_PTR result = it != g_dialogs.end() && it->second.ended ? it->second.result : loop;
    // Enabled before the dialog is destroyed, so the owner can take the activation. When the owner
    // is a dialog too, its WM_ENABLE leads to RestoreFocus.
    if (owner && !ownerWasDisabled)
        EnableWindow(owner, TRUE);
    if (IsWindow(dialog))
        DestroyWindow(dialog);
    return result;
}
} // namespace

namespace snap::detail
{
wxWindow* DialogPanel(HWND dialog)
{
    const auto it = g_dialogs.find(dialog);
    return it != g_dialogs.end() ? it->second.panel : nullptr;
}

// For a page whose template may lack WS_CHILD: the last argument forces the child style as long as
// there is a parent.
HWND CreateChildDialog(const void* dialogTemplate, HWND parent, DLGPROC proc, LPARAM param)
{
    return CreateDialogOfBytes(dialogTemplate, kMaxDialogTemplateSize, parent, proc, param, true);
}
} // namespace snap::detail

// The size passed on is an upper bound for the reader, not the length of the template, so the
// caller must supply a complete template.
HWND CreateDialogIndirectParamW(HINSTANCE, const void* dialogTemplate, HWND parent, DLGPROC proc,
                                LPARAM param)
{
    return CreateDialogOfBytes(dialogTemplate, kMaxDialogTemplateSize, parent, proc, param);
}

HWND CreateDialogParamW(HINSTANCE instance, LPCWSTR name, HWND parent, DLGPROC proc, LPARAM param)
{
    size_t size = 0;
    const void* bytes = DialogResource(instance, name, size);
    return bytes ? CreateDialogOfBytes(bytes, size, parent, proc, param) : nullptr;
}

INT_PTR DialogBoxIndirectParamW(HINSTANCE, const void* dialogTemplate, HWND parent, DLGPROC proc,
                                LPARAM param)
{
    return RunDialogOfBytes(dialogTemplate, kMaxDialogTemplateSize, parent, proc, param);
}

INT_PTR DialogBoxParamW(HINSTANCE instance, LPCWSTR name, HWND parent, DLGPROC proc, LPARAM param)
{
    size_t size = 0;
    const void* bytes = DialogResource(instance, name, size);
    return bytes ? RunDialogOfBytes(bytes, size, parent, proc, param) : -1;
}

// Records the result and hides the dialog but does not destroy it. A modal dialog is destroyed by
// RunDialogOfBytes; a modeless one stays hidden until its owner destroys it.
BOOL EndDialog(HWND dialog, INT_PTR result)
{
    const auto it = g_dialogs.find(dialog);
    if (it == g_dialogs.end())
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    it->second.ended = true;
    it->second.result = result;
    ShowWindow(dialog, SW_HIDE);
    // Not yet set during WM_INITDIALOG, where RunDialogOfBytes finds the ended flag instead.
    if (it->second.modal)
        snap::EndModalMessageLoop(dialog, static_cast<int>(result));
    return TRUE;
}

BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text)
{
    const HWND item = GetDlgItem(dialog, id);
    return item ? SetWindowTextW(item, text) : FALSE;
}

UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR buffer, int size)
{
    const HWND item = GetDlgItem(dialog, id);
    if (!item)
    {
        // Leaves an empty string, so a caller that ignores the 0 does not read old contents of the
        // buffer.
        if (buffer && size > 0)
            buffer[0] = L'\0';
        return 0;
    }
    return static_cast<UINT>(GetWindowTextW(item, buffer, size));
}

UINT IsDlgButtonChecked(HWND dialog, int id)
{
    const HWND item = GetDlgItem(dialog, id);
    // A missing control gives 0, the same as BST_UNCHECKED, so the two cannot be told apart here.
    return item ? static_cast<UINT>(SendMessageW(item, BM_GETCHECK, 0, 0)) : 0;
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check)
{
    const HWND item = GetDlgItem(dialog, id);
    if (!item)
        return FALSE;
    // The answer is not looked at: TRUE says that the control exists, not that it took the check
    // state.
    SendMessageW(item, BM_SETCHECK, check, 0);
    return TRUE;
}
