// CFileEditCtrl: a one-line text field with a browse button (three dots) inside the field's
// rectangle. The button, Ctrl+period (main keyboard or number pad) and files dropped on the
// field fill it with a folder, a file or several files; GetStartPosition / GetNextPath read
// them back as full paths.
//
// Flags (SetFlags refuses a combination that is none of these modes, and nothing changes):
//   0x1 open-file dialog, 0x1000 save-file dialog (exactly one of them), 0x4 folder dialog
//   (neither of those); 0x2 several files (file modes); 0x8 a folder text ends with "/";
//   0x10 button at the left end; 0x20 "Browse" tool tip on the button; 0x40 the whole text
//   as the field's tool tip; 0x80 wildcards ("*", "?") stand for the files they match;
//   0x100 shortcuts are not resolved (no shortcut object exists here: a name stays as it
//   is); 0x200 kept without effect; 0x400 flat look until the pointer is over the field or
//   it has the focus (making it read-only returns it to the flat look); 0x800 grey dots in
//   the flat look.
//
// The button lies in the edit's own frame: each frame calculation (WM_NCCALCSIZE) takes its
// width (pixels, -1 automatic: four fifths of the field's height) from one end of the client
// area, the window rectangle stays the field's. It is drawn in the non-client paint, answers
// hit tests with HTBORDER and takes the mouse as non-client messages; while it is held down
// the control has the capture. Texts go through the translator its maker gives (none: as
// they stand): "Browse", "Browse for File", "All Files (*.*)|*.*||" and ";", whose first
// character separates several files (";" when it translates to nothing).
//
// The parent gets WM_NOTIFY (wParam the id, lParam an FEC_NOTIFY with the text) with code
// FEC_NM_PREBROWSE before a dialog (non-zero cancels it), FEC_NM_POSTBROWSE after it
// closed (cancelled too) and FEC_NM_DROP after a drop; for the last two a non-zero answer
// means that the parent sets the new text itself. GUI thread only.
#pragma once

#include "framework/FECFileDialog.h"
#include "framework/Translator.h"
#include "platform/mfc/Edit.h"
#include "platform/mfc/ToolTipCtrl.h"
#include "platform/win32/display/BrowseForFolder.h"
#include "platform/win32/display/CommonControls.h"

#include <memory>
#include <vector>

class CDataExchange;

constexpr DWORD FEC_FILEOPEN = 0x00000001;
constexpr DWORD FEC_MULTIPLE = 0x00000002;
constexpr DWORD FEC_FOLDER = 0x00000004;
constexpr DWORD FEC_TRAILINGSLASH = 0x00000008;
constexpr DWORD FEC_BUTTONLEFT = 0x00000010;
constexpr DWORD FEC_BUTTONTIP = 0x00000020;
constexpr DWORD FEC_CLIENTTIP = 0x00000040;
constexpr DWORD FEC_WILDCARDS = 0x00000080;
constexpr DWORD FEC_NODEREFERENCELINKS = 0x00000100;
constexpr DWORD FEC_RESERVED = 0x00000200;
constexpr DWORD FEC_FLAT = 0x00000400;
constexpr DWORD FEC_GRAYSCALE = 0x00000800;
constexpr DWORD FEC_FILESAVEAS = 0x00001000;

constexpr UINT FEC_NM_PREBROWSE = 1;
constexpr UINT FEC_NM_POSTBROWSE = 2;
constexpr UINT FEC_NM_DROP = 3;

struct FEC_NOTIFY
{
    NMHDR hdr;
    LPCWSTR pszText;
};

// A place in the file list: 0 at its end.
using FECPosition = size_t;

class CFileEditCtrl : public CEdit
{
public:
    explicit CFileEditCtrl(BOOL autoDelete = FALSE, const snap::Translator& translate = {});
    ~CFileEditCtrl() override;

    BOOL Create(DWORD flags, DWORD style, const RECT& rect, CWnd* parent, UINT id);
    bool SetFlags(DWORD flags);
    DWORD GetFlags() const;
    // The previous width (-1 for automatic); the layout follows at once.
    int SetButtonWidth(int width);
    // The width the button has now, in pixels.
    int GetButtonWidth() const;
    // The folder dialog's settings (folder mode only, else null); the owner may add flags.
    BROWSEINFOW* GetBrowseInfo() { return m_browseInfo.get(); }
    CFECFileDialog* GetFileDialog() { return m_fileDialog.get(); }

