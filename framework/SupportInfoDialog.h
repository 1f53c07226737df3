// CSupportInfoDialog: the support-information page of the administration sheet, the
// description "supportinfo" of commonui.xml. It shows a plain-text report about the product,
// the system, the user's folders and related programs in its read-only text "info" and,
// on its "ok" button, hands the report to the mail program, addressed to the product's
// support address, with the options file and the log file attached (MailSender.h).
//
// The report: lines ending with "\r\n"; a labelled line is the label, ":\t" or ":\t\t", the
// value. With the translate flag the labels are text items looked up in the current
// language; without it they are used as written (English); their placeholders are expanded
// either way. Lines whose facts are missing are left out (.NET, the log file, Office, text
// recognition, Acrobat, Internet Explorer, the family's programs) or show an empty value.
// The facts come from the system through the layer (GatherSupportFacts); the text is made
// from them alone (FormatSupportReport), so a report of fixed facts is always the same.
//
// Sending: recipient and subject are cut to 255 bytes and the body to 4095 (each at a
// character boundary of the UTF-8 ANSI code page, so a fixed buffer would hold them with
// their zero); attachment paths are never cut. The page is disabled until the mail thread
// reports "WM_SENDING_COMPLETED", so a second click sends nothing; the thread owns copies
// of everything, so the sheet may close meanwhile. GUI thread only.
#pragma once

#include "framework/InternationalDialog.h"
#include "framework/MailSender.h"

#include "platform/win32/headless/CString.h"

#include <vector>

class CLanguageManager;
class CLWApp;

// What the report says, as read from the system.
struct SupportFacts
{
    CString productName;
    CString version;
    CString operatingSystem;
    CString memory;
    CString locale;
    CString resolution;
    int bitsPerPixel = 0;
    CString mdacVersion;
    // The first value's name of the .NET key; empty without the key or a value.
    CString dotNet;
    // Each folder with its writing test ("ok" or "failed").
    CString documents, documentsTest;
    CString pictures, picturesTest;
    CString temp, tempTest;
    CString appData, appDataTest;
    CString logPath;
    CString dataFolder;
    CString programFolder;
    CString office;
    bool textRecognition = false;
    CString acrobat;
    CString explorer;
    // The product and version texts of the family's programs that are installed.
    std::vector<CString> programs;
};

SupportFacts GatherSupportFacts(CLWApp& app);
// manager null: every label as written, placeholders left as they are.
CString FormatSupportReport(const SupportFacts& facts, CLanguageManager* manager, bool translate);

class CSupportInfoDialog : public CInternationalDialog
{
public:
    // app: the application the report and the mail are about; without one the report is empty
    // and nothing is sent.
    CSupportInfoDialog(CWnd* parent, CLWApp* app);
    ~CSupportInfoDialog() override;

    // The report of this system (needs the application object; empty without it).
    CString BuildReport(bool translate);
    CString GetTemplateName() override { return L"supportinfo"; }
    void OnOK() override;
    void OnCancel() override;
    BOOL OnInitDialog() override;
    // The paths attached to the last mail.
    const MailAttachmentList& GetAttachments() const { return m_attachments; }

protected:
    LRESULT OnSendingCompleted(WPARAM wParam, LPARAM lParam);

    DECLARE_MESSAGE_MAP()

private:
    CLWApp* m_app;
    HICON m_icon = nullptr;
    MailAttachmentList m_attachments;
};
