// CToolTipCtrl: the tool tip of a window in the MFC shape. The layer's tool tip is the
// desktop toolkit's own tip of the tool's window (snap::SetWindowToolTip): it shows the
// text when the pointer rests over the window, without the messages being relayed. A tool
// covers its whole window; the rectangle given is kept for callers that ask for it, except
// that a rectangle wholly outside the client area stands for the window's non-client strip
// (an edit's, Window.h), whose own tip it then is.
// Inactive, no tip shows. The object owns no window of its own (Create only remembers the
// owner). GUI thread only.
#pragma once

#include "platform/mfc/Wnd.h"

#include <string>
#include <vector>

class CToolTipCtrl : public CObject
{
public:
    ~CToolTipCtrl() override;
    BOOL Create(CWnd* owner, DWORD style = 0);
    bool IsCreated() const { return m_created; }
    // id identifies the tool within its window.
    BOOL AddTool(CWnd* window, LPCWSTR text, const RECT* rect = nullptr, UINT_PTR id = 0);
    void UpdateTipText(LPCWSTR text, CWnd* window, UINT_PTR id = 0);
    void Activate(BOOL active);
    BOOL IsActive() const { return m_active ? TRUE : FALSE; }
    int GetToolCount() const { return static_cast<int>(m_tools.size()); }
    // The text of the tool, empty when there is none.
    std::wstring GetToolText(CWnd* window, UINT_PTR id = 0) const;
    // The toolkit tracks the pointer itself; kept for callers written against the relay.
    void RelayEvent(MSG*) {}

private:
    struct Tool
    {
        HWND window;
        UINT_PTR id;
        RECT rect;
        std::wstring text;
    };
    void Show(const Tool& tool) const;
    static bool IsStripTool(const Tool& tool);

    std::vector<Tool> m_tools;
    bool m_created = false;
    bool m_active = true;
};
