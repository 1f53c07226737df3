/*
 * Backs a desktop program's application object with start-up, folder, log, registry and restart
 * services. The constructor hands one small adapter to the language manager and another to the
 * folder helpers, and both call back into the application when a name, a path or the options are
 * wanted. Files shipped in the program folder refresh the user's copies in the data folder. The
 * methods share the options pointer, the log path, the mutex handle and the restart flag. A
 * language reset in InitLanguage needs the options in place first, and WriteLog has no effect
 * until OpenLogFile has set a path.
 */
#include "framework/LWApp.h"

#include "framework/AboutDialog.h"
#include "framework/AdministrationTabControl.h"
#include "framework/AppFolders.h"
#include "framework/FolderInfo.h"
#include "framework/LanguageManager.h"
#include "framework/MachineInfo.h"
#include "framework/ProgramOptions.h"
#include "framework/Registry.h"
#include "framework/SystemInfo.h"
#include "framework/VersionInfo.h"
#include "framework/WarningDlg.h"

#include "platform/win32/display/MessageBox.h"
#include "platform/win32/headless/CaughtException.h"
#include "platform/win32/headless/CommandLineText.h"
#include "platform/win32/headless/DebugOutput.h"
#include "platform/win32/headless/FileCopy.h"
#include "platform/win32/headless/FileFind.h"
#include "platform/win32/headless/FileHandle.h"
#include "platform/win32/headless/Handle.h"
#include "platform/win32/headless/KnownFolders.h"
#include "platform/win32/headless/Locale.h"
#include "platform/win32/headless/Module.h"
#include "platform/win32/headless/Mutex.h"
#include "platform/win32/headless/Path.h"
#include "platform/win32/headless/Process.h"
#include "platform/win32/headless/Profile.h"
#include "platform/win32/headless/TextConv.h"
#include "platform/win32/headless/Time.h"
#include "platform/win32/headless/WinFormat.h"

#include <cstdarg>

namespace
{
constexpr const wchar_t* kRunKey = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr const wchar_t* kEventLogKey = L"SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\";
// One name for the shipped file and the user's copy.
constexpr const wchar_t* kConfigFileName = L"config.dat";

bool WriteAll(HANDLE file, const std::string& bytes)
{
    return WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), nullptr, nullptr) != FALSE;
}

CString ProductKeyPath(CLWApp& app)
{
    return L"Software\\" + app.GetCompanyFolderName() + L"\\" + app.GetProductName(true);
}

// Opens the product key without creating it, so the value is stored only when the key already
// exists; CProductInfo's constructor is what creates it. An empty path is stored as an empty
// string and so replaces the path left by an earlier run.
void WriteLogPathValue(CLWApp& app, const CString& path)
{
    CRegistry reg;
    reg.m_hRoot = HKEY_CURRENT_USER;
    if (reg.Open(ProductKeyPath(app), KEY_SET_VALUE))
        reg.SetStringValue(L"LogPath", path);
}
} // namespace

namespace
{
// Forwards at the time of each call and keeps no answers. That matters for the options, which the
// application sets after this object is built, and for the names, which come from the derived
// class.
class AppLanguageHost : public ILanguageHost
{
public:
    explicit AppLanguageHost(CLWApp& app) : m_app(app) {}
    CProgramOptions* GetOptions() override { return m_app.GetOptions(); }
    CString GetProductName() override { return m_app.GetProductName(false); }
    CString GetCompanyFolderName() override { return m_app.GetCompanyFolderName(); }
    // The leading :: picks the free function; without it the method would call itself.
    CString GetVersionText() override { return ::GetVersionText(); }
    CString GetProductURL() override { return m_app.GetProductURL(); }
    LANGID GetUserUILanguage() override { return GetUserDefaultUILanguage(); }
    void ShowError(LPCWSTR text) override
    {
        MessageBoxW(SafeHwnd(m_app.m_pMainWnd), text, m_app.GetProductName(false), MB_OK | MB_ICONERROR);
    }

private:
    CLWApp& m_app;
};

// Gives the folder helpers the application's own paths. It holds only a reference, so it must not
// outlive the application that owns it.
class AppFolderHost : public IAppFolderHost
{
public:
    explicit AppFolderHost(CLWApp& app) : m_app(app) {}
    CString GetProductKeyPath() override { return ProductKeyPath(m_app); }
    CString GetDataFolder() override { return m_app.GetDataFolder(); }
    CString GetOptionsFilePath(int kind) override { return m_app.GetOptionsFilePath(kind); }

private:
    CLWApp& m_app;
};
} // namespace

