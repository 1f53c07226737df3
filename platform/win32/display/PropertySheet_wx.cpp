/*
 * Runs a modal property sheet as a dialog made from an empty template, to which the notebook,
 * pages and buttons are added by hand. PropertySheetW checks the header, keeps a Sheet on its
 * stack and passes its address to SheetProc with WM_INITDIALOG, where Build fills the window. From
 * then on g_sheets leads from the window back to its Sheet, and clicks go to OnButton, which asks
 * the pages through Notify before it closes the sheet. WM_DESTROY takes the pages down and drops
 * the map entry.
 */
#include "platform/win32/display/DialogBox.h"
#include "platform/win32/display/PropertySheet.h"

#include "platform/win32/display/MessageBox.h"
#include "platform/win32/display/WxWindowHandle.h"
#include "platform/win32/display/detail/DialogControls.h"
#include "platform/win32/headless/DebugOutput.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>
#include <wx/app.h>
#include <wx/notebook.h>
#include <wx/panel.h>

namespace
{
struct Page
{
    PROPSHEETPAGEW record{};
    // Stays null when the template cannot be read or the dialog cannot be made; the page keeps its
    // tab and its place in the vector.
    HWND dialog = nullptr;
};

struct Sheet
{
    PROPSHEETHEADERW header{};
    std::vector<Page> pages;
    wxNotebook* notebook = nullptr;
    HWND window = nullptr;
};

// The pointers lead to Sheets on the stack of running PropertySheetW calls; an entry lives from
// WM_INITDIALOG to WM_DESTROY.
std::map<HWND, Sheet*> g_sheets;

// Dialog units of the sheet's font, as Windows lays its sheets out.
constexpr int kButtonWidth = 50;
constexpr int kButtonHeight = 14;
constexpr int kButtonGap = 4;
constexpr int kMargin = 4;
constexpr int kTabControlId = 0x3020;

void Trace(const std::wstring& text)
{
    OutputDebugStringW((L"PropertySheetW: " + text + L"\n").c_str());
}

// A header of an extended template without entries: a captioned modal frame in the
// default GUI font; the sheet's controls are made into it by hand.
std::vector<BYTE> SheetTemplate()
{
    std::vector<BYTE> bytes;
    // Low byte first, and put32 writes the low word first: put16(0x3021) gives the bytes 21 30.
    const auto put16 = [&bytes](WORD v)
    {
        bytes.push_back(static_cast<BYTE>(v));
        bytes.push_back(static_cast<BYTE>(v >> 8));
    };
    const auto put32 = [&put16](DWORD v)
    {
        put16(static_cast<WORD>(v));
        put16(static_cast<WORD>(v >> 16));
    };
    // Version 1 and the signature 0xFFFF mark the extended form of a dialog template; the help id
    // and the extended style follow.
    put16(1);
    put16(0xFFFF);
    put32(0);
    put32(0);
    // Without DS_SETFONT in the style no font fields follow the title, so the template ends there.
    put32(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME);
    put16(0);
    // Position and size stay zero, as Build sets the client size once the pages have been
    // measured.
    for (int i = 0; i < 4; ++i)
        put16(0);
    put16(0); // menu
    put16(0); // class
    put16(0); // title
    return bytes;
}

// Turns dialog units into pixels: x and y go in as the right and bottom of a rectangle at 0,0,
// which MapDialogRect scales by the sheet's font.
SIZE Units(HWND sheet, int x, int y)
{
    RECT r{0, 0, x, y};
    MapDialogRect(sheet, &r);
    return SIZE{r.right, r.bottom};
}

LRESULT Notify(const Sheet& sheet, const Page& page, UINT code)
{
    // Zero means no objection, so a page without a window never keeps the sheet open.
    if (!page.dialog || !IsWindow(page.dialog))
        return 0;
    PSHNOTIFY notice{{sheet.window, 0, code}, 0};
    // Cleared first, so that an answer left from an earlier notification is not taken for this
    // one's.
    SetWindowLongPtrW(page.dialog, DWLP_MSGRESULT, 0);
    return SendMessageW(page.dialog, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&notice));
}

