/*
 * Runs dialog windows for CDialog objects and moves values between controls and variables. DoModal
 * and CreateIndirect note the object in t_creating and also pass it as the creation parameter;
 * DialogProc ties the new window to it, runs OnInitDialog and sends later messages into OnWndMsg.
 * OK and Cancel clicks that no message map takes end up in OnOK and OnCancel. UpdateData drives
 * DoDataExchange in either direction through a CDataExchange, which remembers a failure until the
 * end.
 */
#include "platform/mfc/Dialog.h"

#include "platform/mfc/WinApp.h"
#include "platform/win32/headless/Resource.h"

namespace
{
// The object whose dialog is being made: WM_INITDIALOG attaches it.
thread_local CDialog* t_creating = nullptr;

bool IsAutoRadio(HWND window)
{
    // The button type is a number in the low style bits, not a set of flags, so it is masked out
    // and compared whole.
    const LONG_PTR type = GetWindowLongPtrW(window, GWL_STYLE) & BS_TYPEMASK;
    return type == BS_AUTORADIOBUTTON || type == BS_RADIOBUTTON;
}
} // namespace

HWND CDataExchange::PrepareCtrl(int id)
{
    const HWND control = m_pDlgWnd ? ::GetDlgItem(m_pDlgWnd->m_hWnd, id) : nullptr;
    if (!control)
        Fail();
    return control;
}

void DDX_Text(CDataExchange* dx, int id, CString& value)
{
    const HWND control = dx->PrepareCtrl(id);
    if (!control)
        return;
    if (dx->m_bSaveAndValidate)
    {
        const int length = GetWindowTextLengthW(control);
        // The extra element holds the terminator that GetWindowTextW writes, and the resize below
        // drops it again: "abc" needs a buffer of 4 and ends with a length of 3.
        std::wstring buffer(static_cast<size_t>(length) + 1, L'\0');
        const int copied = GetWindowTextW(control, buffer.data(), length + 1);
        buffer.resize(static_cast<size_t>(copied > 0 ? copied : 0));
        value = buffer.c_str();
    }
    else
        SetWindowTextW(control, value);
}

void DDX_Check(CDataExchange* dx, int id, int& value)
{
    const HWND control = dx->PrepareCtrl(id);
    if (!control)
        return;
    if (dx->m_bSaveAndValidate)
        value = static_cast<int>(SendMessageW(control, BM_GETCHECK, 0, 0));
    else
    {
        // value is a reference, so the caller's variable is corrected as well as the control.
        if (value < 0 || value > 2)
            value = 0;
        SendMessageW(control, BM_SETCHECK, static_cast<WPARAM>(value), 0);
    }
}

void DDX_Radio(CDataExchange* dx, int id, int& value)
{
    const HWND first = dx->PrepareCtrl(id);
    if (!first)
        return;
    if (dx->m_bSaveAndValidate)
        value = -1;
    int index = 0;
    for (HWND button = first; button; button = GetWindow(button, GW_HWNDNEXT))
    {
        // The first button carries WS_GROUP itself and is exempt; without that the walk would end
        // before it looked at any button.
        if (button != first && (GetWindowLongPtrW(button, GWL_STYLE) & WS_GROUP))
            break;
        // A control of another kind ends the walk too, so the radio buttons of a group must follow
        // each other directly in window order.
        if (!IsAutoRadio(button))
            break;
        if (dx->m_bSaveAndValidate)
        {
            // The index counts from the first button: if the second of three is checked, value
            // becomes 1.
            if (SendMessageW(button, BM_GETCHECK, 0, 0) == BST_CHECKED)
                value = index;
        }
        else
            SendMessageW(button, BM_SETCHECK, index == value ? BST_CHECKED : BST_UNCHECKED, 0);
        ++index;
    }
}

CDialog::~CDialog()
{
    // The derived parts are already gone here, so messages sent while the window is destroyed
    // reach CDialog's own virtual methods and not an override.
    if (m_hWnd && IsWindow(m_hWnd))
        DestroyWindow();
}

BOOL CDialog::InitModalIndirect(const void* dialogTemplate, CWnd* parent)
{
    m_lpDialogTemplate = dialogTemplate;
    if (!m_pParentWnd)
        m_pParentWnd = parent;
    return dialogTemplate ? TRUE : FALSE;
}

INT_PTR CDialog::DoModal()
{
    // An object that already has a window cannot run a second one.
    if ((!m_lpDialogTemplate && !m_nIDHelp) || m_hWnd)
        return -1;
    CWnd* parent = m_pParentWnd;
    if (!parent)
        if (CWinApp* app = AfxGetApp())
            parent = app->m_pMainWnd;
    m_modal = true;
    // One dialog can open another, so the outer value is kept and put back afterwards, as on a
    // stack. t_creating stays set for the whole modal run; the m_hWnd test in DialogProc keeps
    // further windows from being attached to this object.
    CDialog* const outer = t_creating;
    t_creating = this;
    const INT_PTR result =
        m_lpDialogTemplate
            ? DialogBoxIndirectParamW(AfxGetInstanceHandle(), m_lpDialogTemplate, SafeHwnd(parent),
                                      &CDialog::DialogProc, reinterpret_cast<LPARAM>(this))
            : DialogBoxParamW(AfxGetInstanceHandle(), MAKEINTRESOURCEW(static_cast<WORD>(m_nIDHelp)),
                              SafeHwnd(parent), &CDialog::DialogProc, reinterpret_cast<LPARAM>(this));
    t_creating = outer;
    m_modal = false;
    // Usually WM_NCDESTROY has detached the object by now. If a handle is still held, dropping it
    // lets DoModal run again.
    if (m_hWnd)
        Detach();
    return result;
}

