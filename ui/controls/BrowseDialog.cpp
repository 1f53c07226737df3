/*
 * Lets the user pick a folder that takes new files and has room. ShowModal packs a request and
 * hands it to ShowFolderDialogWith with a callback; the callback runs the tree dialog and passes
 * the chosen folder back through its reference argument. Inside the dialog each selection change
 * leads to Decide, which tests the folder on disk and switches the buttons.
 */
#include "ui/controls/BrowseDialog.h"

#include "ui/controls/OptionBinding.h"

#include "capture/ProductName.h"

#include "platform/win32/display/CommonDialog.h"
#include "platform/win32/display/MessageBox.h"
#include "platform/win32/display/WxWindowHandle.h"
#include "platform/win32/headless/DiskSpace.h"
#include "platform/win32/headless/FileFind.h"
#include "platform/win32/headless/FileHandle.h"
#include "platform/win32/headless/FileOps.h"
#include "platform/win32/headless/Handle.h"
#include "platform/win32/headless/Path.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/dirctrl.h>
#include <wx/sizer.h>
#include <wx/treectrl.h>

bool CheckTargetFolder(const wchar_t* path, ULONGLONG neededBytes)
{
    if (!path || !PathIsDirectoryW(path))
        return false;
    wchar_t probe[MAX_PATH] = {};
    if (GetTempFileNameW(path, L"SNTest", 0, probe) == 0)
        return false;
    // CREATE_ALWAYS, because the probe already exists: with 0 as its number GetTempFileNameW
    // creates the file it names. Opening it again proves that it can be written.
    const HANDLE file = CreateFileW(probe, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    const bool opened = file != INVALID_HANDLE_VALUE;
    if (opened)
        CloseHandle(file);
    // Comes before the test of opened, so the probe also goes when the open failed, and after
    // CloseHandle, because the handle shares no access.
    DeleteFileW(probe);
    if (!opened)
        return false;
    if (neededBytes == 0)
        return true;
    ULARGE_INTEGER free{};
    if (!GetDiskFreeSpaceExW(path, &free, nullptr, nullptr))
        free.QuadPart = 0;
    // Strictly more: with 10,000,000 needed, exactly 10,000,000 free is refused and 10,000,001
    // passes.
    if (free.QuadPart > neededBytes)
        return true;
    const wchar_t* caption = kSnapcrestProductName;
    const std::wstring text =
        L"Free space:" + std::to_wstring(free.QuadPart) + L"; Needed space:" + std::to_wstring(neededBytes);
    // Decide calls this function, so the box appears during a selection change, before OK is
    // switched.
    MessageBoxW(nullptr, text.c_str(), caption, MB_OK | MB_ICONEXCLAMATION);
    return false;
}

namespace snap
{
std::wstring NewFolderName(const std::wstring& parent)
{
    std::wstring name = L"New Folder";
    // Counting starts at 2 because the plain name is the first. With "New Folder" and "New Folder
    // (2)" present, n = 3 gives the result. Nothing is created here; OnNewFolder does that.
    for (int n = 2; PathEntryExists(JoinPath(parent, name)); ++n)
        name = L"New Folder (" + std::to_wstring(n) + L")";
    return name;
}
} // namespace snap

namespace
{
// Lives on the stack of ShowModal's callback. Its controls are children of the dialog, which
// destroys them, so the pointers below are not deleted here.
class FolderBrowser : public wxDialog
{
public:
    FolderBrowser(wxWindow* parent, const wxString& message, const wxString& folder, bool newFolderButton)
        : wxDialog(parent, wxID_ANY, message, wxDefaultPosition, wxSize(420, 460),
                   wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, wxT("wxDirCtrl"))
    {
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        m_tree = new wxGenericDirCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                      wxDIRCTRL_DIR_ONLY | wxDIRCTRL_3D_INTERNAL);
        sizer->Add(m_tree, 1, wxEXPAND | wxALL, 8);
        auto* buttons = new wxBoxSizer(wxHORIZONTAL);
        if (newFolderButton)
        {
            m_newFolder = new wxButton(
                this, wxID_ANY, wxString(snap::TranslateWith(snap::BoundLanguage(), L"MakeNewFolder")));
            m_newFolder->Bind(wxEVT_BUTTON, &FolderBrowser::OnNewFolder, this);
            buttons->Add(m_newFolder, 0, wxRIGHT, 8);
        }
        buttons->AddStretchSpacer();
        m_ok = new wxButton(this, wxID_OK);
        buttons->Add(m_ok, 0, wxRIGHT, 8);
        buttons->Add(new wxButton(this, wxID_CANCEL));
        sizer->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
        SetSizer(sizer);
        m_ok->Disable();
        // Bound only after m_ok exists, since Decide uses it without a null check.
        m_tree->Bind(wxEVT_DIRCTRL_SELECTIONCHANGED, [this](wxTreeEvent&) { Decide(); });
        if (!folder.empty())
            m_tree->SetPath(folder);
        // Settles the buttons even when there is no starting folder and so no SetPath call.
        Decide();
    }

    wxString GetPath() const { return m_tree->GetPath(); }

private:
    // OK needs the full check, the new-folder button only an existing folder. In a folder with too
    // little space OK is off, yet a subfolder can still be asked for. Each call with a path to an
    // existing folder writes and removes a probe file.
    void Decide()
    {
        const wxString path = m_tree->GetPath();
        const bool valid = !path.empty() && CheckTargetFolder(path.wc_str(), kTargetFolderNeededBytes);
        m_ok->Enable(valid);
        if (m_newFolder)
            m_newFolder->Enable(!path.empty() && PathIsDirectoryW(path.wc_str()));
    }

    void OnNewFolder(wxCommandEvent&)
    {
        const std::wstring parent = m_tree->GetPath().ToStdWstring();
        const std::wstring made = snap::JoinPath(parent, snap::NewFolderName(parent));
        if (!snap::MakeFolders(made, 0777))
        {
            // Failure only beeps: tree and selection stay as they were.
            wxBell();
            return;
        }
        // The tree is rebuilt first so that it contains the new folder when SetPath looks for it.
        m_tree->ReCreateTree();
        m_tree->SetPath(wxString(made));
        Decide();
    }

    wxGenericDirCtrl* m_tree = nullptr;
    wxButton* m_ok = nullptr;
    // Stays null when the dialog is made without the button, hence the test in Decide.
    wxButton* m_newFolder = nullptr;
};
} // namespace