    FECPosition GetStartPosition();
    CString GetNextPath(FECPosition& position);
    // Builds the file list from the text again (data exchange does when the dialog saves),
    // or from a text given.
    void FillBuffers();
    void FillBuffers(const CString& text);
    // Runs the browse dialog of the mode, as the button does.
    void OnBrowse();
    // Takes dropped files as a drop on the field does.
    void TakeDroppedFiles(const std::vector<CString>& files);

    // The rules the field works by, for its owner and its tests:
    // the separator of several files;
    wchar_t Separator() const;
    // the entries of a text: separators and blanks skipped, trailing blanks cut;
    static std::vector<CString> SplitEntries(const CString& text, wchar_t separator);
    // a folder entry as the flags want it ("/" at its end with 0x8, else none but the root);
    static CString FolderEntry(const CString& entry, DWORD flags);
    // the text for dropped or chosen files (the first in full, the others after the
    // separator and a blank, without their folder when they lie in the first one's);
    static CString FilesText(const std::vector<CString>& files, wchar_t separator);
    // the automatic button width of a field of that height.
    static int AutomaticButtonWidth(int height) { return height * 4 / 5; }

    // The button's rectangle in window coordinates, as the last frame calculation made it.
    RECT GetButtonRect() const { return m_buttonRect; }
    // The look last drawn: 1 normal, 2 pressed, 4 disabled, 8 flat.
    int GetLook() const { return m_look; }

protected:
    void PreSubclassWindow() override;
    void PostNcDestroy() override;
    BOOL PreTranslateMessage(MSG* msg) override;
    LRESULT OnKeyDown(WPARAM key, LPARAM);
    LRESULT OnNcCalcSize(WPARAM calculate, LPARAM params);
    LRESULT OnNcHitTest(WPARAM, LPARAM at);
    LRESULT OnNcPaint(WPARAM, LPARAM);
    LRESULT OnNcLButtonDown(WPARAM hit, LPARAM at);
    LRESULT OnNcMouseMove(WPARAM, LPARAM);
    LRESULT OnMouseMove(WPARAM, LPARAM at);
    LRESULT OnLButtonUp(WPARAM, LPARAM at);
    LRESULT OnMouseLeave(WPARAM, LPARAM);
    LRESULT OnEnable(WPARAM, LPARAM);
    LRESULT OnSetText(WPARAM, LPARAM);
    LRESULT OnSetReadOnly(WPARAM readOnly, LPARAM);
    LRESULT OnReflectedCommand(WPARAM, LPARAM);
    LRESULT OnDropFiles(WPARAM drop, LPARAM);
    void OnSetFocus(CWnd* previous);
    void OnKillFocus(CWnd* next);
    void OnDestroy();

    DECLARE_MESSAGE_MAP()

private:
    // Has the layer ask for the frame again (SWP_FRAMECHANGED), then draws the button.
    void RecalculateFrame();
    // Draws the button at place (window coordinates) on a DC over the whole window.
    void DrawButton(HDC dc, const RECT& place);
    void Redraw();
    bool IsRaised() const;
    void SetHover(bool hover);
    // A client point (a mouse message's lParam) in window coordinates.
    POINT WindowPointOfClient(LPARAM at) const;
    LRESULT Notify(UINT code, const CString& text);
    void BrowseFolder();
    void BrowseFile();
    void UpdateTips();
    static int BrowseCallback(HWND window, UINT message, LPARAM, LPARAM data);

    BOOL m_autoDelete;
    DWORD m_flags = 0;
    int m_buttonWidth = -1;
    RECT m_buttonRect{}; // window coordinates
    bool m_frameKnown = false;
    int m_look = 0;
    bool m_pressed = false;
    bool m_tracking = false;
    bool m_hover = false;
    // Made read-only while it had the focus: flat until the focus comes again.
    bool m_lowered = false;
    bool m_modified = true;
    bool m_clientTip = false;
    std::vector<CString> m_files;
    CString m_firstFolder;
    CString m_tipText;
    std::unique_ptr<CToolTipCtrl> m_tips;
    std::unique_ptr<BROWSEINFOW> m_browseInfo;
    std::unique_ptr<CFECFileDialog> m_fileDialog;
    snap::Translator m_translate;
    CString m_dialogTitle;
};

// The dialog's data exchange of a file-path field: the first exchange subclasses the item
// with the control and applies the flags (a failure fails the exchange); saving rebuilds the
// file list from the text.
void ExchangeFileEditCtrl(CDataExchange* dx, int id, CFileEditCtrl& control, DWORD flags);
