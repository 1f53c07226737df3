/*
 * Collects facts about the program, the system, the user's folders and related programs, lays them
 * out as text, shows that text on a dialog page and sends it by mail. GatherSupportFacts does the
 * reading and FormatSupportReport only arranges what it is given; BuildReport joins the two for
 * both the page and the mail body. Mail is sent on a thread beside the GUI: OnOK disables the page
 * and starts the thread, and the registered message kept in g_sendingCompleted leads to
 * OnSendingCompleted, which enables the page again.
 */
#include "framework/SupportInfoDialog.h"

#include "framework/FolderInfo.h"
#include "framework/LWApp.h"
#include "framework/LanguageManager.h"
#include "framework/MachineInfo.h"
#include "framework/ProgramInfo.h"
#include "framework/SystemInfo.h"
#include "framework/VersionInfo.h"
#include "framework/WindowsVersion.h"

#include "platform/mfc/WinApp.h"
#include "platform/win32/display/Icon.h"
#include "platform/win32/headless/Handle.h"
#include "platform/win32/headless/Path.h"
#include "platform/win32/headless/Resource.h"
#include "platform/win32/headless/TextConv.h"
#include "platform/win32/headless/WinFormat.h"
#include "platform/win32/headless/WinReg.h"

namespace
{
// Set before the first page exists; the map reads it when a message arrives.
UINT g_sendingCompleted = 0;

// Limits in UTF-8 bytes, not characters: an "é" uses up two of them.
constexpr size_t kShortText = 255;
constexpr size_t kBodyText = 4095;

const wchar_t kDotNetKey[] = L"SOFTWARE\\Microsoft\\.NETFramework\\policy\\standards\\Standard CLI 2002";

// Takes value 0 in the registry's own enumeration order, which is not sorted. Empty when the key
// cannot be opened, has no values, or the name exceeds 255 characters.
CString FirstValueName(HKEY root, LPCWSTR path)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return CString();
    wchar_t name[256] = {};
    DWORD length = 256;
    const LONG found = RegEnumValueW(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr);
    RegCloseKey(key);
    return found == ERROR_SUCCESS ? CString(name) : CString();
}

// The default string of a key, up to 260 characters; empty when it cannot be read.
CString DefaultString(HKEY root, const std::wstring& path)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return CString();
    wchar_t value[MAX_PATH + 1] = {};
    DWORD type = 0;
    // One element less than the buffer holds: the registry may store a string without its zero,
    // and the last, untouched element then ends it.
    DWORD size = MAX_PATH * sizeof(wchar_t);
    const LONG read = RegQueryValueExW(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
    RegCloseKey(key);
    // Other types, REG_EXPAND_SZ included, count as no value, so no unexpanded text is returned.
    return read == ERROR_SUCCESS && type == REG_SZ ? CString(value) : CString();
}

// The product texts of the programs whose keys sit below the company's key.
std::vector<CString> FamilyPrograms(const CString& company)
{
    // Each subkey name is taken as a program name: "Foo" leads to
    // Applications\Foo.exe\shell\open\command under HKEY_CLASSES_ROOT, whose default string names
    // the file to read the version texts from. Programs without a command or without a product
    // name are skipped.
    std::vector<CString> programs;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, (L"Software\\" + company.str()).c_str(), 0, KEY_READ, &key) !=
        ERROR_SUCCESS)
        return programs;
    for (DWORD index = 0;; ++index)
    {
        wchar_t name[256] = {};
        // Set again in each round, because the call replaces the buffer size with the length of
        // the name it found.
        DWORD length = 256;
        // Any failure ends the loop, the normal one being that no subkeys are left.
        if (RegEnumKeyExW(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        CString command = DefaultString(HKEY_CLASSES_ROOT, std::wstring(L"Applications\\") + name +
                                                               L".exe\\shell\\open\\command");
        if (command.IsEmpty())
            continue;
        std::wstring program = command.str();
        // Works in place on the characters, so the string object keeps its old length; only
        // c_str(), which stops at the moved zero, gives the unquoted path.
        PathUnquoteSpacesW(program.data());
        const CString text = GetProductNameVersionText(program.c_str());
        if (!text.IsEmpty())
            programs.push_back(text);
    }
    RegCloseKey(key);
    return programs;
}

// Builds the report line by line. The manager is borrowed and may be null, in which case labels
// and items come out as written. The translate flag is fixed for the whole report, so its labels
// are all treated alike.
class CReportWriter
{
public:
    CReportWriter(CLanguageManager* manager, bool translate) : m_manager(manager), m_translate(translate) {}

    void Line(LPCWSTR label, LPCWSTR separator, const CString& value) { Raw(label, separator, value.str()); }
    // A label as a text item of its own, looked up whatever the flag says.
    CString Item(LPCWSTR item) const { return m_manager ? m_manager->Translate(item, true) : CString(item); }
    CString Label(LPCWSTR label) const
    {
        return m_manager ? m_manager->Translate(label, m_translate) : CString(label);
    }
    // Only the label goes through the manager; separator and value are added untouched. "System
    // Memory", ":\t" and "8.00 GB" give "System Memory:\t8.00 GB\r\n".
    void Raw(LPCWSTR label, LPCWSTR separator, const std::wstring& value)
    {
        m_text += Label(label).str() + separator + value + L"\r\n";
    }
    void Blank() { m_text += L"\r\n"; }
    void Text(const std::wstring& text) { m_text += text + L"\r\n"; }
    bool Translating() const { return m_translate; }
    CString Result() const { return CString(m_text.c_str()); }

private:
    CLanguageManager* m_manager;
    bool m_translate;
    std::wstring m_text;
};

// Puts the test result behind the folder: "C:/Temp/" and "ok" give "C:/Temp/\t(ok)".
std::wstring WithTest(const CString& folder, const CString& test)
{
    return folder.str() + L"\t(" + test.str() + L")";
}
} // namespace

