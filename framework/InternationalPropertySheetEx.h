// CInternationalPropertySheetEx: a modal property sheet (platform/win32/display/PropertySheet.h)
// whose pages are dialogs built from commonui.xml (CInternationalDialog), with translated
// tab titles and caption. Not a window itself: the sheet's window exists while Run runs.
//
// Use: construct, AddPage the pages (built from their descriptions there), Run once,
// destroy. The pages stay the caller's: the sheet never deletes them, and their objects
// must outlive Run. Run gives TRUE only when the sheet was closed with OK.
//
// While a sheet is made and runs, three values are the process's: the current sheet (the
// one constructed last), the current page (the dialog whose page is being made) and the last
// button the sheet reported; so only one sheet may be built or run at a time, on the GUI
// thread. A page's window is its dialog object's from WM_INITDIALOG on (subclassed, so its
// message map and controls work and its OnInitDialog runs); cancelling asks CanClose.
#pragma once

#include "framework/InternationalDialog.h"
#include "framework/Translator.h"

#include "platform/mfc/Object.h"
#include "platform/win32/display/PropertySheet.h"
#include "platform/win32/headless/CString.h"

#include <list>
#include <vector>

class CInternationalPropertySheetEx : public CObject
{
public:
    // caption: a text item (translated; untranslated without a translator), or null/empty
    // for none. showApply 0 leaves the Apply button out. translate: what the caption and the
    // tab titles go through.
    CInternationalPropertySheetEx(LPCWSTR caption, CWnd* parent, UINT startPage, BOOL showApply,
                                  const snap::Translator& translate = {});
    ~CInternationalPropertySheetEx() override;

    // Builds the page from commonui.xml and adds it; title is a text item (none: the page's
    // own caption); startPage 1 makes it the page shown first.
    void AddPage(CInternationalDialog* page, LPCWSTR title, int startPage);
    BOOL Run();

    // Asked when the user cancels; FALSE keeps the sheet open.
    virtual BOOL CanClose() { return TRUE; }
    // Once the sheet's window and pages are made, before it shows.
    virtual BOOL OnInitSheet(HWND sheet);

    HWND GetSheetWindow() const { return m_sheetWindow; }
    const PROPSHEETHEADERW& GetHeader() const { return m_header; }
    const std::vector<PROPSHEETPAGEW>& GetPages() const { return m_pages; }

    static int PropSheetProc(HWND sheet, UINT message, LPARAM lParam);
    static UINT PropPageCallback(HWND window, UINT message, PROPSHEETPAGEW* page);
    static INT_PTR PageDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

protected:
    snap::Translator m_translate;
    PROPSHEETHEADERW m_header{};
    std::vector<PROPSHEETPAGEW> m_pages;
    CString m_caption;
    // The translated titles; a list, so that the texts the page records point at never move.
    std::list<CString> m_titles;
    HWND m_sheetWindow = nullptr;
};
