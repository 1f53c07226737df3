// CFECFileDialog: the file dialog of the file-path field (FileEditCtrl.h). It keeps the
// selection in two buffers of its own, the folder and the file names in it, so that a large
// selection is never cut; here the dialog never cuts one, and the buffers are filled from
// its whole answer. GUI thread only.
#pragma once

#include "platform/mfc/FileDialog.h"

#include <vector>

class CFECFileDialog : public CFileDialog
{
public:
    CFECFileDialog(BOOL openFileDialog, LPCWSTR defaultExtension = nullptr, LPCWSTR fileName = nullptr,
                   DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCWSTR filter = nullptr,
                   CWnd* parent = nullptr);

    INT_PTR DoModal() override;
    // The folder of the first chosen file and every chosen file's name, in the dialog's
    // order; a file of another folder keeps its whole path.
    const CString& GetFolder() const { return m_folder; }
    const std::vector<CString>& GetNames() const { return m_names; }
    // The chosen files again as full paths.
    std::vector<CString> GetFiles() const;
    // The name proposed when the dialog opens (kept while it runs).
    void SetProposedName(const CString& name);
    void SetStartFolder(const CString& folder);
    void SetTitle(const CString& title);

private:
    CString m_folder;
    std::vector<CString> m_names;
    CString m_proposed;
    CString m_start;
    CString m_title;
};
