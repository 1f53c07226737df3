#include "framework/AboutDialog.h"

#include "framework/HyperLink.h"
#include "framework/InternationalBitmap.h"
#include "framework/LWApp.h"

namespace
{
// The link opener of a link control made for the one call: the opening runs on its own
// thread, so the box closes without waiting for it.
void OpenLink(const CString& target)
{
    CHyperLink link;
    link.StartUrlThread(target);
}
} // namespace

BEGIN_MESSAGE_MAP(CAboutDialog, CInternationalDialog)
ON_COMMAND(1, &CAboutDialog::OnSupport)
ON_COMMAND(9, &CAboutDialog::OnHelp)
ON_COMMAND(11, &CAboutDialog::OnCredits)
END_MESSAGE_MAP()

CAboutDialog::CAboutDialog(CWnd* parent, CLWApp* app) : CInternationalDialog(parent), m_app(app)
{
    if (app)
    {
        SetFolders(app->GetDialogFolders());
        SetTranslator(app->GetTranslator());
    }
}

void CAboutDialog::OnSupport()
{
    if (m_app)
        m_app->RunAdministrationSheet(this);
    EndDialog(IDOK);
}

void CAboutDialog::OnHelp()
{
    if (m_app)
        OpenLink(m_app->GetHelpFileName());
    EndDialog(IDOK);
}

void CAboutDialog::OnCredits()
{
    if (m_app)
        OpenLink(m_app->GetHelpFolder() + L"credits.html");
    EndDialog(IDOK);
}

void CAboutDialog::BuildTemplate()
{
    if (m_app)
        SetControlText(L"support", m_app->GetSupportEmail(), false);
    // The picture is compiled into the program: the program folder of a build tree is the
    // source resources/, where nothing made by the build can go.
    if (auto* picture = dynamic_cast<CInternationalBitmap*>(GetRoot().FindByName(L"picture")))
    {
        std::unique_ptr<CxImage> image;
        if (LoadResourceImage(AfxGetInstanceHandle(), L"ABOUT_PICTURE", image))
            picture->SetPicture(std::move(image));
    }
    CInternationalDialog::BuildTemplate();
}

void CAboutDialog::Layout()
{
    CInternationalDialog::Layout();
    CInternationalControlContainer* columns = GetRoot().GetFirstChild();
    CInternationalControlContainer* left = columns ? columns->GetFirstChild() : nullptr;
    CInternationalControlContainer* right = left ? left->GetNextSibling() : nullptr;
    if (!right || right->GetHeight() >= left->GetHeight())
        return;
    CInternationalControlContainer* first = right->GetFirstChild();
    CInternationalControlContainer* second = first ? first->GetNextSibling() : nullptr;
    if (!second)
        return;
    second->Move(0, left->GetHeight() - right->GetHeight(), true);
    second->Layout();
}
