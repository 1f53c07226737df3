/*
 * Keeps the answer of CFileDialog as a folder plus names, split in DoModal and joined again by
 * GetFiles. The setters store their own copy of each string because m_ofn holds only a pointer to
 * it.
 */
#include "framework/FECFileDialog.h"

CFECFileDialog::CFECFileDialog(BOOL openFileDialog, LPCWSTR defaultExtension, LPCWSTR fileName, DWORD flags,
                               LPCWSTR filter, CWnd* parent)
    : CFileDialog(openFileDialog, defaultExtension, fileName, flags, filter, parent)
{
}

void CFECFileDialog::SetProposedName(const CString& name)
{
    m_proposed = name;
    m_ofn.lpstrFile = m_proposed.GetString();
}

void CFECFileDialog::SetStartFolder(const CString& folder)
{
    m_start = folder;
    m_ofn.lpstrInitialDir = m_start.GetString();
}

void CFECFileDialog::SetTitle(const CString& title)
{
    m_title = title;
    m_ofn.lpstrTitle = m_title.GetString();
}

INT_PTR CFECFileDialog::DoModal()
{
    m_folder.Empty();
    m_names.clear();
    const INT_PTR result = CFileDialog::DoModal();
    if (result != IDOK)
        return result;
    const CString& first = m_chosen.front();
    const int slash = first.ReverseFind(L'/');
    // A file in the root has its slash at 0 and gets "/" as its folder, not an empty one.
    m_folder = slash <= 0 ? CString(L"/") : first.Left(slash);
    for (const CString& path : m_chosen)
    {
        const int at = path.ReverseFind(L'/');
        const CString folder = at <= 0 ? CString(L"/") : path.Left(at);
        // "/d/a.txt" and "/e/b.txt" become the folder "/d" with the names "a.txt" and "/e/b.txt".
        m_names.push_back(folder == m_folder ? path.Mid(at + 1) : path);
    }
    return result;
}

std::vector<CString> CFECFileDialog::GetFiles() const
{
    std::vector<CString> files;
    // A name starting with a slash is already a whole path; the root folder needs no second slash.
    for (const CString& name : m_names)
        files.push_back(!name.IsEmpty() && name[0] == L'/' ? name
                        : m_folder == L"/"                 ? L"/" + name
                                                           : m_folder + L"/" + name);
    return files;
}