// Asks the system afresh on each call and keeps nothing between calls. Each user folder is asked
// for twice, with false for its path and with true for the result of its writing test.
SupportFacts GatherSupportFacts(CLWApp& app)
{
    SupportFacts facts;
    facts.productName = app.GetProductName(false);
    facts.version = GetVersionText();
    facts.operatingSystem = GetWindowsEditionText(false);
    wchar_t memory[64] = {};
    // Turns a byte count into a readable size: 1073741824 becomes "1.00 GB".
    StrFormatByteSizeW(static_cast<LONGLONG>(GetMemoryStatus()), memory, 64);
    facts.memory = memory;
    facts.locale = GetLocaleText(false);
    facts.resolution = GetScreenResolutionText();
    facts.bitsPerPixel = GetScreenBitsPerPixel();
    facts.mdacVersion = GetMdacVersion();
    facts.dotNet = FirstValueName(HKEY_LOCAL_MACHINE, kDotNetKey);
    facts.documents = GetMyDocumentsFolder(nullptr, false);
    facts.documentsTest = GetMyDocumentsFolder(nullptr, true);
    facts.pictures = GetMyPicturesFolder(nullptr, false);
    facts.picturesTest = GetMyPicturesFolder(nullptr, true);
    facts.temp = GetTempFolder(false);
    facts.tempTest = GetTempFolder(true);
    facts.appData = GetAppDataFolder(nullptr, false);
    facts.appDataTest = GetAppDataFolder(nullptr, true);
    facts.logPath = app.GetLogPath();
    facts.dataFolder = app.GetDataFolder();
    facts.programFolder = app.GetProgramFolder();
    facts.office = GetWordServerVersion();
    facts.textRecognition = IsModiInstalled() != FALSE;
    facts.acrobat = GetAcrobatInfo();
    facts.explorer = GetInternetExplorerInfo();
    facts.programs = FamilyPrograms(app.GetCompanyFolderName());
    return facts;
}

// Reads nothing from the system, so the order of lines and the blank lines between groups are
// decided here alone. A fact that may be absent is tested before its line is written, which keeps
// a bare label out of the report.
CString FormatSupportReport(const SupportFacts& facts, CLanguageManager* manager, bool translate)
{
    CReportWriter report(manager, translate);
    report.Raw(L"Product", L":\t\t", facts.productName.str() + L"\t(" + facts.version.str() + L")");
    report.Blank();
    report.Line(L"Operating System", L":\t", facts.operatingSystem);
    report.Line(L"System Memory", L":\t", facts.memory);
    report.Line(L"Current Locale", L":\t", facts.locale);
    report.Line(L"Current Resolution", L":\t", facts.resolution);
    // The cast makes the argument match %ld, which expects a long.
    report.Raw(L"Current Colors", L":\t", snap::FormatWin(L"%ld bpp", static_cast<long>(facts.bitsPerPixel)));
    report.Line(L"MDAC Version", L":\t", facts.mdacVersion);
    if (!facts.dotNet.IsEmpty())
        report.Raw(L".NET_Framework", L":\t", facts.dotNet.str() + L"  ");
    report.Blank();
    report.Raw(L"My Documents Folder", L":\t", WithTest(facts.documents, facts.documentsTest));
    report.Raw(L"My Pictures Folder", L":\t\t", WithTest(facts.pictures, facts.picturesTest));
    report.Raw(L"User Temp Folder", L":\t\t", WithTest(facts.temp, facts.tempTest));
    report.Raw(L"User App Data Folder", L":\t", WithTest(facts.appData, facts.appDataTest));
    if (!facts.logPath.IsEmpty())
        report.Line(L"Log File Path", L":\t\t", facts.logPath);
    report.Blank();
    // The label has two spellings: with "$" it is the name of a text item to look up, with braces
    // it is the English text itself, holding a placeholder to fill in. The next label follows the
    // same rule.
    report.Line(translate ? L"$applicationname Data Folder" : L"{applicationname} Data Folder", L":\t",
                facts.dataFolder);
    report.Line(translate ? L"$applicationname Folder" : L"{applicationname} Folder", L":\t",
                facts.programFolder);
    report.Blank();
    if (!facts.office.IsEmpty())
        report.Line(L"Microsoft Office", L":\t", facts.office);
    // There is no version to show here, only presence, so the value is itself a text item. It is
    // looked up even when the labels are not.
    if (facts.textRecognition)
        report.Line(L"MODI_Description", L":\t", report.Item(L"MODI_Installed"));
    if (!facts.acrobat.IsEmpty())
        report.Line(L"Adobe Acrobat", L":\t", facts.acrobat);
    if (!facts.explorer.IsEmpty())
        report.Line(L"Internet Explorer", L":\t", facts.explorer);
    for (const CString& program : facts.programs)
        report.Text(program.str());
    return report.Result();
}

