// CDialog and MFC's dialog data exchange, over the dialog stand-in (platform/win32/display/DialogBox.h).
//
// A CDialog runs a template in memory (InitModalIndirect; the template must stay valid
// while the dialog runs, the caller owns it) or the program's dialog resource of an id
// (CDialog(id); DoModal gives -1 when the program has no such resource). DoModal makes the dialog window from
// it, its owner disabled, runs the nested modal loop and returns the EndDialog result: IDOK from OnOK (after
// UpdateData(TRUE) succeeded), IDCANCEL from OnCancel (Esc, the close box, a "cancel" button), -1 when there
// is no template or the window cannot be made. WM_INITDIALOG runs OnInitDialog, whose base runs
// UpdateData(FALSE); a modal dialog that OnInitDialog neither shows nor moves is then centred
// (CenterWindow), as MFC does.
//
// Messages reach the dialog's message maps; WM_COMMAND and WM_NOTIFY of a control that has
// an attached CWnd go to that object first (reflection): a handler there ends them.
//
// CDataExchange: m_bSaveAndValidate TRUE moves values from the controls into the variables,
// FALSE the other way. A control that is missing fails the exchange (UpdateData FALSE).
// GUI thread only.
#pragma once

#include "platform/mfc/Wnd.h"
#include "platform/win32/display/DialogBox.h"
#include "platform/win32/headless/CString.h"

class CDataExchange
{
public:
    CDataExchange(CWnd* dialog, BOOL saveAndValidate) : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog)
    {
    }
    BOOL m_bSaveAndValidate;
    CWnd* m_pDlgWnd;
    // The control of that id, or null (and the exchange failed).
    HWND PrepareCtrl(int id);
    bool Failed() const { return m_failed; }
    void Fail() { m_failed = true; }

private:
    bool m_failed = false;
};

void DDX_Text(CDataExchange* dx, int id, CString& value);
// 0 unchecked, 1 checked, 2 indeterminate; a stored value outside 0-2 is set as 0.
void DDX_Check(CDataExchange* dx, int id, int& value);
// id is the first button of a group (WS_GROUP); value is the index of the checked one among
// the auto radio buttons up to the next group, -1 when none is checked.
void DDX_Radio(CDataExchange* dx, int id, int& value);

class CDialog : public CWnd
{
public:
    CDialog() = default;
    explicit CDialog(UINT templateId, CWnd* parent = nullptr) : m_nIDHelp(templateId), m_pParentWnd(parent) {}
    ~CDialog() override;

    // Takes the template (not copied) and, when no parent was given before, the parent.
    BOOL InitModalIndirect(const void* dialogTemplate, CWnd* parent = nullptr);
    virtual INT_PTR DoModal();
    // Modeless, from a template in memory.
    BOOL CreateIndirect(const void* dialogTemplate, CWnd* parent = nullptr);
    void EndDialog(int result);
    BOOL UpdateData(BOOL saveAndValidate = TRUE);
    CWnd* GetDlgItem(int id) const;
    void MapDialogRect(LPRECT rect) const;
    // Ties the control of that id to an object (whose messages then reach its maps first;
    // Default() passes on to the control's own procedure).
    BOOL SubclassDlgItem(UINT id, CWnd* control);

    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();

    static INT_PTR DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

protected:
    virtual void DoDataExchange(CDataExchange* dx);
    BOOL OnCmdMsg(UINT id, int code) override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    // WM_COMMAND, WM_NOTIFY and the WM_CTLCOLOR* of a control shown to the control's own
    // object (OnChildNotify): TRUE when that object handled it, the answer in *result.
    BOOL ReflectToChild(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // The resource id of the template when there is no template in memory, else 0.
    UINT m_nIDHelp = 0;
    const void* m_lpDialogTemplate = nullptr;
    CWnd* m_pParentWnd = nullptr;
    bool m_modal = false;
};
