/*
 * Lets the user pick, from a modal list, one of the programs that registry classes open files
 * with. OnInitDialog scans the classes root into m_programs and then turns that map into rows, so
 * the scan has to come before FillList. Each row carries its map position as item data, and that
 * number is the way back: OnOK stores it in m_selection and GetEntry walks the map to it. The
 * positions hold just for the map the rows were made from.
 */
#include "framework/OpenWithDlg.h"

#include "framework/OpenWithCommand.h"
#include "framework/Registry.h"
#include "platform/win32/display/CommonControls.h"
#include "platform/win32/display/Mouse.h"
#include "platform/win32/display/SystemMetrics.h"
#include "platform/win32/headless/WinReg.h"

#include <algorithm>

BEGIN_MESSAGE_MAP(OpenWithDlg, CDialog)
ON_MESSAGE(WM_NOTIFY, &OpenWithDlg::OnNotify)
END_MESSAGE_MAP()

namespace
{
// Every sub-key name of a key of the classes root (the root itself for an empty path).
std::vector<CString> SubKeys(const wchar_t* path)
{
    // A key that does not open gives an empty list, the same as a key with no sub-keys.
    std::vector<CString> names;
    CRegistry reg;
    reg.m_hRoot = HKEY_CLASSES_ROOT;
    if (!reg.Open(path, KEY_READ))
        return names;
    CString name;
    for (DWORD i = 0; reg.EnumKey(i, name); ++i)
        names.push_back(name);
    return names;
}

// A key name as the registry compares it, without case.
std::wstring FoldedName(const CString& name)
{
    // The listed names and the key looked up in AddProgram both pass through here; the binary
    // search depends on both being folded alike.
    std::wstring folded = name.str();
    for (wchar_t& c : folded)
        c = snap::ToLowerChar(c);
    return folded;
}
} // namespace

OpenWithDlg::OpenWithDlg(LPCWSTR fileName, CWnd* parent, const snap::Translator& translate)
    : CDialog(IDD, parent), m_fileName(fileName ? fileName : L""), m_translate(translate)
{
}

bool OpenWithDlg::GetEntry(int position, ProgramEntry& entry) const
{
    // Position counts map groups, empty ones included, as FillList does. The -1 of a dialog
    // without a choice is turned away here.
    if (position < 0 || position >= static_cast<int>(m_programs.size()))
        return false;
    auto group = m_programs.begin();
    std::advance(group, position);
    if (group->second.empty())
        return false;
    entry = group->second.front();
    return true;
}

void OpenWithDlg::AddApplication(const CString& key)
{
    // With no scanned list to search, AddProgram leaves it to GetProgramIdentity to find out
    // whether the key is registered.
    AddProgram(key, nullptr);
}

void OpenWithDlg::AddProgram(const CString& key, const std::vector<std::wstring>* applications)
{
    const CString command = GetClassCommand(key);
    if (command.IsEmpty())
        return;
    const CString exe = GetExeNameFromCommand(command);
    if (exe.IsEmpty() || snap::CompareNoCase(exe.str(), L"paints~1.exe") == 0)
        return;
    // A key whose path has no separator is registered exactly when the scan listed it.
    const CString identity =
        applications && key.Find(L'\\') < 0
            ? GetProgramIdentity(
                  key, command,
                  std::binary_search(applications->begin(), applications->end(), FoldedName(key)))
            : GetProgramIdentity(key, command);
    // A command met before needs no display name: it is not added again.
    const auto known = m_programs.find(identity.str());
    if (known != m_programs.end())
        for (const ProgramEntry& entry : known->second)
            if (entry.m_command == command)
                return;
    const CString name = FindFriendlyName(key, command);
    if (name.IsEmpty())
        return;
    // The group is created this late so that a key without a display name leaves no empty group
    // behind. Nothing has been inserted since the find, so known is still valid.
    std::vector<ProgramEntry>& group = known != m_programs.end() ? known->second : m_programs[identity.str()];
    group.push_back(ProgramEntry{name, command, key});
}

