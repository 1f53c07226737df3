/*
 * Runs a print dialog from the caller's own template and leaves the choices in m_pd. DoModal loads
 * the template, and OnInitDialog fills the controls from the flags and the printer list.
 * SelectPrinter keeps the hDevMode and hDevNames blocks matched to the printer shown, and the
 * properties button edits that DEVMODE. OnOK writes copies, collation and the range flags back
 * before the dialog ends. A callback or a file can answer in place of a user, through a message
 * posted at the end of the initialisation.
 */
#include "platform/mfc/PrintDialog.h"

#include "platform/mfc/WinApp.h"
#include "platform/win32/headless/GlobalMemory.h"
#include "platform/win32/headless/Resource.h"
#include "platform/win32/headless/TextConv.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <fstream>
#include <string>
#include <vector>

namespace
{
// Posted once the dialog runs, so that the answer seam works from the dialog's own loop.
constexpr UINT kAnswerMessage = WM_USER + 0x7F20;

// Shared by all print dialogs of the process; while it is set, Answer does not touch the answer
// file.
snap::PrintDialogAnswer g_answer;
// The lines of the process-level answer file that earlier dialogs took.
size_t g_answerLines = 0;

HGLOBAL CopyBlock(const void* data, size_t size)
{
    // GHND gives movable memory, which has to be locked before it can be written. The caller owns
    // the returned handle; FreeBlocks releases the ones stored in m_pd.
    HGLOBAL block = GlobalAlloc(GHND, size);
    if (!block)
        return nullptr;
    if (void* p = GlobalLock(block))
    {
        std::memcpy(p, data, size);
        GlobalUnlock(block);
    }
    return block;
}

std::wstring StatusText(const snap::PrinterInfo& p)
{
    // Every other state reads as Ready. State 5 on a printer that takes no jobs gives "Paused; not
    // accepting jobs".
    std::wstring text = p.state == 4 ? L"Printing" : p.state == 5 ? L"Paused" : L"Ready";
    if (!p.accepting)
        text += L"; not accepting jobs";
    return text;
}

// The lines of the answer file that this dialog takes: from where the last dialog stopped
// up to "print" or "cancel".
std::vector<std::string> NextAnswers(const char* path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    std::string line;
    // The file is read from its start each time and the lines already taken are skipped by number:
    // after a first dialog that took 3 lines, the next begins at n == 3. A file that cannot be
    // opened gives no lines.
    for (size_t n = 0; std::getline(in, line); ++n)
    {
        if (n < g_answerLines)
            continue;
        lines.push_back(line);
        if (line == "print" || line == "cancel")
            break;
    }
    g_answerLines += lines.size();
    return lines;
}
} // namespace

namespace snap
{
void SetPrintDialogAnswer(PrintDialogAnswer answer)
{
    g_answer = std::move(answer);
}
} // namespace snap

CPrintDialog::CPrintDialog(BOOL printSetupOnly, DWORD flags, CWnd* parent)
{
    m_pParentWnd = parent;
    m_pd.lStructSize = sizeof(PRINTDLGW);
    m_pd.Flags = flags | (printSetupOnly ? PD_PRINTSETUP : 0);
    m_pd.nCopies = 1;
    // 0xFFFF stands for "no page given" here: OnInitDialog then leaves the page field as the
    // template has it.
    m_pd.nFromPage = m_pd.nToPage = 0xFFFF;
    m_pd.nMinPage = 1;
    m_pd.nMaxPage = 0xFFFF;
}

CPrintDialog::~CPrintDialog()
{
    FreeBlocks();
}

void CPrintDialog::FreeBlocks()
{
    // Handles that a caller stored in m_pd are freed as well, so they belong to this object from
    // then on. Setting both to null afterwards makes repeated calls harmless.
    if (m_pd.hDevMode)
        GlobalFree(m_pd.hDevMode);
    if (m_pd.hDevNames)
        GlobalFree(m_pd.hDevNames);
    m_pd.hDevMode = m_pd.hDevNames = nullptr;
}

