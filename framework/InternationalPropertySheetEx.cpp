/*
 * Gathers page records and one header for the Windows property sheet, shows it modally and reports
 * whether OK was the last button. The callbacks are static and get no sheet object, so they reach
 * it through the globals below. PropPageCallback notes the page about to be created, and
 * PageDialogProc then binds that page's object to the new window. Pages are added before Run,
 * which empties the records once the sheet closes.
 */
#include "framework/InternationalPropertySheetEx.h"

#include "platform/mfc/WinApp.h"

namespace
{
CInternationalPropertySheetEx* g_currentSheet = nullptr;
CInternationalDialog* g_currentPage = nullptr;
// Each press overwrites the one before, so Apply followed by Cancel makes Run give FALSE.
LPARAM g_lastButton = 0;

constexpr DWORD kSheetFlags = PSH_PROPTITLE | PSH_PROPSHEETPAGE | PSH_USECALLBACK;
constexpr DWORD kPageFlags = PSP_DLGINDIRECT | PSP_USECALLBACK;
} // namespace

CInternationalPropertySheetEx::CInternationalPropertySheetEx(LPCWSTR caption, CWnd* parent, UINT startPage,
                                                             BOOL showApply,
                                                             const snap::Translator& translate)
    : m_translate(translate)
{
    m_pages.reserve(10);
    m_header.dwSize = sizeof(m_header);
    m_header.dwFlags = kSheetFlags | (showApply ? 0 : PSH_NOAPPLYNOW);
    m_header.hwndParent = SafeHwnd(parent);
    m_header.hInstance = AfxGetInstanceHandle();
    m_header.nStartPage = startPage;
    m_header.pfnCallback = &CInternationalPropertySheetEx::PropSheetProc;
    if (caption && *caption)
    {
        m_caption = m_translate(caption);
        // The header points into m_caption, so that string must stay unchanged until the sheet has
        // closed.
        m_header.pszCaption = m_caption;
    }
    g_currentSheet = this;
}

CInternationalPropertySheetEx::~CInternationalPropertySheetEx()
{
    // A sheet constructed later may have taken the global over, and then keeps it.
    if (g_currentSheet == this)
        g_currentSheet = nullptr;
}

void CInternationalPropertySheetEx::AddPage(CInternationalDialog* page, LPCWSTR title, int startPage)
{
    PROPSHEETPAGEW record{};
    record.dwSize = sizeof(record);
    record.dwFlags = kPageFlags;
    if (title && *title)
    {
        record.dwFlags |= PSP_USETITLE;
        m_titles.push_back(m_translate(title));
        record.pszTitle = m_titles.back();
    }
    // Must precede GetTemplate below, which gives null until the template is built.
    if (page)
        page->Create(L"commonui.xml");
    record.hInstance = AfxGetInstanceHandle();
    record.pResource = page ? page->GetTemplate() : nullptr;
    record.lParam = reinterpret_cast<LPARAM>(page);
    record.pfnDlgProc = &CInternationalPropertySheetEx::PageDialogProc;
    record.pfnCallback = &CInternationalPropertySheetEx::PropPageCallback;
    m_pages.push_back(record);
    // With two pages already added, a third with startPage 1 gives index 2; a later page flagged
    // likewise replaces it.
    if (startPage == 1)
        m_header.nStartPage = static_cast<UINT>(m_pages.size() - 1);
    m_header.nPages = static_cast<UINT>(m_pages.size());
    // push_back may have moved the array, so the pointer is taken afresh for each page.
    m_header.ppsp = m_pages.data();
}

BOOL CInternationalPropertySheetEx::Run()
{
    g_lastButton = 0;
    g_currentSheet = this;
    PropertySheetW(&m_header);
    m_titles.clear();
    m_pages.clear();
    m_header.nPages = 0;
    m_header.ppsp = nullptr;
    m_sheetWindow = nullptr;
    return g_lastButton == PSBTN_OK ? TRUE : FALSE;
}

BOOL CInternationalPropertySheetEx::OnInitSheet(HWND)
{
    return TRUE;
}

int CInternationalPropertySheetEx::PropSheetProc(HWND sheet, UINT message, LPARAM lParam)
{
    if (message == PSCB_BUTTONPRESSED)
        g_lastButton = lParam;
    else if (message == PSCB_INITIALIZED && g_currentSheet)
    {
        g_currentSheet->m_sheetWindow = sheet;
        g_currentSheet->OnInitSheet(sheet);
    }
    return 0;
}

UINT CInternationalPropertySheetEx::PropPageCallback(HWND, UINT message, PROPSHEETPAGEW* page)
{
    if (message != PSPCB_CREATE)
        return 0;
    g_currentPage = page ? reinterpret_cast<CInternationalDialog*>(page->lParam) : nullptr;
    // Zero in answer to PSPCB_CREATE would keep the page from being created.
    return 1;
}

INT_PTR CInternationalPropertySheetEx::PageDialogProc(HWND window, UINT message, WPARAM, LPARAM lParam)
{
    if (message == WM_INITDIALOG)
    {
        // Called through CDialog because CInternationalDialog declares its override protected; the
        // call is virtual, so the page's own version still runs.
        if (g_currentPage && g_currentPage->SubclassWindow(window))
            static_cast<CDialog*>(g_currentPage)->OnInitDialog();
        return TRUE;
    }
    if (message == WM_NOTIFY && lParam && reinterpret_cast<const NMHDR*>(lParam)->code == PSN_QUERYCANCEL)
    {
        const BOOL canClose = g_currentSheet ? g_currentSheet->CanClose() : TRUE;
        // The sheet reads its answer from DWLP_MSGRESULT, where TRUE refuses the cancel, hence the
        // inversion; the TRUE returned only marks the message as handled.
        SetWindowLongPtrW(window, DWLP_MSGRESULT, canClose ? FALSE : TRUE);
        return TRUE;
    }
    return FALSE;
}