wxBrowseDialog::wxBrowseDialog(wxWindow* parent, const wxString& message, const wxString& folder, long style,
                               const wxPoint& pos, const wxSize& size, const wxString& name)
    : wxDirDialog(parent, message, folder, style, pos, size, name), m_folder(folder), m_name(name)
{
}

int wxBrowseDialog::ShowModal()
{
    snap::FileDialogRequest request{};
    request.kind = snap::FileDialogKind::Folder;
    request.owner = snap::GetWindowHandle(GetParent());
    request.title = GetMessage().ToStdWstring();
    request.folder = GetPath().ToStdWstring();
    request.name = m_name.ToStdWstring();
    // wx 3 shows the new-folder button unless the folder must exist (wxDD_NEW_DIR_BUTTON is 0).
    const bool newFolderButton = !HasFlag(wxDD_DIR_MUST_EXIST);
    std::wstring answer = request.folder;
    const int result = snap::ShowFolderDialogWith(
        request, answer,
        [&](std::wstring& folder)
        {
            FolderBrowser browser(GetParent(), GetMessage(), wxString(folder), newFolderButton);
            if (browser.ShowModal() != wxID_OK)
                return snap::kDialogCancel;
            folder = browser.GetPath().ToStdWstring();
            return snap::kDialogOk;
        });
    // An accepted dialog with an empty path counts as cancelled.
    if (result != snap::kDialogOk || answer.empty())
        return wxID_CANCEL;
    SetPath(wxString(answer));
    return wxID_OK;
}