INT_PTR CPrintDialog::DoModal()
{
    // There is no built-in layout to fall back on, so a run without the template flag and a
    // template name ends with -1.
    if (!(m_pd.Flags & PD_ENABLEPRINTTEMPLATE) || !m_pd.lpPrintTemplateName)
        return -1;
    HMODULE module = reinterpret_cast<HMODULE>(m_pd.hInstance);
    HRSRC found = FindResourceW(module, m_pd.lpPrintTemplateName, RT_DIALOG);
    const void* bytes = found ? LockResource(LoadResource(module, found)) : nullptr;
    if (!bytes)
        return -1;
    // The bytes belong to the loaded resource, so they are used in place and not freed here.
    m_lpDialogTemplate = bytes;
    // Resetting this keeps a cancelled run from showing the DC of an earlier one. The destructor
    // does not delete a DC made by OnOK, so whoever takes it has to.
    m_pd.hDC = nullptr;
    return CDialog::DoModal();
}

BOOL CPrintDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    const HWND dialog = m_hWnd;
    const DWORD flags = m_pd.Flags;
    if (flags & PD_HIDEPRINTTOFILE)
        ::ShowWindow(::GetDlgItem(dialog, kPrintToFile), SW_HIDE);
    if (flags & PD_DISABLEPRINTTOFILE)
        EnableWindow(::GetDlgItem(dialog, kPrintToFile), FALSE);
    CheckDlgButton(dialog, kPrintToFile, (flags & PD_PRINTTOFILE) ? BST_CHECKED : BST_UNCHECKED);
    if (flags & PD_NOPAGENUMS)
        for (int id : {kPrintPages, kPrintFrom, kPrintTo, 1089, 1090})
            EnableWindow(::GetDlgItem(dialog, id), FALSE);
    if (flags & PD_NOSELECTION)
        EnableWindow(::GetDlgItem(dialog, kPrintSelection), FALSE);
    // The PD_NO flags win: PD_PAGENUMS together with PD_NOPAGENUMS falls through to the selection
    // or to all pages, so a button disabled above is not the one checked.
    const int range = (flags & PD_PAGENUMS) && !(flags & PD_NOPAGENUMS)     ? kPrintPages
                      : (flags & PD_SELECTION) && !(flags & PD_NOSELECTION) ? kPrintSelection
                                                                            : kPrintAll;
    CheckDlgButton(dialog, range, BST_CHECKED);
    if (m_pd.nFromPage != 0xFFFF)
        SetDlgItemTextW(dialog, kPrintFrom, std::to_wstring(m_pd.nFromPage).c_str());
    if (m_pd.nToPage != 0xFFFF)
        SetDlgItemTextW(dialog, kPrintTo, std::to_wstring(m_pd.nToPage).c_str());

    snap::EnumeratePrinters(m_printers);
    const HWND list = ::GetDlgItem(dialog, kPrintPrinterList);
    // This is read before any call of SelectPrinter, which replaces or frees the block the name
    // comes from.
    const CString wanted = GetDeviceName();
    int selected = -1;
    for (size_t i = 0; i < m_printers.size(); ++i)
    {
        // Positions in the list are used as indexes into m_printers, so the list has to keep the
        // order of insertion; a sorting combo box in the template would select the wrong printer.
        SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(m_printers[i].name.c_str()));
        // A given name must match exactly, and the default printer counts only when no name was
        // given. If nothing matches, the first printer is used.
        if (!wanted.IsEmpty() && m_printers[i].name == wanted.GetString())
            selected = static_cast<int>(i);
        else if (selected < 0 && wanted.IsEmpty() && m_printers[i].isDefault)
            selected = static_cast<int>(i);
    }
    if (selected < 0 && !m_printers.empty())
        selected = 0;
    // Settings that came with the dialog are kept for their own printer.
    if (selected >= 0 && m_pd.hDevMode && !wanted.IsEmpty() &&
        m_printers[size_t(selected)].name == wanted.GetString())
    {
        // SelectPrinter would overwrite the supplied DEVMODE with the printer's defaults, so this
        // branch only sets the list and the labels.
        SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
        const snap::PrinterInfo& p = m_printers[size_t(selected)];
        SetDlgItemTextW(dialog, kPrintStatus, StatusText(p).c_str());
        SetDlgItemTextW(dialog, kPrintType, p.makeAndModel.c_str());
        SetDlgItemTextW(dialog, kPrintWhere, (p.location.empty() ? p.deviceUri : p.location).c_str());
        SetDlgItemTextW(dialog, kPrintComment, p.info.c_str());
    }
    else
        SelectPrinter(selected);

    int copies = m_pd.nCopies ? m_pd.nCopies : 1;
    bool collate = (flags & PD_COLLATE) != 0;
    if (flags & PD_USEDEVMODECOPIESANDCOLLATE)
        if (LPDEVMODEW devMode = GetDevMode())
        {
            // With this flag the DEVMODE holds the copies and collation, and dmFields tells which
            // members are valid. A dmCopies of 3 without DM_COPIES therefore shows as 1, and
            // missing collation shows as on.
            copies = (devMode->dmFields & DM_COPIES) && devMode->dmCopies > 0 ? devMode->dmCopies : 1;
            collate = !(devMode->dmFields & DM_COLLATE) || devMode->dmCollate != DMCOLLATE_FALSE;
            GlobalUnlock(m_pd.hDevMode);
        }
    SetDlgItemTextW(dialog, kPrintCopies, std::to_wstring(copies).c_str());
    CheckDlgButton(dialog, kPrintCollate, collate ? BST_CHECKED : BST_UNCHECKED);
    if (g_answer || std::getenv("SNAPCREST_PRINT_DIALOG_ANSWERS"))
        PostMessageW(dialog, kAnswerMessage, 0, 0);
    return TRUE;
}

