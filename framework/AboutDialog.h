// CAboutDialog: the about box, as the application base shows it. Until the box is built
// from its dialog description, it shows the product's name and version in a message box.
#pragma once

#include "platform/mfc/Wnd.h"

class CAboutDialog
{
public:
    explicit CAboutDialog(CWnd* parent) : m_parent(parent) {}
    // Runs the box modally; IDOK.
    int DoModal();

private:
    CWnd* m_parent;
};
