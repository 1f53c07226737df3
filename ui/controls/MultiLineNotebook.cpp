/*
 * Adds the tab rows to a notebook's size and translates page titles on insertion. The AddPage of
 * wxNotebook goes through InsertPage, so pages added at the end are translated too.
 */
#include "ui/controls/MultiLineNotebook.h"

#include "ui/controls/OptionBinding.h"

#include "platform/win32/display/NotebookTab.h"

wxIMPLEMENT_DYNAMIC_CLASS(CMultiLineNotebook, wxNotebook);

namespace snap
{
// For a 400 x 300 page, 80 x 20 tabs and 2 rows, tabs on top give 407 x 347 and tabs at the side
// 567 x 307.
wxSize NotebookSizeFromPage(const wxSize& page, const wxSize& tab, int rows, bool sideTabs)
{
    constexpr int kTabMargin = 7;
    if (sideTabs)
        return wxSize(page.x + rows * tab.x + kTabMargin, page.y + kTabMargin);
    return wxSize(page.x + kTabMargin, page.y + rows * tab.y + kTabMargin);
}
} // namespace snap

wxSize CMultiLineNotebook::CalcSizeFromPage(const wxSize& page) const
{
    // Without pages, or when the query fails, the tab counts as 0 x 0 and the page grows by the
    // margin alone.
    wxSize tab;
    if (GetPageCount() > 0 && !snap::GetNotebookTabSize(*this, 0, tab.x, tab.y))
        tab = wxSize();
    return snap::NotebookSizeFromPage(page, tab, GetRowCount(), HasFlag(wxNB_LEFT) || HasFlag(wxNB_RIGHT));
}

bool CMultiLineNotebook::InsertPage(size_t index, wxWindow* page, const wxString& title, bool select,
                                    int imageId)
{
    const wxString shown = wxString(snap::TranslateWith(snap::BoundLanguage(), title.ToStdWstring()));
    return wxNotebook::InsertPage(index, page, shown, select, imageId);
}

#ifdef __WXGTK__
void CMultiLineNotebook::AddChildGTK(wxWindowGTK*)
{
    // InsertPage gives the page to GTK's notebook, which makes it its child.
}
#endif
