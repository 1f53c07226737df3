// CAdministrationTabControl: the administration sheet, a property sheet
// (InternationalPropertySheetEx.h) with the support-information page (SupportInfoDialog.h),
// which it makes, owns and deletes. The sheet opens on that page with one button, the
// translation of "Close", where Apply would be; OK, Apply and Help are hidden, so Run gives
// FALSE. Caption "_tabdialogcaption" and the program's icon 129. Its texts go through the
// translator of the application it is given (none without one). GUI thread only.
#pragma once

#include "framework/InternationalPropertySheetEx.h"

class CLWApp;
class CSupportInfoDialog;

class CAdministrationTabControl : public CInternationalPropertySheetEx
{
public:
    // app: what the support page reports on.
    CAdministrationTabControl(CWnd* parent, CLWApp* app, LPCWSTR caption, int startPage);
    ~CAdministrationTabControl() override;

    BOOL OnInitSheet(HWND sheet) override;
    CSupportInfoDialog* GetSupportPage() const { return m_supportPage; }

private:
    HICON m_icon = nullptr;
    CSupportInfoDialog* m_supportPage = nullptr;
};
