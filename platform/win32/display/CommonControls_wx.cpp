// The list view, tab strip and progress bar of dialogs over wx's list control, notebook and
// gauge: their messages and notifications (CommonControls.h).
#include "platform/win32/display/CommonControls.h"

#include "platform/win32/display/detail/DialogControls.h"

#include <algorithm>
#include <map>
#include <vector>
#include <wx/gauge.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/panel.h>

namespace
{
// Translates Win32 list view, tab and progress bar messages into calls on wx controls, and wx
// events back into WM_NOTIFY messages for the parent. BindCommonControl comes first: it files a
// state record under the window handle in one of three maps and binds the event handlers.
// AnswerCommonControlMessage then picks the translator by the map that holds the handle and by the
// control's wx class. The records keep what the wx controls do not hold in Win32's terms, such as
// the row states last told or a progress range that need not start at 0. Busy and quiet flags
// separate changes made by messages from those made by the user. The record goes when the control
// is destroyed, and later messages for that handle are left unanswered.
struct ListState
{
    // Receives the WM_NOTIFY messages; id travels with them so that the parent can tell its
    // controls apart.
    HWND parent = nullptr;
    int id = 0;
    // Each row's LVIS_SELECTED | LVIS_FOCUSED as last told to the parent.
    std::vector<UINT> told;
};

struct TabState
{
    HWND parent = nullptr;
    int id = 0;
    // The lParam of each tab, in page order. Insertions and deletions of pages must be repeated
    // here at the same index, or tabs answer with a neighbour's value.
    std::vector<LPARAM> values;
    // Set while the layer itself changes the pages: wx's page events are not the user's.
    bool quiet = false;
};

struct ProgressState
{
    // The range and position are in the program's units. Once a message that changes them is done,
    // low <= position <= high holds; ShowProgress relies on it.
    int low = 0;
    int high = 100;
    int position = 0;
    // Added by PBM_STEPIT; a negative step moves the bar backwards.
    int step = 10;
};

// An entry marks the handle as a bound list view. Message code may use operator[] on it because
// AnswerCommonControlMessage has already found the entry.
std::map<HWND, ListState> g_lists;
// Set while a list message changes rows: wx's events of the change are not the user's, and
// the message tells the parent once it is done.
bool g_listBusy = false;
std::map<HWND, TabState> g_tabs;
std::map<HWND, ProgressState> g_progress;

std::wstring TextOf(LPCWSTR text)
{
    return text ? std::wstring(text) : std::wstring();
}

// Copies text into a caller's buffer of size characters, cut to fit; the characters copied.
int CopyOut(const std::wstring& text, LPWSTR buffer, int size)
{
    // Room for the terminator is taken from size, so "Report" with size 4 becomes "Rep" and 3 is
    // returned. Size 1 writes just the terminator and returns 0.
    if (!buffer || size <= 0)
        return 0;
    const size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
    text.copy(buffer, n);
    // wstring::copy adds no terminator, so it is written here; n is at most size - 1, which keeps
    // the index inside the buffer.
    buffer[n] = L'\0';
    return static_cast<int>(n);
}

// Fills the header and sends it synchronously, so a header on the caller's stack lives long
// enough. The header may be the first member of a larger structure, as in NMLISTVIEW, which the
// parent reaches through the same address. The parent's answer is returned. Its handler may send
// messages back or destroy the control, so callers must look their state up again afterwards.
LRESULT Notify(HWND parent, HWND from, int id, NMHDR& header, UINT code)
{
    header.hwndFrom = from;
    header.idFrom = static_cast<UINT_PTR>(id);
    header.code = code;
    return SendMessageW(parent, WM_NOTIFY, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(&header));
}

// ---- list view

UINT RowState(const wxListCtrl& list, long row)
{
    // Rebuilds the Win32 bits from wx's: a row both selected and focused gives 2 | 1 = 3, a row
    // with neither gives 0.
    UINT state = 0;
    if (list.GetItemState(row, wxLIST_STATE_SELECTED) & wxLIST_STATE_SELECTED)
        state |= LVIS_SELECTED;
    if (list.GetItemState(row, wxLIST_STATE_FOCUSED) & wxLIST_STATE_FOCUSED)
        state |= LVIS_FOCUSED;
    return state;
}

// Tells the parent of every row whose selected or focused state changed since it was last
// told: the rows that lost a state first, then the rows that gained one.
void TellStateChanges(HWND window, wxListCtrl& list)
{
    auto it = g_lists.find(window);
    if (it == g_lists.end())
        return;
    const long count = list.GetItemCount();
    // Rows not yet recorded start at 0, so a state they already have counts as gained.
    it->second.told.resize(static_cast<size_t>(count), 0);
    // The changes are gathered before the first notification, because the parent's handler may
    // alter the rows while it runs.
    std::vector<std::pair<long, UINT>> losing, gaining;
    for (long row = 0; row < count; ++row)
    {
        // Comparing with the record rather than trusting the event makes repeated events harmless:
        // once a change is told, the next comparison finds nothing. If the selection and focus
        // move from row 2 to row 5, row 2 goes from 3 to 0 and is listed as losing, row 5 from 0
        // to 3 as gaining. A row that loses one state and gains the other counts as losing.
        const UINT now = RowState(list, row);
        const UINT before = it->second.told[static_cast<size_t>(row)];
        if (now == before)
            continue;
        ((before & ~now) ? losing : gaining).emplace_back(row, now);
    }
    losing.insert(losing.end(), gaining.begin(), gaining.end());
    for (const auto& [row, now] : losing)
    {
        // Looked up anew for each row, since the previous notification may have erased the entry.
        // This check must stay ahead of any use of list, which is gone when the entry is.
        const auto state = g_lists.find(window);
        if (state == g_lists.end() || row >= static_cast<long>(state->second.told.size()))
            return; // the parent destroyed the list or took rows away meanwhile
        NMLISTVIEW change{};
        change.iItem = static_cast<int>(row);
        change.uNewState = now;
        change.uOldState = state->second.told[static_cast<size_t>(row)];
        change.uChanged = LVIF_STATE;
        change.lParam = static_cast<LPARAM>(list.GetItemData(row));
        // Recorded before the parent is told, so that a message its handler sends back does not
        // report this same change again.
        state->second.told[static_cast<size_t>(row)] = now;
        Notify(state->second.parent, window, state->second.id, change.hdr, LVN_ITEMCHANGED);
    }
}

// mask says which states to touch and state gives their new values. With mask LVIS_SELECTED and
// state 0 the row is deselected and its focus stays as it was.
void ApplyState(wxListCtrl& list, long row, UINT state, UINT mask)
{
    for (const auto& [ours, theirs] :
         {std::pair{LVIS_SELECTED, wxLIST_STATE_SELECTED}, std::pair{LVIS_FOCUSED, wxLIST_STATE_FOCUSED}})
        if (mask & ours)
            list.SetItemState(row, (state & ours) ? theirs : 0, theirs);
}

bool ValidRow(const wxListCtrl& list, long row)
{
    return row >= 0 && row < list.GetItemCount();
}

// A cell of the list: row and sub-item (a column; 0 in views without columns).
bool ValidCell(const wxListCtrl& list, long row, int subItem)
{
    // A list without columns reports a count of 0, so the limit is raised to 1 to keep sub-item 0
    // valid.
    return ValidRow(list, row) && subItem >= 0 && subItem < std::max(1, list.GetColumnCount());
}

// Returns true when the message is answered, with the answer in result; invalid rows and null
// items are answered too, with -1, 0 or FALSE. False means the message is not one handled here and
// leaves result alone.
bool ListMessage(HWND window, wxListCtrl& list, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    // Cast before the message is known; lParam may be flags or a width instead. Use item just in
    // the cases whose message carries an LVITEMW.
    auto* item = reinterpret_cast<LVITEMW*>(lParam);
    struct Busy
    {
        // Keeps the former value, because a notification sent from here can lead the parent to
        // send another list message. The inner guard then restores true, and the flag clears when
        // the outermost message ends.
        Busy() : was(g_listBusy) { g_listBusy = true; }
        ~Busy() { g_listBusy = was; }
        bool was;
    } busy;
    switch (message)
    {
    case LVM_GETITEMCOUNT:
        result = list.GetItemCount();
        return true;
    case LVM_INSERTCOLUMNW:
    {
        const auto* column = reinterpret_cast<const LVCOLUMNW*>(lParam);
        if (!column)
        {
            result = -1;
            return true;
        }
        // The low two bits hold the justification: left 0, right 1, centre 2. Masking them out
        // keeps other format flags from upsetting the comparison.
        const int fmt = (column->mask & LVCF_FMT) ? column->fmt & 3 : LVCFMT_LEFT;
        const wxListColumnFormat format = fmt == LVCFMT_RIGHT    ? wxLIST_FORMAT_RIGHT
                                          : fmt == LVCFMT_CENTER ? wxLIST_FORMAT_CENTRE
                                                                 : wxLIST_FORMAT_LEFT;
        // An index past the end appends: 99 in a list of 3 columns becomes 3.
        const int index = std::clamp(static_cast<int>(wParam), 0, list.GetColumnCount());
        result = list.InsertColumn(
            index, (column->mask & LVCF_TEXT) ? wxString(TextOf(column->pszText)) : wxString(), format,
            (column->mask & LVCF_WIDTH) ? column->cx : -1);
        return true;
    }
    case LVM_SETCOLUMNWIDTH:
        // The special widths agree in both libraries: -1 fits the contents and -2 the header, so
        // the value passes through as it is.
        result = list.SetColumnWidth(static_cast<int>(wParam), static_cast<int>(lParam)) ? TRUE : FALSE;
        return true;
    case LVM_GETCOLUMNWIDTH:
        result = static_cast<int>(wParam) < list.GetColumnCount()
                     ? list.GetColumnWidth(static_cast<int>(wParam))
                     : 0;
        return true;
    case LVM_INSERTITEMW:
    {
        // An insertion makes a whole row, so it must name sub-item 0; the other columns are filled
        // with LVM_SETITEMW.
        if (!item || item->iSubItem != 0)
        {
            result = -1;
            return true;
        }
        // An index past the end appends, so 1000 in a list of 10 rows becomes 10; a negative one
        // inserts at the top.
        const long row =
            std::clamp(static_cast<long>(item->iItem), 0L, static_cast<long>(list.GetItemCount()));
        const long made =
            list.InsertItem(row, (item->mask & LVIF_TEXT) ? wxString(TextOf(item->pszText)) : wxString());
        if (made < 0)
        {
            result = -1;
            return true;
        }
        auto& told = g_lists[window].told;
        // The row is already in the list, hence the - 1: told is first brought to its length
        // before the insertion, then gets a slot at the new row. With 3 rows and an insertion at 1
        // it is sized to 3 and grows to 4, and the old rows 1 and 2 keep their states at 2 and 3.
        told.resize(static_cast<size_t>(list.GetItemCount() - 1), 0);
        told.insert(told.begin() + made, 0);
        if (item->mask & LVIF_PARAM)
            list.SetItemPtrData(made, static_cast<wxUIntPtr>(item->lParam));
        if (item->mask & LVIF_STATE)
            ApplyState(list, made, item->state, item->stateMask);
        // The result is set first and the parent told last, since its handler may destroy the
        // list. Nothing after the call may touch list.
        result = made;
        TellStateChanges(window, list);
        return true;
    }
    case LVM_SETITEMW:
    {
        if (!item || !ValidCell(list, item->iItem, item->iSubItem))
        {
            result = FALSE;
            return true;
        }
        if (item->mask & LVIF_TEXT)
            list.SetItem(item->iItem, item->iSubItem, wxString(TextOf(item->pszText)));
        // The value belongs to the row, not to a cell, so it is set through sub-item 0 alone,
        // while LVM_GETITEMW gives it for any valid sub-item.
        if ((item->mask & LVIF_PARAM) && item->iSubItem == 0)
            list.SetItemPtrData(item->iItem, static_cast<wxUIntPtr>(item->lParam));
        if (item->mask & LVIF_STATE)
            ApplyState(list, item->iItem, item->state, item->stateMask);
        result = TRUE;
        TellStateChanges(window, list);
        return true;
    }
    case LVM_GETITEMW:
        if (!item || !ValidCell(list, item->iItem, item->iSubItem))
        {
            result = FALSE;
            return true;
        }
        if (item->mask & LVIF_TEXT)
            CopyOut(list.GetItemText(item->iItem, item->iSubItem).ToStdWstring(), item->pszText,
                    item->cchTextMax);
        if (item->mask & LVIF_PARAM)
            item->lParam = static_cast<LPARAM>(list.GetItemData(item->iItem));
        // Just the states asked for in stateMask are reported; the others read as 0.
        if (item->mask & LVIF_STATE)
            item->state = RowState(list, item->iItem) & item->stateMask;
        result = TRUE;
        return true;
    case LVM_GETITEMTEXTW:
        // Answers the number of characters copied, without the terminator. For an invalid cell
        // that is 0 and the buffer is not written.
        result = item && ValidCell(list, static_cast<long>(wParam), item->iSubItem)
                     ? CopyOut(list.GetItemText(static_cast<long>(wParam), item->iSubItem).ToStdWstring(),
                               item->pszText, item->cchTextMax)
                     : 0;
        return true;
    case LVM_DELETEITEM:
    {
        const long row = static_cast<long>(wParam);
        if (!ValidRow(list, row) || !list.DeleteItem(row))
        {
            result = FALSE;
            return true;
        }
        // Later rows move up by one, so their records must too: after row 1 is deleted, the state
        // of the former row 2 is at index 1. Without this the next comparison would report changes
        // that never happened.
        auto& told = g_lists[window].told;
        if (row < static_cast<long>(told.size()))
            told.erase(told.begin() + row);
        result = TRUE;
        return true;
    }
    case LVM_DELETEALLITEMS:
        list.DeleteAllItems();
        g_lists[window].told.clear();
        result = TRUE;
        return true;
    case LVM_GETNEXTITEM:
    {
        const UINT flags = static_cast<UINT>(lParam);
        // DONTCARE is 0, so without flags any following row matches, and with both flags a row
        // must be selected and focused.
        int state = wxLIST_STATE_DONTCARE;
        if (flags & LVNI_SELECTED)
            state |= wxLIST_STATE_SELECTED;
        if (flags & LVNI_FOCUSED)
            state |= wxLIST_STATE_FOCUSED;
        // The search starts after the given row, and the cast through int brings back the -1 that
        // means "from the top". With rows 1 and 4 selected, starting at -1 gives 1, at 1 gives 4,
        // and at 4 gives -1, which ends a caller's loop.
        result = list.GetNextItem(static_cast<long>(static_cast<int>(wParam)), wxLIST_NEXT_ALL, state);
        return true;
    }
    case LVM_SETITEMSTATE:
    {
        const long row = static_cast<long>(static_cast<int>(wParam));
        if (!item || (row != -1 && !ValidRow(list, row)))
        {
            result = FALSE;
            return true;
        }
        // Row -1 stands for the whole list. The parent is told once all rows are set, not between
        // them.
        for (long r = row == -1 ? 0 : row; r < (row == -1 ? list.GetItemCount() : row + 1); ++r)
            ApplyState(list, r, item->state, item->stateMask);
        result = TRUE;
        TellStateChanges(window, list);
        return true;
    }
    case LVM_GETITEMSTATE:
        result = ValidRow(list, static_cast<long>(wParam))
                     ? RowState(list, static_cast<long>(wParam)) & static_cast<UINT>(lParam)
                     : 0;
        return true;
    default:
        return false;
    }
}

// ---- tab strip

bool TabMessage(HWND window, wxNotebook& tabs, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    TabState& state = g_tabs[window];
    auto* item = reinterpret_cast<TCITEMW*>(lParam);
    // Counted before the message acts, so after an insertion or deletion it is the old number of
    // pages.
    const int count = static_cast<int>(tabs.GetPageCount());
    const int index = static_cast<int>(wParam);
    struct Quiet
    {
        // Silences the page handlers of BindCommonControl until the case ends. Taken after the
        // arguments are checked, just around the call that changes pages.
        explicit Quiet(TabState& s) : state(s) { state.quiet = true; }
        ~Quiet() { state.quiet = false; }
        TabState& state;
    };
    switch (message)
    {
    case TCM_GETITEMCOUNT:
        result = count;
        return true;
    case TCM_INSERTITEMW:
    {
        if (!item)
        {
            result = -1;
            return true;
        }
        const int at = std::clamp(index, 0, count);
        Quiet quiet(state);
        // Each tab needs a page in wx, so it gets an empty panel, a child of the notebook. The
        // last argument asks wx not to select the new page.
        if (!tabs.InsertPage(static_cast<size_t>(at), new wxPanel(&tabs),
                             (item->mask & TCIF_TEXT) ? wxString(TextOf(item->pszText)) : wxString(), false))
        {
            result = -1;
            return true;
        }
        // count is from before the insertion, so values is first matched to the old pages and then
        // gets its slot: [a, b] with a tab inserted at 1 becomes [a, new, b].
        state.values.resize(static_cast<size_t>(count), 0);
        state.values.insert(state.values.begin() + at, (item->mask & TCIF_PARAM) ? item->lParam : 0);
        result = at;
        return true;
    }
    case TCM_SETITEMW:
    case TCM_GETITEMW:
        if (!item || index < 0 || index >= count)
        {
            result = FALSE;
            return true;
        }
        // Makes every valid index usable below, whatever the length of values was.
        state.values.resize(static_cast<size_t>(count), 0);
        if (message == TCM_SETITEMW)
        {
            if (item->mask & TCIF_TEXT)
                tabs.SetPageText(static_cast<size_t>(index), wxString(TextOf(item->pszText)));
            if (item->mask & TCIF_PARAM)
                state.values[static_cast<size_t>(index)] = item->lParam;
        }
        else
        {
            if (item->mask & TCIF_TEXT)
                CopyOut(tabs.GetPageText(static_cast<size_t>(index)).ToStdWstring(), item->pszText,
                        item->cchTextMax);
            if (item->mask & TCIF_PARAM)
                item->lParam = state.values[static_cast<size_t>(index)];
        }
        result = TRUE;
        return true;
    case TCM_DELETEITEM:
    {
        if (index < 0 || index >= count)
        {
            result = FALSE;
            return true;
        }
        Quiet quiet(state);
        result = tabs.DeletePage(static_cast<size_t>(index)) ? TRUE : FALSE;
        // The value goes only when the page went, so the two stay in step if wx refuses the
        // deletion.
        if (result && index < static_cast<int>(state.values.size()))
            state.values.erase(state.values.begin() + index);
        return true;
    }
    case TCM_DELETEALLITEMS:
    {
        Quiet quiet(state);
        result = tabs.DeleteAllPages() ? TRUE : FALSE;
        state.values.clear();
        return true;
    }
    case TCM_GETCURSEL:
        result = tabs.GetSelection() == wxNOT_FOUND ? -1 : tabs.GetSelection();
        return true;
    case TCM_SETCURSEL:
    {
        if (index < 0 || index >= count)
        {
            result = -1;
            return true;
        }
        Quiet quiet(state);
        // ChangeSelection, unlike SetSelection, sends no page events, so the parent gets neither
        // TCN_SELCHANGING nor TCN_SELCHANGE for its own message. The answer is the tab selected
        // before, or -1.
        const int previous = tabs.ChangeSelection(static_cast<size_t>(index));
        result = previous == wxNOT_FOUND ? -1 : previous;
        return true;
    }
    default:
        return false;
    }
}

// ---- progress bar

void ShowProgress(wxGauge& gauge, const ProgressState& state)
{
    // A wxGauge starts at 0, so the range is shifted: low 20, high 70 and position 45 show as 25
    // of 50. When low equals high the range is kept at 1, not 0.
    gauge.SetRange(std::max(1, state.high - state.low));
    gauge.SetValue(state.position - state.low);
}

bool ProgressMessage(HWND window, wxGauge& gauge, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    ProgressState& state = g_progress[window];
    // Messages answer with the value from before the change, so the old state is copied first.
    // Cases that break go on to the corrections and the redraw at the end; those that return
    // change nothing visible.
    const ProgressState before = state;
    auto packedRange = [&before]
    { return static_cast<LRESULT>(MAKELONG(static_cast<WORD>(before.low), static_cast<WORD>(before.high))); };
    switch (message)
    {
    case PBM_SETRANGE:
        state.low = LOWORD(static_cast<DWORD_PTR>(lParam));
        state.high = HIWORD(static_cast<DWORD_PTR>(lParam));
        result = packedRange();
        break;
    case PBM_SETRANGE32:
        state.low = static_cast<int>(wParam);
        state.high = static_cast<int>(lParam);
        result = packedRange();
        break;
    case PBM_GETRANGE:
        if (auto* range = reinterpret_cast<PBRANGE*>(lParam))
            *range = PBRANGE{state.low, state.high};
        // A nonzero wParam asks for the low end, zero for the high end; the structure is optional
        // and gets both.
        result = wParam ? state.low : state.high;
        return true;
    case PBM_GETPOS:
        result = state.position;
        return true;
    case PBM_SETPOS:
        state.position = static_cast<int>(wParam);
        result = before.position;
        break;
    case PBM_DELTAPOS:
        // The cast to int lets a negative amount through, so -5 moves the bar back by 5. A sum
        // outside the range stops at its end, where PBM_STEPIT wraps.
        state.position += static_cast<int>(wParam);
        result = before.position;
        break;
    case PBM_SETSTEP:
        state.step = static_cast<int>(wParam);
        result = before.step;
        return true;
    case PBM_STEPIT:
        // In a range of 0 to 100, position 95 with step 10 makes 105 and becomes 0, not 5: the
        // excess is dropped.
        state.position += state.step;
        // Past either end the bar starts over from the other.
        if (state.position > state.high)
            state.position = state.low;
        else if (state.position < state.low)
            state.position = state.high;
        result = before.position;
        break;
    default:
        return false;
    }
    // Must come before the clamp, which needs low <= high. A range given as 100 to 0 is kept as 0
    // to 100.
    if (state.high < state.low)
        std::swap(state.low, state.high);
    // Also pulls the position into a range that has just shrunk: 80 becomes 50 when the range
    // changes to 0 to 50.
    state.position = std::clamp(state.position, state.low, state.high);
    ShowProgress(gauge, state);
    return true;
}
} // namespace

