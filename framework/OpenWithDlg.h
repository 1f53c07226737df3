// OpenWithDlg: the "Open With" chooser, a modal dialog (resource 10170) listing every program
// that the classes root knows as able to open files, one row per program, for the user to
// pick one.
//
// Programs are told apart by GetProgramIdentity (OpenWithCommand.h): the desktop id of a
// program from a desktop file, else its program file name. Each program keeps the entries
// (display name, command, key) of the keys that gave it a command, each command once, in
// the order found: "Applications" first, then the root's own keys. Rows are ordered by the
// identity, not by the display name; a row shows its program's first entry. Keys without a
// command, a program file or a display name are skipped, and so is "paints~1.exe".
//
// Use:
//   OpenWithDlg dialog(L"picture.png", parent);
//   if (dialog.DoModal() == IDOK) { ProgramEntry chosen; if (dialog.GetSelectedEntry(chosen)) ... }
// chosen.m_key is the registry class to store as the file type's editor; its display name
// is FindFriendlyName(chosen.m_key). OK stays disabled until a row is selected. "Other..."
// (10003) is shown disabled: it has no action. The caption and texts go through the
// translator the maker gives (none: as they stand).
//
// The scan runs inside OnInitDialog under the wait cursor; ScanPrograms runs it alone (the
// map is rebuilt each time). Main thread only.
#pragma once

#include "framework/Translator.h"

#include "platform/mfc/Dialog.h"
#include "platform/win32/headless/CString.h"

#include <map>
#include <string>
#include <vector>

struct NMLISTVIEW;

struct ProgramEntry
{
    CString m_displayName;
    CString m_command;
    CString m_key; // the registry class (or "Applications\<program>") that gave the command
};

class OpenWithDlg : public CDialog
{
public:
    static constexpr UINT IDD = 10170;
    static constexpr int IDC_ICON = 11010;
    static constexpr int IDC_TEXT = 11009;
    static constexpr int IDC_LIST = 11005;
    static constexpr int IDC_OTHER = 10003;

    // Program identity -> its entries, in the map's ordinary string order.
    using ProgramMap = std::map<std::wstring, std::vector<ProgramEntry>>;

    explicit OpenWithDlg(LPCWSTR fileName, CWnd* parent = nullptr, const snap::Translator& translate = {});

    // The map position of the row chosen with OK; -1 before (or after Cancel).
    int GetSelection() const { return m_selection; }
    const ProgramMap& GetProgramMap() const { return m_programs; }
    const CString& GetFileName() const { return m_fileName; }
    // The first entry of the group at position; false for a position outside the map or an
    // empty group.
    bool GetEntry(int position, ProgramEntry& entry) const;
    // The first entry of the chosen program; false when none was chosen.
    bool GetSelectedEntry(ProgramEntry& entry) const { return GetEntry(m_selection, entry); }

    // Empties the map and fills it from the classes root.
    void ScanPrograms();
    // Adds the program of one key (a class, or "Applications\<program>").
    void AddApplication(const CString& key);
    // One row per program with entries, its item data the map position.
    void FillList();

    BOOL OnInitDialog() override;
    void OnOK() override;

protected:
    LRESULT OnNotify(WPARAM id, LPARAM header);
    void OnItemChanged(const NMLISTVIEW& change);

    // AddApplication within a scan that has listed the "Applications" keys (their folded
    // names, sorted).
    void AddProgram(const CString& key, const std::vector<std::wstring>* applications);

    DECLARE_MESSAGE_MAP()

    CString m_fileName;
    snap::Translator m_translate;
    ProgramMap m_programs;
    int m_selection = -1;
};