void OpenWithDlg::ScanPrograms()
{
    // Thousands of reads: the registry looks for changes on disk once, not at each.
    snap::RegistryScan steady;
    m_programs.clear();
    const std::vector<CString> applications = SubKeys(L"Applications");
    std::vector<std::wstring> registered;
    registered.reserve(applications.size());
    for (const CString& name : applications)
        registered.push_back(FoldedName(name));
    // Listed in that order already, as the registry keeps keys; sorting makes it certain.
    std::sort(registered.begin(), registered.end());
    // The prefix puts a separator in the key, so AddProgram takes the two-argument identity for
    // these; the sorted names serve the root classes below.
    for (const CString& name : applications)
        AddProgram(L"Applications\\" + name, &registered);
    for (const CString& name : SubKeys(L""))
        AddProgram(name, &registered);
}

void OpenWithDlg::FillList()
{
    const HWND list = ::GetDlgItem(m_hWnd, IDC_LIST);
    if (!list)
        return;
    // The two counters part when a group is empty: with groups A, B (empty) and C, C becomes row 1
    // but keeps position 2, the number GetEntry needs.
    int row = 0, position = 0;
    for (const auto& [program, entries] : m_programs)
    {
        if (!entries.empty())
        {
            CString text = entries.front().m_displayName;
            LVITEMW item{};
            item.mask = LVIF_TEXT | LVIF_PARAM;
            item.iItem = row++;
            item.pszText = const_cast<LPWSTR>(text.GetString());
            item.lParam = position;
            ::SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
        }
        ++position;
    }
}

BOOL OpenWithDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    ::EnableWindow(::GetDlgItem(m_hWnd, IDOK), FALSE);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_OTHER), FALSE);
    if (const HWND list = ::GetDlgItem(m_hWnd, IDC_LIST))
    {
        RECT client{};
        ::GetClientRect(list, &client);
        CString heading(L"Item");
        LVCOLUMNW column{};
        column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT;
        column.fmt = LVCFMT_LEFT;
        // Leaving out the scroll bar's width keeps the whole column in view when a vertical bar
        // appears: a client 300 wide and a bar of 17 give 283.
        column.cx = client.right - client.left - GetSystemMetrics(SM_CXVSCROLL);
        column.pszText = const_cast<LPWSTR>(heading.GetString());
        ::SendMessageW(list, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
    }
    HCURSOR wait = LoadCursorW(nullptr, IDC_WAIT);
    const HCURSOR before = SetCursor(wait);
    ScanPrograms();
    FillList();
    SetCursor(before);
    SetWindowText(m_translate(L"OpenWithCaption"));
    ::SetDlgItemTextW(m_hWnd, IDC_TEXT, m_translate(L"ChooseProgramYouWant"));
    ::SetDlgItemTextW(m_hWnd, IDOK, m_translate(L"Yes"));
    ::SetDlgItemTextW(m_hWnd, IDCANCEL, m_translate(L"Cancel"));
    return TRUE;
}

LRESULT OpenWithDlg::OnNotify(WPARAM id, LPARAM header)
{
    const auto* notice = reinterpret_cast<const NMHDR*>(header);
    // The header may be read as an NMLISTVIEW only once the code is known; other notices carry
    // other structures.
    if (notice && static_cast<int>(id) == IDC_LIST && notice->code == LVN_ITEMCHANGED)
        OnItemChanged(*reinterpret_cast<const NMLISTVIEW*>(header));
    return 0;
}

void OpenWithDlg::OnItemChanged(const NMLISTVIEW& change)
{
    // Changes that do not touch the selection are ignored: gaining focus alone gives new state 1
    // and old state 0, and masking with LVIS_SELECTED (2) leaves 0.
    if ((change.uNewState | change.uOldState) & LVIS_SELECTED)
        ::EnableWindow(::GetDlgItem(m_hWnd, IDOK), (change.uNewState & LVIS_SELECTED) ? TRUE : FALSE);
}

void OpenWithDlg::OnOK()
{
    // The selection is read before the base class ends the dialog. With no selected row,
    // m_selection keeps its earlier value.
    const HWND list = ::GetDlgItem(m_hWnd, IDC_LIST);
    const int row =
        list ? static_cast<int>(::SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED))
             : -1;
    if (row >= 0)
    {
        LVITEMW item{};
        item.mask = LVIF_PARAM;
        item.iItem = row;
        if (::SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)))
            m_selection = static_cast<int>(item.lParam);
    }
    CDialog::OnOK();
}