CLWApp* GetLWApp()
{
    return dynamic_cast<CLWApp*>(AfxGetApp());
}

CLanguageManager* GetAppLanguageManager()
{
    CLWApp* app = GetLWApp();
    return app ? app->GetLanguageManager() : nullptr;
}

CString TranslateTextItem(LPCWSTR item)
{
    return snap::Translator(GetAppLanguageManager())(item);
}

// The manager and the folder helpers ask the derived application for names only after
// construction, so handing them the object under construction is safe.
CLWApp::CLWApp(LPCWSTR appName)
    : CWinApp(appName), m_languageHost(std::make_unique<AppLanguageHost>(*this)),
      m_folderHost(std::make_unique<AppFolderHost>(*this)),
      m_pLanguageManager(new CLanguageManager(m_languageHost.get()))
{
    // The folder helpers find the application through this one registration, so a CLWApp
    // constructed later takes it over from an earlier one.
    snap::SetAppFolderHost(m_folderHost.get());
}

CLWApp::~CLWApp()
{
    // The manager keeps a raw pointer to m_languageHost. That member is destroyed only after this
    // body has ended, so the host outlives the manager.
    delete m_pLanguageManager;
    // Null when ExitInstance has run. Otherwise the options are released here without being saved.
    delete m_pOptions;
    if (m_hInstanceMutex)
        CloseHandle(m_hInstanceMutex);
    // Withdrawn only if it is still this object's host, so that a host registered by someone else
    // stays in place.
    if (snap::GetAppFolderHost() == m_folderHost.get())
        snap::SetAppFolderHost(nullptr);
}

BOOL CLWApp::InitInstance()
{
    CWinApp::InitInstance();
    return TRUE;
}

int CLWApp::ExitInstance()
{
    if (m_pOptions)
    {
        // Saving comes before the delete, and the pointer is cleared so that the destructor does
        // not delete the same object again.
        m_pOptions->Save();
        delete m_pOptions;
        m_pOptions = nullptr;
    }
    return CWinApp::ExitInstance();
}

void CLWApp::ResetLogPath()
{
    m_logPath.Empty();
    WriteLogPathValue(*this, m_logPath);
}

CLanguageManager* CLWApp::GetLanguageManager()
{
    return m_pLanguageManager;
}

CString CLWApp::GetMutexName()
{
    return GetProductName(true);
}

CString CLWApp::GetProductURL()
{
    // Each call builds a CProductInfo, which also makes sure the registry keys exist, and reads
    // the value from config.dat again.
    const CString url = CProductInfo(*this).GetProductURL();
    return url.IsEmpty() ? GetDefaultProductURL() : url;
}

CString CLWApp::GetSupportEmail()
{
    const CString mail = CProductInfo(*this).GetSupportEmail();
    return mail.IsEmpty() ? GetDefaultSupportEmail() : mail;
}

bool CLWApp::CheckDataFiles()
{
    const CString shipped = GetProgramFolder() + kConfigFileName;
    const CString known = GetDataFolder() + kConfigFileName;
    // Copies only when the shipped file is strictly newer. Equal times compare as 0 and leave the
    // user's copy alone, which is the normal state after the first start.
    if (FileExists(shipped) && (!FileExists(known) || CompareFileTimes(shipped, known) > 0))
    {
        // Runs before the copy on purpose: if it throws, config.dat stays unknown to this user and
        // the next start tries the update again.
        InitAppData();
        CopyFileW(shipped, known, FALSE);
    }
    return true;
}

bool CLWApp::ReleaseResources()
{
    if (m_hInstanceMutex)
        ReleaseInstanceMutex();
    return true;
}

bool CLWApp::ReleaseInstanceMutex()
{
    if (m_hInstanceMutex)
    {
        // Never owned, so the release fails and the handle is closed instead.
        if (!ReleaseMutex(m_hInstanceMutex))
            CloseHandle(m_hInstanceMutex);
        m_hInstanceMutex = nullptr;
    }
    return true;
}

bool CLWApp::CheckSingleInstance()
{
    // Support mode takes no mutex, so it can run beside a normal instance and does not block one
    // that starts later.
    if (IsSupportMode())
        return true;
    // Created without ownership, because only the existence of the name matters. GetLastError has
    // to be read straight afterwards, as another API call could overwrite the code.
    HANDLE mutex = CreateMutexW(nullptr, FALSE, GetMutexName());
    if (mutex && GetLastError() == ERROR_ALREADY_EXISTS)
    {
        // The handle refers to the other instance's mutex. Keeping it open would hold the name
        // alive after that instance has ended.
        CloseHandle(mutex);
        return ActivateRunningInstance();
    }
    // Held until release or destruction, which is what later instances detect. If the mutex could
    // not be created this stores null and the start goes on.
    m_hInstanceMutex = mutex;
    return true;
}

