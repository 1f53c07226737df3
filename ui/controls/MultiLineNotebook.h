// CMultiLineNotebook: a wxNotebook whose size from a page counts every row of tabs, and
// whose page titles are text items translated when they are inserted (unchanged without a
// language manager). Made by class name: an XRC layout names it as the subclass of a
// wxNotebook object. GTK puts all tabs in one row, so the row count is 1 there; the
// arithmetic is NotebookSizeFromPage. A window made as its child must become one of its
// pages: until it is inserted it is not in GTK's widget tree (see AddChildGTK). GUI thread
// only.
#pragma once

#include <wx/notebook.h>

namespace snap
{
// The page size grown by the tabs: tabs at the side add rows x tab width + 7 to the width
// and 7 to the height; tabs at the top or bottom add 7 to the width and rows x tab height
// + 7 to the height. A notebook without pages passes an empty tab size.
wxSize NotebookSizeFromPage(const wxSize& page, const wxSize& tab, int rows, bool sideTabs);
} // namespace snap

class CMultiLineNotebook : public wxNotebook
{
public:
    CMultiLineNotebook() = default;

    wxSize CalcSizeFromPage(const wxSize& page) const override;
    bool InsertPage(size_t index, wxWindow* page, const wxString& title, bool select = false,
                    int imageId = NO_IMAGE) override;

protected:
#ifdef __WXGTK__
    // wxNotebook puts each new page into its own GTK widget at once, takes it out again and
    // puts it into the page list when the page is inserted: every control made in the page
    // meanwhile hears GTK's hierarchy and screen changes twice (a text entry lays its text out
    // again each time), which made a page of many combos slow to make. Here a page joins the
    // widget tree once, when it is inserted; until then its controls measure themselves
    // outside it (GTK measures them alike, from the theme, with the same sizes).
    void AddChildGTK(wxWindowGTK* child) override;
#endif

    wxDECLARE_DYNAMIC_CLASS(CMultiLineNotebook);
};
