/*
 * Translates MFC-style open and save settings into a request for the layer's file dialogs and
 * keeps the chosen paths. The constructor copies the caller's strings, and m_ofn may be changed
 * until DoModal builds a new request from it.
 */
#include "platform/mfc/FileDialog.h"

#include "platform/win32/display/CommonDialog.h"

namespace
{
// MFC's filter ends with "||"; wx's has no end mark.
std::wstring WxFilter(const std::wstring& filter)
{
    std::wstring out = filter;
    // All the bars at the end go, so "All|*.*||" becomes "All|*.*".
    while (!out.empty() && out.back() == L'|')
        out.pop_back();
    return out;
}

void SplitFolder(const std::wstring& path, std::wstring& folder, std::wstring& name)
{
    // "/a/b.txt" splits into "/a" and "b.txt", and "/b.txt" keeps "/" as its folder. Without a
    // slash, folder is left as it was.
    const size_t slash = path.find_last_of(L'/');
    if (slash == std::wstring::npos)
    {
        name = path;
        return;
    }
    folder = slash == 0 ? std::wstring(L"/") : path.substr(0, slash);
    name = path.substr(slash + 1);
}
} // namespace

CFileDialog::CFileDialog(BOOL openFileDialog, LPCWSTR defaultExtension, LPCWSTR fileName, DWORD flags,
                         LPCWSTR filter, CWnd* parent)
    : m_open(openFileDialog), m_filter(filter ? filter : L""),
      m_defaultExtension(defaultExtension ? defaultExtension : L""), m_fileName(fileName ? fileName : L"")
{
    m_ofn.hwndOwner = SafeHwnd(parent);
    m_ofn.Flags = flags | OFN_EXPLORER;
    // This points into m_fileName, so it holds only as long as that member is neither changed nor
    // destroyed.
    m_ofn.lpstrFile = m_fileName.c_str();
}

INT_PTR CFileDialog::DoModal()
{
    snap::FileDialogRequest request{};
    request.kind = m_open ? snap::FileDialogKind::Open : snap::FileDialogKind::Save;
    request.owner = m_ofn.hwndOwner;
    request.title = m_ofn.lpstrTitle ? m_ofn.lpstrTitle : L"";
    request.filter = WxFilter(m_filter);
    request.filterIndex = -1;
    request.overwritePrompt = (m_ofn.Flags & OFN_OVERWRITEPROMPT) != 0;
    request.multiple = m_open && (m_ofn.Flags & OFN_ALLOWMULTISELECT) != 0;
    request.defaultExtension = m_defaultExtension;
    if (!request.defaultExtension.empty() && request.defaultExtension.front() == L'.')
        request.defaultExtension.erase(0, 1);
    const std::wstring shown = m_ofn.lpstrFile ? m_ofn.lpstrFile : L"";
    SplitFolder(shown, request.folder, request.file);
    // A start folder given explicitly wins over the one split from the file name; the name part is
    // still used.
    if (m_ofn.lpstrInitialDir && *m_ofn.lpstrInitialDir)
        request.folder = m_ofn.lpstrInitialDir;
    // Clearing first means that a cancelled run does not leave the paths of an earlier one.
    m_chosen.clear();
    if (m_open)
    {
        std::vector<std::wstring> files;
        if (snap::ShowOpenFileDialog(request, files) != snap::kDialogOk)
            return IDCANCEL;
        for (const std::wstring& file : files)
            m_chosen.emplace_back(file.c_str());
        // An OK without files counts as a cancel, so IDOK guarantees at least one path.
        return m_chosen.empty() ? IDCANCEL : IDOK;
    }
    std::wstring path;
    if (snap::ShowSaveFileDialog(request, path) != snap::kDialogOk || path.empty())
        return IDCANCEL;
    m_chosen.emplace_back(path.c_str());
    return IDOK;
}