// Relies on tabs and pages having the same indexes, which Build keeps up. Null when no tab is
// selected or the notebook is gone.
const Page* ShownPage(const Sheet& sheet)
{
    const int shown = sheet.notebook ? sheet.notebook->GetSelection() : wxNOT_FOUND;
    return shown >= 0 && static_cast<size_t>(shown) < sheet.pages.size()
               ? &sheet.pages[static_cast<size_t>(shown)]
               : nullptr;
}

void ReportButton(const Sheet& sheet, LPARAM button)
{
    if ((sheet.header.dwFlags & PSH_USECALLBACK) && sheet.header.pfnCallback)
        sheet.header.pfnCallback(sheet.window, PSCB_BUTTONPRESSED, button);
}

// PSN_KILLACTIVE to the shown page and PSN_APPLY to all: false when a page keeps the sheet.
bool ApplyPages(const Sheet& sheet)
{
    if (const Page* shown = ShownPage(sheet); shown && Notify(sheet, *shown, PSN_KILLACTIVE))
        return false;
    // Stops at the first refusal: if the second of three pages refuses, the first has already
    // handled PSN_APPLY and the third hears nothing.
    for (const Page& page : sheet.pages)
        if (Notify(sheet, page, PSN_APPLY))
            return false;
    return true;
}

// The result given here is what DialogBoxIndirectParamW, and so PropertySheetW, returns.
void Close(Sheet& sheet, INT_PTR result)
{
    EndDialog(sheet.window, result);
}

// The pages' windows first (their objects see their last messages while the sheet is
// whole), then the tabs through their notebook, which would otherwise be left pointing at
// tabs destroyed on their own; the notebook goes with the sheet's window.
void DestroyPages(Sheet& sheet)
{
    for (Page& page : sheet.pages)
        if (page.dialog && IsWindow(page.dialog))
            DestroyWindow(page.dialog);
    if (sheet.notebook)
        sheet.notebook->DeleteAllPages();
    // From here on ShownPage finds no page instead of asking a notebook that is about to go.
    sheet.notebook = nullptr;
}

void OnButton(Sheet& sheet, int id)
{
    switch (id)
    {
    case IDOK:
        if (!IsWindowVisible(GetDlgItem(sheet.window, IDOK)) || !ApplyPages(sheet))
            return;
        ReportButton(sheet, PSBTN_OK);
        Close(sheet, 1);
        return;
    case ID_APPLY_NOW:
        // A WM_COMMAND sent by code can arrive while the button is disabled, so its state is
        // checked here too.
        if (!IsWindowEnabled(GetDlgItem(sheet.window, ID_APPLY_NOW)) || !ApplyPages(sheet))
            return;
        ReportButton(sheet, PSBTN_APPLYNOW);
        // Comes after the pages and the callback, so Apply ends up disabled even if one of them
        // enabled it meanwhile.
        EnableWindow(GetDlgItem(sheet.window, ID_APPLY_NOW), FALSE);
        return;
    case IDHELP:
        if (const Page* shown = ShownPage(sheet))
            Notify(sheet, *shown, PSN_HELP);
        ReportButton(sheet, PSBTN_HELP);
        return;
    case IDCANCEL:
        if (const Page* shown = ShownPage(sheet); shown && Notify(sheet, *shown, PSN_QUERYCANCEL))
            return;
        // The answers are ignored: once the shown page has let the query pass, nothing stops the
        // cancel.
        for (const Page& page : sheet.pages)
            Notify(sheet, page, PSN_RESET);
        ReportButton(sheet, PSBTN_CANCEL);
        Close(sheet, 0);
        return;
    default:
        return;
    }
}

