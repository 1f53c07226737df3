// wxBrowseDialog: the folder browser of the folder combo. Its OK button is on exactly while
// the selected folder passes CheckTargetFolder with 10,000,000 needed bytes; it starts off
// and is decided again at every change of the selection (the starting folder is selected
// first). GTK's folder chooser cannot enable OK per folder, so ShowModal runs a dialog of
// ours: the folder tree, a button that makes a new folder in the selected one (not with
// wxDD_DIR_MUST_EXIST), OK and Cancel. The answer hook of the folder dialogs
// (platform/win32/display/CommonDialog.h) answers in its place when one is set.
//
// ShowModal: wxID_OK with the chosen folder as the path (no trailing "/"; the root is "/"),
// else wxID_CANCEL with the path unchanged. One browse per object; GUI thread only.
//
// CheckTargetFolder: true when path is an existing folder in which a file can be made and
// opened for writing (a probe file, always removed again) and, unless neededBytes is 0,
// whose volume has more than neededBytes free for the user (a failed query counts as 0).
// Too little space shows "Free space:<free>; Needed space:<needed>" in a message box (the
// message-box hook answers it in tests) before it returns false; the other refusals are
// silent.
#pragma once

#include "platform/win32/headless/WinTypes.h"

#include <wx/dirdlg.h>

constexpr ULONGLONG kTargetFolderNeededBytes = 10000000;

bool CheckTargetFolder(const wchar_t* path, ULONGLONG neededBytes);

class wxBrowseDialog : public wxDirDialog
{
public:
    wxBrowseDialog(wxWindow* parent, const wxString& message, const wxString& folder, long style,
                   const wxPoint& pos, const wxSize& size, const wxString& name);

    int ShowModal() override;
    // Kept here: GTK's own dialog keeps its path in its native widget.
    wxString GetPath() const override { return m_folder; }
    void SetPath(const wxString& path) override { m_folder = path; }

private:
    wxString m_folder;
    wxString m_name;
};

namespace snap
{
// The name of a new folder made in parent: "New Folder", else "New Folder (2)", (3), ...
// for the first name not taken.
std::wstring NewFolderName(const std::wstring& parent);
} // namespace snap
