// CFileDialog: MFC's open and save dialogs over the layer's file dialogs (CommonDialog.h,
// whose test seam answers here too). m_ofn is read when DoModal runs: its owner, title,
// start folder, the name shown first (lpstrFile, when set) and the flags below. The
// filter is MFC's form ("All Files (*.*)|*.*||"); a save dialog's default extension (with or
// without its dot) is what a name typed without one gets when the filter chosen names no
// extension (CommonDialog.h). The answer is kept whole, however many
// files were chosen: no buffer size cuts it. GUI thread only.
#pragma once

#include "platform/mfc/Wnd.h"
#include "platform/win32/headless/CString.h"

#include <string>
#include <vector>

constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
constexpr DWORD OFN_NOCHANGEDIR = 0x00000008;
constexpr DWORD OFN_ALLOWMULTISELECT = 0x00000200;
constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;
constexpr DWORD OFN_EXPLORER = 0x00080000;
constexpr DWORD OFN_NODEREFERENCELINKS = 0x00100000;

struct OPENFILENAMEW
{
    HWND hwndOwner = nullptr;
    LPCWSTR lpstrFile = nullptr; // the name shown first
    LPCWSTR lpstrInitialDir = nullptr;
    LPCWSTR lpstrTitle = nullptr;
    DWORD Flags = 0;
};

class CFileDialog : public CObject
{
public:
    CFileDialog(BOOL openFileDialog, LPCWSTR defaultExtension = nullptr, LPCWSTR fileName = nullptr,
                DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCWSTR filter = nullptr,
                CWnd* parent = nullptr);

    // IDOK with the chosen files kept, IDCANCEL.
    virtual INT_PTR DoModal();
    BOOL IsOpenDialog() const { return m_open; }
    // The chosen files (full paths), in the dialog's order.
    const std::vector<CString>& GetPathNames() const { return m_chosen; }
    CString GetPathName() const { return m_chosen.empty() ? CString() : m_chosen.front(); }

    OPENFILENAMEW m_ofn;

protected:
    BOOL m_open;
    std::wstring m_filter;
    std::wstring m_defaultExtension;
    std::wstring m_fileName;
    std::vector<CString> m_chosen;
};
