// CInternationalDialog: the base of the framework's dialogs built at run time from a
// "ui:dialogBox" description of "commonui.xml" (read from the program folder every time) or
// from the text of one such element.
//
// Building: LoadDescription / CreateFromString read the dialog's attributes and build the
// control tree (InternationalControlContainer.h, InternationalControls.h); BuildTemplate
// measures it against the dialog font in a hidden trial dialog, lays it out twice (peer
// sizes take the sizes of the first layout), moves it to 0, 0 and writes an extended dialog
// template: header, then the tab stops in their order with WS_TABSTOP, then every other
// control in the reverse of its order in the file. Fonts, text extents and the trial window
// come from the dialog measurer (DialogMeasure.h), which tests replace.
//
// Grammar choices of this implementation: a container whose elements built nothing is kept
// out of the tree; an element naming neither a known container nor a known control but
// containing "Container" or "GroupBox" fails like a container without children; a tree of
// more than kMaxDialogControls nodes fails at the first node over. A description that
// builds no control (file missing or damaged, no title, no matching id) is not shown:
// DoModal returns -1 after a message box naming "commonui.xml" and the template, owned by
// the parent and captioned with the product name of the dialog's folders.
//
// The pictures and tips of the description are found in the folders that the maker gives
// (SetFolders, before Create; DialogFolders.h); without them in the program folder alone.
// Its text items are translated with the translator the maker gives (SetTranslator, before
// Create; Translator.h), which its controls are handed in turn; without one they show as
// they stand.
//
// Command ids: "ok" 1 ... "last" 29 as fixed; any other name gets the next id from 30 in
// the order names are first asked for, the same name the same id within one dialog.
// The object owns its template memory, tab-order list and tree; everything goes with it.
// User-interface thread only.
#pragma once

#include "framework/DialogFolders.h"
#include "framework/InternationalControlContainer.h"
#include "framework/Translator.h"
#include "platform/mfc/Dialog.h"
#include "platform/msxml/XmlDom.h"
#include "platform/win32/headless/CString.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

class CInternationalControl;
class CInternationalControlList;

constexpr int kMaxDialogControls = 4096;

class CInternationalDialog : public CDialog
{
public:
    explicit CInternationalDialog(CWnd* parent);
    ~CInternationalDialog() override;

    // Where the description's pictures and tips are looked up, and the product name.
    void SetFolders(const snap::DialogFolders& folders);
    // The folders given, else the program folder alone.
    snap::DialogFolders Folders() const;
    // What the description's text items, and the texts its controls translate, go through.
    void SetTranslator(const snap::Translator& translate);

    virtual void OnCommandId(UINT) {}
    virtual void SetTitle(LPCWSTR text);
    virtual void SetControlText(LPCWSTR name, LPCWSTR text, bool translate);
    virtual void BuildTemplate();
    virtual void LoadDescription(LPCWSTR fileName);
    virtual void ReadDialogAttributes(const MSXML2::IXMLDOMNodePtr& node);
    // LoadDescription, then BuildTemplate.
    virtual void Create(LPCWSTR fileName);
    // The same from the text of one "ui:dialogBox".
    virtual void CreateFromString(LPCWSTR xml);
    virtual void Layout();
    virtual CString GetTemplateName() = 0;

    // The id of a name; with create a new name gets the next id, without it 0.
    UINT GetControlId(LPCWSTR name, bool create);
    INT_PTR DoModal() override;

    // The built template (null before BuildTemplate) and its size in bytes.
    const BYTE* GetTemplate() const { return m_template.empty() ? nullptr : m_template.data(); }
    size_t GetTemplateSize() const { return m_template.size(); }
    CInternationalPaddedContainer& GetRoot() { return m_root; }
    bool IsSplash() const { return m_splash; }
    COLORREF GetBackgroundColor() const { return m_backgroundColor; }
    const CString& GetTitle() const { return m_title; }
    // The tab-order list, ascending by tab number (owned by the dialog).
    CInternationalControlList* GetTabOrder() const { return m_tabOrder; }
    // The scale the trial window measured: pixels of 1024 dialog units.
    int GetScaleX() const { return m_scaleX; }
    int GetScaleY() const { return m_scaleY; }

    // For the controls of the running dialog.
    HWND GetDlgItemHandle(UINT id) const;
    HWND CreateControlWindow(LPCWSTR className, LPCWSTR text, DWORD style, const RECT& rect, UINT id);
    void SetItemFont(UINT id, HFONT font, const LOGFONTW& description);

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCmdMsg(UINT id, int code) override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

    // Builds the element into the parent; false for a failing element.
    bool BuildControl(const MSXML2::IXMLDOMNodePtr& node, CInternationalControlContainer* parent);
    bool BuildContainer(const MSXML2::IXMLDOMNodePtr& node, const std::wstring& name,
                        CInternationalControlContainer* parent);
    bool BuildChildren(CInternationalControlContainer* parent, const MSXML2::IXMLDOMNodeListPtr& nodes);
    void AddTabOrder(CInternationalControl* control, int tabNumber);

    CWnd* m_parent;
    std::vector<BYTE> m_template;
    CInternationalPaddedContainer m_root;
    std::map<std::wstring, UINT> m_commandIds;
    UINT m_nextCommandId = 29;
    bool m_splash = false;
    COLORREF m_backgroundColor = 0;
    CInternationalControlList* m_tabOrder = nullptr;
    HBRUSH m_backgroundBrush = nullptr;
    CString m_title;
    DWORD m_dialogStyle = 0x80C800C8;
    DWORD m_dialogExStyle = 0;
    int m_scaleX = 1024;
    int m_scaleY = 1024;
    int m_nodes = 0;
    // The program's icon 128, given to the dialog window for its frame and task bar (owned;
    // null when the program has none).
    HICON m_icon = nullptr;
    std::optional<snap::DialogFolders> m_folders;
    snap::Translator m_translate;
};