// The pages in their tabs, the notebook sized to the largest, the buttons under it.
void Build(Sheet& sheet)
{
    const HWND window = sheet.window;
    wxWindow* frame = snap::GetWxWindow(window);
    wxWindow* panel = snap::detail::DialogPanel(window);
    sheet.notebook = new wxNotebook(panel, wxID_ANY);
    sheet.notebook->SetId(kTabControlId);
    // Room for every record up front: each page's dialog is given the address of its record, which
    // a growing vector would move.
    sheet.pages.reserve(sheet.header.nPages);
    int width = 0;
    int height = 0;
    for (UINT i = 0; sheet.header.ppsp && i < sheet.header.nPages; ++i)
    {
        sheet.pages.emplace_back();
        Page& page = sheet.pages.back();
        page.record = sheet.header.ppsp[i];
        // The callback gets the sheet's copy, so what it changes there is what the steps below
        // read.
        if ((page.record.dwFlags & PSP_USECALLBACK) && page.record.pfnCallback &&
            !page.record.pfnCallback(nullptr, PSPCB_CREATE, &page.record))
        {
            // Dropped before a tab is added, which keeps the indexes of pages and tabs equal.
            sheet.pages.pop_back();
            continue;
        }
        std::wstring title;
        snap::DialogTemplateDescription description;
        // The record carries no length for its template, so the parser is given an upper limit
        // instead.
        const bool readable = page.record.pResource &&
                              snap::ParseDialogTemplate(static_cast<const BYTE*>(page.record.pResource),
                                                        kMaxDialogTemplateSize, description);
        if ((page.record.dwFlags & PSP_USETITLE) && page.record.pszTitle)
            title = page.record.pszTitle;
        else if (readable)
            title = description.title;
        auto* tab = new wxPanel(sheet.notebook);
        sheet.notebook->AddPage(tab, wxString(title));
        if (!readable)
        {
            Trace(L"a page's template cannot be read; its tab stays empty");
            continue;
        }
        // Inside its tab, whose handle is a child of the sheet's.
        page.dialog =
            snap::detail::CreateChildDialog(page.record.pResource, snap::detail::AdoptWxWindow(tab, window),
                                            page.record.pfnDlgProc, reinterpret_cast<LPARAM>(&page.record));
        if (!page.dialog)
        {
            Trace(L"a page cannot be made; its tab stays empty");
            continue;
        }
        // Only pages that were made count towards the size; with none, width and height stay 0 and
        // the button row sets the notebook's width.
        RECT client{};
        GetClientRect(page.dialog, &client);
        width = std::max<int>(width, client.right);
        height = std::max<int>(height, client.bottom);
        ShowWindow(page.dialog, SW_SHOW);
    }

    const SIZE button = Units(window, kButtonWidth, kButtonHeight);
    const SIZE gap = Units(window, kButtonGap, kButtonGap);
    const SIZE margin = Units(window, kMargin, kMargin);
    struct Button
    {
        int id;
        const wchar_t* text;
        DWORD style;
        bool shown;
    };
    const DWORD flags = sheet.header.dwFlags;
    const Button buttons[] = {
        {IDOK, L"OK", BS_DEFPUSHBUTTON, true},
        {IDCANCEL, L"Cancel", BS_PUSHBUTTON, true},
        {ID_APPLY_NOW, L"&Apply", BS_PUSHBUTTON | WS_DISABLED, (flags & PSH_NOAPPLYNOW) == 0},
        {IDHELP, L"Help", BS_PUSHBUTTON, (flags & PSH_HASHELP) != 0},
    };
    const int shownCount = static_cast<int>(
        std::count_if(std::begin(buttons), std::end(buttons), [](const Button& b) { return b.shown; }));
    // Four shown buttons take four widths and three gaps, 4 * 50 + 3 * 4 = 212 dialog units before
    // rounding to pixels.
    const int row = shownCount * button.cx + (shownCount - 1) * gap.cx;
    wxSize book = sheet.notebook->CalcSizeFromPage(wxSize(width, height));
    // At least as wide as the row, so the shown buttons do not run out past the left margin.
    book.x = std::max(book.x, row);
    sheet.notebook->SetSize(margin.cx, margin.cy, book.x, book.y);
    const int right = margin.cx + book.x;
    const int top = margin.cy + book.y + gap.cy + gap.cy / 2;
    int slot = 0;
    int shownSlot = 0;
    for (const Button& b : buttons)
    {
        // Shown buttons are packed to the right; a hidden one keeps the place it has when
        // all four show.
        const int place = b.shown ? (4 - shownCount) + shownSlot++ : slot;
        ++slot;
        // Places run from 0 to 3, and place 3 ends at the right edge. With only OK and Cancel
        // shown they get places 2 and 3, while the hidden Apply and Help keep 2 and 3 as well,
        // lying under or over them unseen.
        const int x = right - (4 - place) * button.cx - (3 - place) * gap.cx;
        CreateWindowExW(0, L"Button", b.text, WS_CHILD | WS_TABSTOP | b.style | (b.shown ? WS_VISIBLE : 0), x,
                        top, button.cx, button.cy, window,
                        reinterpret_cast<HMENU>(static_cast<UINT_PTR>(b.id)), nullptr, nullptr);
    }
    frame->SetClientSize(right + margin.cx, top + button.cy + margin.cy);
    panel->SetSize(0, 0, right + margin.cx, top + button.cy + margin.cy);

    std::wstring caption = sheet.header.pszCaption ? sheet.header.pszCaption : L"";
    if ((flags & PSH_PROPTITLE) && !caption.empty())
        caption += L" Properties";
    SetWindowTextW(window, caption.c_str());
    if ((flags & PSH_USEHICON) && sheet.header.hIcon)
    {
        SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(sheet.header.hIcon));
        SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(sheet.header.hIcon));
    }
    // Counts the tabs that were made, not the caller's records; a number past the end leaves the
    // notebook's own selection. ChangeSelection, unlike SetSelection, sends no page change events.
    if (sheet.header.nStartPage < sheet.notebook->GetPageCount())
        sheet.notebook->ChangeSelection(sheet.header.nStartPage);
    // On the owner, as Windows places a sheet; else in the middle of the work area.
    snap::CentreOnOwner(window, GetParent(window));
    // Last, so that nothing in Build overwrites what the callback changes in the sheet.
    if ((flags & PSH_USECALLBACK) && sheet.header.pfnCallback)
        sheet.header.pfnCallback(window, PSCB_INITIALIZED, 0);
}