bool CLWApp::InitLanguage()
{
    // Has to happen before the maps are loaded, since the manager asks the options which language
    // file to use.
    if (m_cmdInfo.m_nResetLanguage && m_pOptions)
        m_pOptions->SetLanguage(GetUserDefaultUILanguage());
    m_pLanguageManager->LoadLanguageList();
    // The order decides which text wins: the first call clears the map and loads the plain
    // language file, and the second adds the file prefixed "lw" without replacing names already
    // present. If the first fails, the second is not tried.
    return m_pLanguageManager->LoadTranslationMap(true, L"") &&
           m_pLanguageManager->LoadTranslationMap(false, L"lw");
}

bool CLWApp::ShowSupportSheetOnRequest()
{
    if (!IsSupportMode())
        return false;
    RunAdministrationSheet(m_pMainWnd);
    return true;
}

bool CLWApp::OpenLogFile()
{
    if (m_cmdInfo.m_nLog)
    {
        const CSNCommandLineInfo::ValueList* values = m_cmdInfo.FindSwitch(L"log");
        // A bare switch has no values and takes the default name in the data folder.
        m_logPath = values && !values->empty() ? values->front()
                                               : GetDataFolder() + GetProductName(true) + L"_log.txt";
        // Emptied on opening, so that no bytes of an earlier log follow the header.
        const HANDLE file = CreateFileW(m_logPath, GENERIC_WRITE, FILE_SHARE_READ, snap::OwnerOnlyAccess(),
                                        CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            m_logPath.Empty();
        else
        {
            SYSTEMTIME now;
            GetLocalTime(&now);
            // The fields are not padded: 09:05:07 on 3 January 2025 gives "9:5:7 on 1/3/2025".
            const std::wstring header = snap::FormatWin(
                L"\n %s log started at: %ld:%ld:%ld on %ld/%ld/%ld\n", GetProductName(true).GetString(),
                static_cast<long>(now.wHour), static_cast<long>(now.wMinute), static_cast<long>(now.wSecond),
                static_cast<long>(now.wMonth), static_cast<long>(now.wDay), static_cast<long>(now.wYear));
            const bool written = WriteAll(file, snap::Utf8FromWide(header));
            // CloseHandle stands first so that it runs even when the write failed. Either failure
            // empties the path, which turns logging off.
            if (!CloseHandle(file) || !written)
                m_logPath.Empty();
        }
    }
    // Reached with and without the switch, so a run without logging also clears the path that an
    // earlier logged run left in the registry.
    WriteLogPathValue(*this, m_logPath);
    return !m_logPath.IsEmpty();
}

void CLWApp::ShowAboutBox()
{
    try
    {
        CAboutDialog about(m_pMainWnd, this);
        about.Create(L"commonui.xml");
        about.DoModal();
    }
    catch (...)
    {
        // A command's top, run from a menu or the toolbar.
        snap::LogCaughtException(L"About box");
    }
}

void CLWApp::ShowSupportSheet()
{
    try
    {
        RunAdministrationSheet(m_pMainWnd);
    }
    catch (...)
    {
        // A command's top, run from a menu.
        snap::LogCaughtException(L"Support sheet");
    }
}

bool CLWApp::ActivateRunningInstance()
{
    return false;
}

bool CLWApp::IsRestartRequested()
{
    return m_bRestartRequested;
}

bool CLWApp::SetRestartRequested(bool restart)
{
    m_bRestartRequested = restart;
    // Returns the value just set, not the previous one.
    return restart;
}

bool CLWApp::IsSupportMode()
{
    return m_cmdInfo.m_nSupport == 1;
}

bool CLWApp::InitAppData()
{
    // Updating rather than copying keeps the user's values through an upgrade. The loaded
    // store is read again, or its save at exit would write the earlier options back.
    if (FileExists(GetOptionsFilePath(1)))
    {
        try
        {
            // Load is called only when the update reports true and options are already in memory.
            // A CLWUException from either call is written to the debug output and the start
            // continues.
            if (CProgramOptions::UpdateUserCopy() && m_pOptions)
                m_pOptions->Load();
        }
        catch (const CLWUException& e)
        {
            OutputDebugStringW((L"Options not updated: " + e.GetErrorMessage().str() + L"\n").c_str());
        }
    }
    // Built only for its constructor, which creates the registry keys that are missing.
    CProductInfo keys(*this);
    RegisterEventSource();
    return true;
}

CString CLWApp::GetHelpFileName()
{
    return GetHelpFolder() + L"index.htm";
}

CString CLWApp::GetOptionsFileName()
{
    return L"options.xml";
}

void CLWApp::ShowWarning(LPCWSTR name, CWnd* parent)
{
    CWarningDlg warning(name, parent ? parent : m_pMainWnd, m_pOptions);
    warning.SetFolders(GetDialogFolders());
    warning.SetTranslator(GetTranslator());
    warning.Run();
}

int CLWApp::ShowMessageBox(const CLWUException& error)
{
    return MessageBoxW(SafeHwnd(m_pMainWnd), error.GetErrorMessage(), GetProductName(false), MB_OK);
}

CAdministrationTabControl* CLWApp::CreateAdministrationSheet(CWnd* parent)
{
    return new CAdministrationTabControl(parent, this, L"", 0);
}

CString CLWApp::GetProgramFolder()
{
    const std::wstring folder = snap::GetProgramFolder();
    // An unknown folder stays empty instead of becoming a lone slash, which would point at the
    // root.
    return folder.empty() ? CString() : CString(snap::PathWithTrailingSlash(folder));
}

CString CLWApp::GetDataFolder()
{
    // Each level is probed so that it exists; a failed probe is not reported.
    const CString company = GetCompanyFolderName();
    // The product folder lies inside the company folder, so the loop below must handle the company
    // first.
    const CString product(snap::JoinPath(company.str(), GetProductName(true).str()));
    for (const CString& folder : {company, product})
        if (GetAppDataFolder(folder, true) != L"ok")
        {
            GetAppDataFolder(folder, false);
            GetAppDataFolder(folder, true);
        }
    return GetAppDataFolder(product, false);
}

CString CLWApp::GetOptionsFilePath(int kind)
{
    // Every kind other than 0 means the program folder. An empty folder gives an empty path, so
    // that the bare file name is not looked up in the current directory.
    const CString folder = kind == 0 ? GetDataFolder() : GetProgramFolder();
    return folder.IsEmpty() ? CString() : folder + GetOptionsFileName();
}

CString CLWApp::GetDocumentsFolder()
{
    return GetMyDocumentsFolder(nullptr, false);
}

CString CLWApp::GetPicturesFolder()
{
    return GetMyPicturesFolder(nullptr, false);
}

CString CLWApp::GetUILanguageName(bool shortForm)
{
    if (m_pOptions)
    {
        try
        {
            MSXML2::IXMLDOMNodePtr root = m_pOptions->GetRootNode();
            if (root)
            {
                MSXML2::IXMLDOMNodeListPtr languages = root->selectNodes(L".//Languages");
                // The option is trusted only when the document has exactly one Languages element.
                // In the other cases, and on a COM error, the locale decides. shortForm affects
                // that fallback alone.
                if (languages && languages->Getlength() == 1)
                    return OptionText(m_pOptions->GetProgramOption(L"Language", true));
            }
        }
        catch (const _com_error&)
        {
        }
    }
    return GetLocaleText(shortForm);
}

CString CLWApp::GetHelpFolder()
{
    const CString program = GetProgramFolder();
    const CString folder = program + L"docs/" + GetUILanguageName(true) + L"/";
    // Tests for the index page rather than the folder, so a language folder without that page
    // falls back to English.
    if (FileExists(folder + L"index.htm"))
        return folder;
    return program + L"docs/en/";
}

snap::DialogFolders CLWApp::GetDialogFolders()
{
    return {GetDataFolder().str(), GetProgramFolder().str(), GetHelpFolder().str(),
            GetProductName(false).str()};
}

snap::Translator CLWApp::GetTranslator()
{
    return snap::Translator(GetLanguageManager());
}

bool CLWApp::RestoreDefaultOptions()
{
    // FALSE lets the copy replace the existing user file.
    const bool copied = CopyFileW(GetOptionsFilePath(1), GetOptionsFilePath(0), FALSE) != FALSE;
    // Done whether or not the copy succeeded, so the options in memory match the file on disk
    // again.
    if (m_pOptions)
        m_pOptions->Load();
    return copied;
}

void CLWApp::SetAutoStart()
{
    if (!m_pOptions)
        return;
    CRegistry reg;
    reg.m_hRoot = HKEY_CURRENT_USER;
    if (!reg.Open(kRunKey, KEY_READ | KEY_WRITE))
        return;
    // The stored text is compared exactly, so an absent or unexpected value leaves the Run entry
    // as it is.
    const CString choice = OptionText(m_pOptions->GetProgramOption(L"AddProgramToStartupGroup", false));
    if (choice == L"0")
        reg.DeleteValue(GetProductName(true));
    else if (choice == L"1")
    {
        // The value is a command line: a path with blanks must stay one argument.
        const std::wstring program = snap::GetExecutablePath();
        if (!program.empty())
            reg.SetStringValue(GetProductName(true), snap::QuoteCommandLineArgument(program).c_str());
    }
    reg.Close();
}

void CLWApp::RestartIfRequested()
{
    if (!m_bRestartRequested)
        return;
    const std::wstring program = snap::GetExecutablePath();
    if (program.empty())
        return;
    // A copy of the program under another name does not restart itself.
    const std::wstring expected = snap::JoinPath(snap::PathFolder(program), GetProductName(true).str());
    if (snap::CompareNoCase(expected, program) != 0)
        return;
    PROCESS_INFORMATION process{};
    // The null command line is what starts the program without arguments. Both returned handles
    // belong to this process and are closed, which does not end the new one.
    if (CreateProcessW(program.c_str(), nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr,
                       &process))
    {
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    // Gives the new process time to come up before the derived class is asked to activate it.
    Sleep(1000);
    ActivateRunningInstance();
}

void CLWApp::RegisterEventSource()
{
    CRegistry reg;
    reg.m_hRoot = HKEY_LOCAL_MACHINE;
    DWORD disposition = 0;
    if (reg.CreateKey(CString(kEventLogKey) + GetProductName(true), nullptr, 0, KEY_WRITE, nullptr,
                      &disposition) &&
        disposition == REG_CREATED_NEW_KEY)
    {
        std::vector<uint8_t> file =
            snap::Utf16LeBytesFromWide((GetProgramFolder() + L"EventLogMessage.dll").str());
        // SetValueRaw is given plain bytes, so the terminator is added by hand: two zero bytes
        // make one UTF-16 null.
        file.push_back(0);
        file.push_back(0);
        reg.SetValueRaw(L"EventMessageFile", REG_EXPAND_SZ, file.data(), static_cast<DWORD>(file.size()));
        reg.SetDwordValue(L"TypesSupported", 7);
    }
    reg.Close();
}

void CLWApp::RunAdministrationSheet(CWnd* parent)
{
    // The sheet comes from a virtual factory, so a derived class can supply its own; ownership
    // passes to this method.
    CAdministrationTabControl* sheet = CreateAdministrationSheet(parent);
    sheet->Run();
    delete sheet;
}

void CLWApp::WriteLog(LPCWSTR format, ...)
{
    if (m_logPath.IsEmpty() || !format)
        return;
    va_list args;
    va_start(args, format);
    // Formatted and converted to UTF-8 before the file is opened. No line break is added, so
    // callers put it in the format.
    const std::string bytes = snap::Utf8FromWide(snap::FormatWinV(format, args));
    va_end(args);
    // Opened and closed for each entry, so no handle stays open between calls. Append access puts
    // the text at the end, and a log file deleted meanwhile is created again.
    const HANDLE file = CreateFileW(m_logPath, FILE_APPEND_DATA, FILE_SHARE_READ, snap::OwnerOnlyAccess(),
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    WriteAll(file, bytes);
    CloseHandle(file);
}

CProductInfo::CProductInfo(CLWApp& app) : m_app(app)
{
    const CString company = L"Software\\" + app.GetCompanyFolderName();
    // The company key is handled before the product key below it, under the user root first.
    // Results of CreateKey are ignored because the machine root is often not writable.
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE})
        for (const CString& path : {company, ProductKeyPath(app)})
        {
            CRegistry reg;
            reg.m_hRoot = root;
            if (!reg.Open(path, KEY_READ))
                reg.CreateKey(path, nullptr, 0, KEY_ALL_ACCESS);
        }
}

CString CProductInfo::ReadConfigValue(LPCWSTR key)
{
    wchar_t buffer[MAX_PATH];
    const CString file = m_app.GetDataFolder() + kConfigFileName;
    // The empty default makes a missing file, section or key look the same as an empty value,
    // which is what the callers' fallbacks test for. Longer values are cut to fit the buffer.
    GetPrivateProfileStringW(L"ProductInformation", key, L"", buffer, MAX_PATH, file);
    return buffer;
}

CString CProductInfo::GetProductURL()
{
    return ReadConfigValue(L"ProductURL");
}

CString CProductInfo::GetSupportEmail()
{
    return ReadConfigValue(L"SupportEmail");
}
