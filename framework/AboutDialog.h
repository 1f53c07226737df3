// CAboutDialog: the about box, the description "about" of commonui.xml. Its buttons lead on:
// "ok" (1) runs the administration sheet with the box as its parent and closes the box
// once the sheet has closed; "help" (9) opens the help file of the current language (the
// English one when that language has none) and "prev" (11) "credits.html" of the help
// folder, each with the link opener on a thread of its own, and closes the box at once;
// "cancel" (2), Esc and the close box close it. The control named "support" shows the
// support address (config.dat's, else the product's default), and the picture control named
// "picture" the program's BITMAP resource "ABOUT_PICTURE" (nothing when the program has
// none). DoModal gives IDOK after those buttons.
//
// Layout arranges the tree as every described dialog does, then evens out two columns side
// by side: when the first container's first child holds a right-hand column (its next
// sibling) that is lower than the left one, the second element of that column and the ones
// after it move down by the difference, so that the column's last element lines up with the
// left column's bottom. A description without a second column, or with a taller right
// column, keeps the plain layout.
// The application it is given runs the sheet and names the help folder and the support
// address, and gives the box its folders (CLWApp::GetDialogFolders); without one the
// buttons only close the box. GUI thread only.
#pragma once

#include "framework/InternationalDialog.h"

class CLWApp;

class CAboutDialog : public CInternationalDialog
{
public:
    CAboutDialog(CWnd* parent, CLWApp* app);

    // The description's "support" text becomes the product's support address.
    void BuildTemplate() override;
    void Layout() override;
    CString GetTemplateName() override { return L"about"; }

protected:
    void OnSupport();
    void OnHelp();
    void OnCredits();

    DECLARE_MESSAGE_MAP()

private:
    CLWApp* m_app;
};