void CPrintDialog::SelectPrinter(int index)
{
    const HWND dialog = m_hWnd;
    const bool any = index >= 0 && index < static_cast<int>(m_printers.size());
    if (any)
        SendMessageW(::GetDlgItem(dialog, kPrintPrinterList), CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    DEVMODEW devMode{};
    // devMode is filled only when a printer is chosen and its defaults can be read; everything
    // below that needs settings depends on usable.
    const bool usable = any && snap::GetDefaultDevMode(m_printers[size_t(index)].name, devMode);
    if (!any)
    {
        SetDlgItemTextW(dialog, kPrintStatus, L"No printers are installed.");
        for (int id : {kPrintType, kPrintWhere, kPrintComment})
            SetDlgItemTextW(dialog, id, L"");
    }
    else
    {
        const snap::PrinterInfo& p = m_printers[size_t(index)];
        SetDlgItemTextW(dialog, kPrintStatus,
                        usable ? StatusText(p).c_str() : L"The printer's settings cannot be read.");
        SetDlgItemTextW(dialog, kPrintType, p.makeAndModel.c_str());
        SetDlgItemTextW(dialog, kPrintWhere, (p.location.empty() ? p.deviceUri : p.location).c_str());
        SetDlgItemTextW(dialog, kPrintComment, p.info.c_str());
    }
    // Without readable settings the user cannot confirm, but can still pick another printer from
    // the list.
    EnableWindow(::GetDlgItem(dialog, IDOK), usable ? TRUE : FALSE);
    EnableWindow(::GetDlgItem(dialog, kPrintProperties), usable ? TRUE : FALSE);
    EnableWindow(::GetDlgItem(dialog, kPrintPrinterList), any ? TRUE : FALSE);
    if (usable)
        SetSettings(devMode, m_printers[size_t(index)]);
    else
        FreeBlocks();
}

void CPrintDialog::SetSettings(const DEVMODEW& devMode, const snap::PrinterInfo& printer)
{
    // The old blocks go first, so devMode must not refer to the one held in m_pd.
    FreeBlocks();
    m_pd.hDevMode = CopyBlock(&devMode, sizeof devMode);
    const std::wstring driver = L"CUPS";
    std::wstring names;
    // The block is a DEVNAMES header followed by three zero-ended strings, with offsets counted in
    // characters from its start. With an 8-byte header and a 4-byte wchar_t, 8 / 4 + 1 reserves 3
    // characters, so "CUPS" starts at 3 and the printer's name at 8.
    names.append(sizeof(DEVNAMES) / sizeof(wchar_t) + 1, L'\0');
    DEVNAMES header{};
    header.wDriverOffset = static_cast<WORD>(names.size());
    names += driver + L'\0';
    header.wDeviceOffset = static_cast<WORD>(names.size());
    names += printer.name + L'\0';
    header.wOutputOffset = static_cast<WORD>(names.size());
    names += printer.deviceUri + L'\0';
    header.wDefault = printer.isDefault ? DN_DEFAULTPRN : 0;
    // The header is copied in last, because its offsets are known only once the strings have been
    // appended.
    std::memcpy(names.data(), &header, sizeof header);
    m_pd.hDevNames = CopyBlock(names.data(), names.size() * sizeof(wchar_t));
}

LPDEVMODEW CPrintDialog::GetDevMode() const
{
    // A non-null result is locked memory: each caller has to match it with GlobalUnlock on
    // m_pd.hDevMode once it is done.
    return m_pd.hDevMode ? static_cast<LPDEVMODEW>(GlobalLock(m_pd.hDevMode)) : nullptr;
}

CString CPrintDialog::DevName(int which) const
{
    if (!m_pd.hDevNames)
        return CString();
    const auto* block = static_cast<const wchar_t*>(GlobalLock(m_pd.hDevNames));
    if (!block)
        return CString();
    const size_t size = GlobalSize(m_pd.hDevNames) / sizeof(wchar_t);
    DEVNAMES header{};
    std::memcpy(&header, block, sizeof header);
    const WORD offset = which == 0   ? header.wDriverOffset
                        : which == 1 ? header.wDeviceOffset
                                     : header.wOutputOffset;
    CString name;
    // An offset beyond the block gives an empty name, and wcsnlen stops at the block's end when a
    // string has no terminator.
    if (offset < size)
        name = CString(block + offset, static_cast<int>(wcsnlen(block + offset, size - offset)));
    GlobalUnlock(m_pd.hDevNames);
    return name;
}

CString CPrintDialog::GetDriverName() const
{
    return DevName(0);
}

CString CPrintDialog::GetDeviceName() const
{
    return DevName(1);
}

CString CPrintDialog::GetPortName() const
{
    return DevName(2);
}

int CPrintDialog::GetCopies() const
{
    // When the flag is set but there is no DEVMODE, the answer still comes from nCopies.
    if (m_pd.Flags & PD_USEDEVMODECOPIESANDCOLLATE)
        if (LPDEVMODEW devMode = GetDevMode())
        {
            const int copies = devMode->dmCopies;
            GlobalUnlock(m_pd.hDevMode);
            return copies > 0 ? copies : 1;
        }
    return m_pd.nCopies ? m_pd.nCopies : 1;
}

BOOL CPrintDialog::PrintCollate() const
{
    if (m_pd.Flags & PD_USEDEVMODECOPIESANDCOLLATE)
        if (LPDEVMODEW devMode = GetDevMode())
        {
            const bool collate = devMode->dmCollate != DMCOLLATE_FALSE;
            GlobalUnlock(m_pd.hDevMode);
            return collate ? TRUE : FALSE;
        }
    return (m_pd.Flags & PD_COLLATE) ? TRUE : FALSE;
}

void CPrintDialog::OnOK()
{
    const HWND dialog = m_hWnd;
    wchar_t text[16] = {};
    GetDlgItemTextW(dialog, kPrintCopies, text, 16);
    const long asked = std::wcstol(text, nullptr, 10);
    // Text without a leading number, zero, negative values and anything from 10000 up become 1,
    // which also keeps the value within a short. "12x" counts as 12.
    const short copies = static_cast<short>(asked > 0 && asked < 10000 ? asked : 1);
    const bool collate = IsDlgButtonChecked(dialog, kPrintCollate) == BST_CHECKED;
    DWORD& flags = m_pd.Flags;
    if (flags & PD_USEDEVMODECOPIESANDCOLLATE)
    {
        if (LPDEVMODEW devMode = GetDevMode())
        {
            devMode->dmFields |= DM_COPIES | DM_COLLATE;
            devMode->dmCopies = copies;
            devMode->dmCollate = collate ? DMCOLLATE_TRUE : DMCOLLATE_FALSE;
            GlobalUnlock(m_pd.hDevMode);
        }
        // The copies are in the DEVMODE now. With 3 in both places, a caller that multiplies them
        // would print 9.
        m_pd.nCopies = 1;
    }
    else
    {
        m_pd.nCopies = static_cast<WORD>(copies);
        flags = collate ? flags | PD_COLLATE : flags & ~PD_COLLATE;
    }
    // The caller's starting flags are cleared first, so an old choice cannot survive. Neither
    // range bit set means all pages.
    flags &= ~(PD_PAGENUMS | PD_SELECTION | PD_PRINTTOFILE);
    if (IsDlgButtonChecked(dialog, kPrintPages) == BST_CHECKED)
        flags |= PD_PAGENUMS;
    else if (IsDlgButtonChecked(dialog, kPrintSelection) == BST_CHECKED)
        flags |= PD_SELECTION;
    if (IsDlgButtonChecked(dialog, kPrintToFile) == BST_CHECKED)
        flags |= PD_PRINTTOFILE;
    if (flags & PD_RETURNDC)
    {
        LPDEVMODEW devMode = GetDevMode();
        // The DC is made after the copies and collation were written, so it is created with the
        // final settings.
        m_pd.hDC = CreateDCW(GetDriverName(), GetDeviceName(), GetPortName(), devMode);
        if (devMode)
            GlobalUnlock(m_pd.hDevMode);
    }
    EndDialog(IDOK);
}

BOOL CPrintDialog::OnCmdMsg(UINT id, int code)
{
    if (id == kPrintPrinterList && code == CBN_SELCHANGE)
    {
        // With nothing selected CB_GETCURSEL gives -1, which SelectPrinter treats as no printer.
        SelectPrinter(
            static_cast<int>(SendMessageW(::GetDlgItem(m_hWnd, kPrintPrinterList), CB_GETCURSEL, 0, 0)));
        return TRUE;
    }
    if (id == kPrintProperties && code == BN_CLICKED)
    {
        if (LPDEVMODEW devMode = GetDevMode())
        {
            // The properties dialog works on a copy, so the held settings change only when it
            // reports success.
            DEVMODEW changed = *devMode;
            if (snap::ShowPrinterProperties(m_hWnd, GetDeviceName().GetString(), changed))
                *devMode = changed;
            GlobalUnlock(m_pd.hDevMode);
        }
        return TRUE;
    }
    return CDialog::OnCmdMsg(id, code);
}

BOOL CPrintDialog::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (message == kAnswerMessage)
    {
        Answer();
        return TRUE;
    }
    return CDialog::OnWndMsg(message, wParam, lParam, result);
}