INT_PTR SheetProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG)
    {
        auto* sheet = reinterpret_cast<Sheet*>(lParam);
        sheet->window = window;
        // Entered before Build, so that messages reaching the sheet while its pages and buttons
        // are made already find it.
        g_sheets[window] = sheet;
        Build(*sheet);
        return TRUE;
    }
    const auto it = g_sheets.find(window);
    // Messages that come before WM_INITDIALOG or after WM_DESTROY have no Sheet and get the
    // default handling.
    if (it == g_sheets.end())
        return FALSE;
    // BN_CLICKED is 0, so the commands that Return and Esc produce, IDOK and IDCANCEL with a zero
    // high word, pass here as well.
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED)
    {
        OnButton(*it->second, LOWORD(wParam));
        return TRUE;
    }
    if (message == WM_DESTROY)
    {
        // Before the erase, so that what the pages send to the sheet while they are destroyed
        // still finds it.
        DestroyPages(*it->second);
        g_sheets.erase(it);
    }
    return FALSE;
}
} // namespace

INT_PTR PropertySheetW(const PROPSHEETHEADERW* header)
{
    if (!header || header->dwSize < sizeof(PROPSHEETHEADERW))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    if ((header->dwFlags & PSH_MODELESS) || !(header->dwFlags & PSH_PROPSHEETPAGE))
    {
        SetLastError(ERROR_NOT_SUPPORTED);
        return -1;
    }
    // All records are checked before any window exists, so a refusal leaves nothing to undo. Size
    // is judged first: a record both too small and without PSP_DLGINDIRECT gives
    // ERROR_INVALID_PARAMETER.
    for (UINT i = 0; header->ppsp && i < header->nPages; ++i)
        if (header->ppsp[i].dwSize < sizeof(PROPSHEETPAGEW) || !(header->ppsp[i].dwFlags & PSP_DLGINDIRECT))
        {
            SetLastError(header->ppsp[i].dwSize < sizeof(PROPSHEETPAGEW) ? ERROR_INVALID_PARAMETER
                                                                         : ERROR_NOT_SUPPORTED);
            return -1;
        }
    if (!wxTheApp)
    {
        SetLastError(ERROR_NOT_READY);
        return -1;
    }
    // May live on the stack because the dialog call returns only when the sheet has ended. The
    // header copy is shallow: the caption, the records and their templates stay the caller's and
    // must last until then.
    Sheet sheet;
    sheet.header = *header;
    const std::vector<BYTE> bytes = SheetTemplate();
    return DialogBoxIndirectParamW(nullptr, bytes.data(), header->hwndParent, &SheetProc,
                                   reinterpret_cast<LPARAM>(&sheet));
}
