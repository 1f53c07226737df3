// CButton: MFC's object over the layer's button control (platform/win32/display/DialogBox.h). Create
// makes the control as a child of parent and attaches the object to it: the control's
// messages pass the object's message maps first and then reach the control itself (Default).
// Destroying the object destroys the control. GUI thread only.
#pragma once

#include "platform/mfc/Wnd.h"
#include "platform/win32/display/DialogBox.h"

class CButton : public CWnd
{
public:
    // FALSE when the control cannot be made (or PreCreateWindow refused it).
    BOOL Create(LPCWSTR caption, DWORD style, const RECT& rect, CWnd* parent, UINT id);

    // An owner-drawn button's picture: the parent's WM_DRAWITEM for this button comes here.
    // The base draws nothing.
    virtual void DrawItem(DRAWITEMSTRUCT* item);

protected:
    // Before the control is made: the style still chooses what kind of button it becomes.
    virtual BOOL PreCreateWindow(CREATESTRUCTW& create);
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
};