void CPrintDialog::Answer()
{
    if (g_answer)
    {
        g_answer(m_hWnd);
        return;
    }
    const char* path = std::getenv("SNAPCREST_PRINT_DIALOG_ANSWERS");
    if (!path)
        return;
    const HWND dialog = m_hWnd;
    for (const std::string& line : NextAnswers(path))
    {
        // Only the first blank separates, so a printer's name may contain blanks: "printer Office
        // Laser" gives the value "Office Laser". A line without a blank is all word, with an empty
        // value.
        const size_t blank = line.find(' ');
        const std::string word = line.substr(0, blank);
        const std::wstring value =
            blank == std::string::npos ? L"" : snap::WideFromUtf8(line.substr(blank + 1));
        if (word == "printer")
        {
            // A name that is not in the list leaves the current printer selected.
            for (size_t i = 0; i < m_printers.size(); ++i)
                if (m_printers[i].name == value)
                    SelectPrinter(static_cast<int>(i));
        }
        else if (word == "copies")
            SetDlgItemTextW(dialog, kPrintCopies, value.c_str());
        else if (word == "collate")
            CheckDlgButton(dialog, kPrintCollate, value == L"1" ? BST_CHECKED : BST_UNCHECKED);
        else if (word == "orientation")
        {
            if (LPDEVMODEW devMode = GetDevMode())
            {
                // The bit in dmFields marks the orientation as valid. Any value other than
                // "landscape" means portrait.
                devMode->dmFields |= DM_ORIENTATION;
                devMode->dmOrientation = value == L"landscape" ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
                GlobalUnlock(m_pd.hDevMode);
            }
        }
        else if (word == "print" || word == "cancel")
        {
            // The dialog may stay (a question answered No): the rest is the next dialog's.
            SendMessageW(::GetDlgItem(dialog, word == "print" ? IDOK : IDCANCEL), BM_CLICK, 0, 0);
            return;
        }
    }
    // Lines that run out before "print" or "cancel", or a file that gives none, cancel the dialog
    // so that it does not wait for a user.
    SendMessageW(::GetDlgItem(dialog, IDCANCEL), BM_CLICK, 0, 0);
}