BEGIN_MESSAGE_MAP(CSupportInfoDialog, CInternationalDialog)
ON_REGISTERED_MESSAGE(g_sendingCompleted, &CSupportInfoDialog::OnSendingCompleted)
END_MESSAGE_MAP()

CSupportInfoDialog::CSupportInfoDialog(CWnd* parent, CLWApp* app) : CInternationalDialog(parent), m_app(app)
{
    // Folders and translator must be handed to the base class before the dialog is created.
    // Without an application both keep their defaults.
    if (app)
    {
        SetFolders(app->GetDialogFolders());
        SetTranslator(app->GetTranslator());
    }
    g_sendingCompleted = GetSendingCompletedMessage();
    // Loaded without LR_SHARED, so this object owns the icon and the destructor has to destroy it.
    // The sizes of 0 without LR_DEFAULTSIZE keep the size stored in the resource.
    m_icon = static_cast<HICON>(
        LoadImageW(AfxGetInstanceHandle(), MAKEINTRESOURCEW(129), IMAGE_ICON, 0, 0, LR_DEFAULTCOLOR));
}

CSupportInfoDialog::~CSupportInfoDialog()
{
    if (m_icon)
        DestroyIcon(m_icon);
}

// Gathers the facts again on each call, so the mailed report can differ from the one on the page
// if, say, the resolution changed in between.
CString CSupportInfoDialog::BuildReport(bool translate)
{
    if (!m_app)
        return CString();
    return FormatSupportReport(GatherSupportFacts(*m_app), m_app->GetLanguageManager(), translate);
}

BOOL CSupportInfoDialog::OnInitDialog()
{
    const BOOL result = CInternationalDialog::OnInitDialog();
    // An id of 0 means the template has no "info" control; the page then opens without the report.
    if (const UINT id = GetControlId(L"info", false))
        SetDlgItemTextW(m_hWnd, static_cast<int>(id), BuildReport(true));
    return result;
}

// Prepares the mail and starts its thread, without calling the base class or closing the page.
// Recipient, subject and body are converted to UTF-8 first.
void CSupportInfoDialog::OnOK()
{
    if (!m_app)
        return;
    CLanguageManager* languages = m_app->GetLanguageManager();
    const auto translated = [languages](LPCWSTR item)
    { return languages ? languages->Translate(item).str() : std::wstring(item); };
    const std::string recipient = snap::Utf8PrefixFromWide(m_app->GetSupportEmail().str(), kShortText);
    const std::string subject =
        snap::Utf8PrefixFromWide(translated(L"{applicationname} Support Info: "), kShortText);
    // The prompt for the user comes first and the report last, so the cut to kBodyText bytes takes
    // the end of the report. The report is built untranslated, whatever language the page shows.
    const std::wstring body = translated(L"<Enter details of the issue here>") + L"\r\n\r\n\r\n" +
                              std::wstring(79, L'-') + L"\r\n" + BuildReport(false).str();
    const std::string bodyText = snap::Utf8PrefixFromWide(body, kBodyText);

    // Starts from an empty list, or a second mail would carry the files of the first as well.
    m_attachments.clear();
    // Path 1 is only a fallback: it is tried when no file exists at path 0, so at most one options
    // file is attached.
    CString options = m_app->GetOptionsFilePath(0);
    if (!FileExists(options))
        options = m_app->GetOptionsFilePath(1);
    if (FileExists(options))
        m_attachments.push_back(snap::Utf8FromWide(options.str()));
    const CString& log = m_app->GetLogPath();
    if (!log.IsEmpty() && FileExists(log))
        m_attachments.push_back(snap::Utf8FromWide(log.str()));

    // Disabled before the thread starts, so its completion message always finds the page already
    // disabled.
    EnableWindow(m_hWnd, FALSE);
    const HANDLE thread =
        StartMailThread(m_hWnd, recipient.c_str(), subject.c_str(), bodyText.c_str(), &m_attachments);
    // Closing the handle does not stop the thread; it only gives up this reference. Without a
    // thread no completion message will come, so the page must be enabled here.
    if (thread)
        CloseHandle(thread);
    else
        EnableWindow(m_hWnd, TRUE);
}

// Both parameters are ignored: the page is enabled again whatever they say about the mail.
LRESULT CSupportInfoDialog::OnSendingCompleted(WPARAM, LPARAM)
{
    EnableWindow(m_hWnd, TRUE);
    return 0;
}

void CSupportInfoDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}