BOOL CDialog::CreateIndirect(const void* dialogTemplate, CWnd* parent)
{
    if (!dialogTemplate || m_hWnd)
        return FALSE;
    m_lpDialogTemplate = dialogTemplate;
    CDialog* const outer = t_creating;
    t_creating = this;
    const HWND window = CreateDialogIndirectParamW(AfxGetInstanceHandle(), dialogTemplate, SafeHwnd(parent),
                                                   &CDialog::DialogProc, reinterpret_cast<LPARAM>(this));
    t_creating = outer;
    // A window counts only when DialogProc attached it to this object and it is still attached.
    return window && m_hWnd == window ? TRUE : FALSE;
}

void CDialog::EndDialog(int result)
{
    if (m_hWnd)
        ::EndDialog(m_hWnd, result);
}

BOOL CDialog::UpdateData(BOOL saveAndValidate)
{
    CDataExchange dx(this, saveAndValidate);
    DoDataExchange(&dx);
    return dx.Failed() ? FALSE : TRUE;
}

CWnd* CDialog::GetDlgItem(int id) const
{
    return FromHandle(::GetDlgItem(m_hWnd, id));
}

void CDialog::MapDialogRect(LPRECT rect) const
{
    ::MapDialogRect(m_hWnd, rect);
}

BOOL CDialog::SubclassDlgItem(UINT id, CWnd* control)
{
    return control ? control->SubclassDlgItem(id, this) : FALSE;
}

BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK()
{
    // A failed exchange leaves the dialog open, so the user can correct the input.
    if (!UpdateData(TRUE))
        return;
    EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

void CDialog::DoDataExchange(CDataExchange*) {}

BOOL CDialog::OnCmdMsg(UINT id, int code)
{
    // The message maps come first, so a map entry for IDOK or IDCANCEL that handles the click
    // replaces OnOK or OnCancel.
    if (CWnd::OnCmdMsg(id, code))
        return TRUE;
    if (code != BN_CLICKED)
        return FALSE;
    if (id == IDOK)
    {
        OnOK();
        return TRUE;
    }
    if (id == IDCANCEL)
    {
        OnCancel();
        return TRUE;
    }
    return FALSE;
}

BOOL CDialog::ReflectToChild(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const bool colour = message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC;
    // lParam is zero for a command from a menu or an accelerator, which has no control to ask.
    if ((message != WM_COMMAND && message != WM_NOTIFY && !colour) || !lParam)
        return FALSE;
    // For WM_NOTIFY lParam points to an NMHDR, whose first member is the sender's window; the
    // other messages carry the control's handle directly.
    const HWND control =
        message == WM_NOTIFY ? *reinterpret_cast<const HWND*>(lParam) : reinterpret_cast<HWND>(lParam);
    CWnd* child = FromHandlePermanent(control);
    return child && child != this && child->OnChildNotify(message, wParam, lParam, result);
}

BOOL CDialog::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    // A control's own object sees its notifications and colours first.
    if (ReflectToChild(message, wParam, lParam, result))
        return TRUE;
    return CWnd::OnWndMsg(message, wParam, lParam, result);
}

LRESULT CDialog::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // A dialog made by someone else and subclassed (a property sheet's page) passes on to
    // the dialog's own procedure, which runs its dialog procedure and the default handling;
    // for a dialog of this object the stand-in does that once DialogProc answers FALSE.
    if (m_pfnSuper)
        return CWnd::DefWindowProc(message, wParam, lParam);
    return 0;
}

INT_PTR CDialog::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    CWnd* object = FromHandlePermanent(window);
    // Messages before WM_INITDIALOG (the colours asked while the controls are made) already
    // reach the object whose dialog is being made.
    if (!object && t_creating && !t_creating->m_hWnd)
    {
        t_creating->Attach(window);
        object = t_creating;
    }
    if (message == WM_INITDIALOG)
    {
        auto* dialog = reinterpret_cast<CDialog*>(lParam);
        if (!object && dialog && !dialog->m_hWnd)
        {
            dialog->Attach(window);
            object = dialog;
        }
        if (!dialog)
            return TRUE;
        // The position is taken before OnInitDialog so that a move made there can be noticed
        // afterwards.
        RECT before{};
        ::GetWindowRect(window, &before);
        const BOOL focus = dialog->OnInitDialog();
        // A modal dialog that its initialisation neither showed nor moved is centred, as MFC
        // centres its modal dialogs.
        RECT after{};
        if (dialog->m_modal && IsWindow(window) && !::IsWindowVisible(window) &&
            ::GetWindowRect(window, &after) && after.left == before.left && after.top == before.top)
            dialog->CenterWindow();
        return focus;
    }
    // The window may have no object, or one that is not a CDialog; both give null here.
    auto* dialog = dynamic_cast<CDialog*>(object);
    if (!dialog)
        return FALSE;
    LRESULT result = 0;
    const BOOL handled = dialog->OnWndMsg(message, wParam, lParam, &result);
    // The colour messages return their brush directly instead of through DWLP_MSGRESULT, and 0
    // asks for the default colours.
    if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC)
        return handled ? result : 0;
    // A message map's answer (a WM_NOTIFY's above all) is the message's result, as it is for
    // MFC's subclassed dialogs.
    if (handled && message != WM_NCDESTROY)
        SetWindowLongPtrW(window, DWLP_MSGRESULT, result);
    // This is the last message a window gets, so the object lets go of the handle only after its
    // maps have seen it.
    if (message == WM_NCDESTROY)
        dialog->Detach();
    return handled;
}