namespace snap::detail
{
// Call once the wx control exists and before messages are to be answered for its handle. A control
// of another class gets no record and no handlers.
void BindCommonControl(HWND window, HWND parent, int id, wxWindow* wx)
{
    if (auto* list = dynamic_cast<wxListCtrl*>(wx))
    {
        // Assigns a fresh record, so nothing remains of an earlier control that had the same
        // handle.
        g_lists[window] = ListState{parent, id, {}};
        // Shared by the three events, of which one click can raise several; the comparison in
        // TellStateChanges tells each change once. The list pointer is valid here because the
        // handler is bound to that list itself.
        auto tell = [window, list](wxListEvent& event)
        {
            if (!g_listBusy)
                TellStateChanges(window, *list);
            event.Skip();
        };
        list->Bind(wxEVT_LIST_ITEM_SELECTED, tell);
        list->Bind(wxEVT_LIST_ITEM_DESELECTED, tell);
        list->Bind(wxEVT_LIST_ITEM_FOCUSED, tell);
    }
    else if (auto* tabs = dynamic_cast<wxNotebook*>(wx))
    {
        g_tabs[window] = TabState{parent, id, {}, false};
        tabs->Bind(wxEVT_NOTEBOOK_PAGE_CHANGING,
                   [window](wxBookCtrlEvent& event)
                   {
                       const auto it = g_tabs.find(window);
                       // Skip lets wx go on with its own handling of the event; only the
                       // notification is left out.
                       if (it == g_tabs.end() || it->second.quiet)
                           return event.Skip();
                       NMHDR header{};
                       // Any nonzero answer from the parent refuses the change, and the veto keeps
                       // the old page.
                       if (Notify(it->second.parent, window, it->second.id, header, TCN_SELCHANGING) != 0)
                           event.Veto();
                       else
                           event.Skip();
                   });
        tabs->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED,
                   [window](wxBookCtrlEvent& event)
                   {
                       // Skipped before the parent is told, so that no path leaves the event
                       // unskipped and nothing is touched after the parent's handler has run.
                       event.Skip();
                       const auto it = g_tabs.find(window);
                       if (it == g_tabs.end() || it->second.quiet)
                           return;
                       NMHDR header{};
                       Notify(it->second.parent, window, it->second.id, header, TCN_SELCHANGE);
                   });
    }
    else if (auto* gauge = dynamic_cast<wxGauge*>(wx))
    {
        g_progress[window] = ProgressState{};
        ShowProgress(*gauge, g_progress[window]);
    }
    else
        return;
    wx->Bind(wxEVT_DESTROY,
             [window, wx](wxWindowDestroyEvent& event)
             {
                 // Destroy events travel up from child windows. Without this test, deleting one
                 // tab's panel would erase the record of the whole notebook.
                 if (event.GetWindow() == wx)
                 {
                     // The handle is in one of the maps; erasing it from the others does nothing.
                     g_lists.erase(window);
                     g_tabs.erase(window);
                     g_progress.erase(window);
                 }
                 event.Skip();
             });
}

// False, with result untouched, means that the handle is not bound, the wx class does not match
// its record or the message is not handled, and the caller has to deal with it.
bool AnswerCommonControlMessage(HWND window, wxWindow* wx, UINT message, WPARAM wParam, LPARAM lParam,
                                LRESULT& result)
{
    if (g_lists.count(window))
        if (auto* list = dynamic_cast<wxListCtrl*>(wx))
            return ListMessage(window, *list, message, wParam, lParam, result);
    if (g_tabs.count(window))
        if (auto* tabs = dynamic_cast<wxNotebook*>(wx))
            return TabMessage(window, *tabs, message, wParam, lParam, result);
    if (g_progress.count(window))
        if (auto* gauge = dynamic_cast<wxGauge*>(wx))
            return ProgressMessage(window, *gauge, message, wParam, lParam, result);
    return false;
}
} // namespace snap::detail
