// CLWApp: the framework's base of the program's application object. It provides what every
// program of the family needs at start-up and exit — the single-instance test, the product's
// folders and registry key, the product-information file, the interface language, the log
// file, the options file's shipped copy, the autostart entry, a restart of the program — and
// leaves the product's identity (names, default addresses) to the derived application,
// which calls these services from its own InitInstance and ExitInstance in its own order.
//
// Folders end with "/". The program folder is the one with the shipped data (options.xml,
// config.dat, docs/, commonui.xml; KnownFolders.h); the program file itself is the running
// executable (/proc/self/exe), which restarts and the autostart entry name.
// The product key is "Software\<company word>\<product name run together>" under
// HKEY_CURRENT_USER (and HKEY_LOCAL_MACHINE where it may be written).
//
// One object per process, reached through GetLWApp(); GUI thread only.
#pragma once

#include "framework/DialogFolders.h"
#include "framework/SNCommandLineInfo.h"
#include "framework/Translator.h"

#include "platform/mfc/WinApp.h"
#include "platform/win32/headless/CString.h"

#include <memory>

class CAdministrationTabControl;
class IAppFolderHost;
class CLanguageManager;
class CLWUException;
class ILanguageHost;
class CProgramOptions;

class CLWApp : public CWinApp
{
public:
    explicit CLWApp(LPCWSTR appName = nullptr);
    ~CLWApp() override;

    // The framework's part of the start: TRUE.
    BOOL InitInstance() override;
    // Saves and deletes the options when there are any; then the base's exit code.
    int ExitInstance() override;

    // Empties the log path and writes the empty "LogPath" to the product key.
    virtual void ResetLogPath();
    virtual CLanguageManager* GetLanguageManager();
    // The product name run together (for files, keys, mutexes, windows) or with blanks.
    virtual CString GetProductName(bool runTogether) = 0;
    // The word of the company in folder and key names.
    virtual CString GetCompanyFolderName() = 0;
    // The product name run together.
    virtual CString GetMutexName();
    virtual CString GetDefaultProductURL() = 0;
    // "ProductURL" of config.dat, else the default.
    virtual CString GetProductURL();
    virtual CString GetDefaultSupportEmail() = 0;
    // "SupportEmail" of config.dat, else the default.
    virtual CString GetSupportEmail();
    // When the program folder's config.dat is new to this user (no copy in the data folder,
    // or the shipped one newer): InitAppData, and the shipped config.dat is copied to the
    // data folder with its time, so the next start finds it known. Always true.
    virtual bool CheckDataFiles();
    // Gives up the single-instance mutex; true.
    virtual bool ReleaseResources();
    virtual bool ReleaseInstanceMutex();
    // True for the first instance (or in support mode, without a test); when another
    // instance holds the mutex, ActivateRunningInstance decides.
    virtual bool CheckSingleInstance();
    // With the command line's "Config", the options' language becomes the user's interface
    // language; then the translation maps are loaded. False ends the start.
    virtual bool InitLanguage();
    // In support mode runs the administration sheet and returns true (the start ends).
    virtual bool ShowSupportSheetOnRequest();
    // With the command line's "log": the log file is the switch's first value, else
    // <data folder><product>_log.txt. It is created or emptied and gets the header
    // "\n <product> log started at: h:m:s on month/day/year\n" in local time. "LogPath" of
    // the product key names it (or is emptied when it could not be created). True when
    // logging is on.
    virtual bool OpenLogFile();
    virtual void ShowAboutBox();
    // Runs the administration sheet; its exceptions are swallowed.
    virtual void ShowSupportSheet();
    // False: no running instance is brought forward by the base.
    virtual bool ActivateRunningInstance();
    virtual bool IsRestartRequested();
    virtual bool SetRestartRequested(bool restart);
    virtual bool IsSupportMode();
    // The user's options brought up to the shipped ones with the user's values kept
    // (CProgramOptions::UpdateUserCopy; a copy it cannot read is left as it is) and the
    // loaded options read again; the product keys; the event-log source. True.
    virtual bool InitAppData();
    // <help folder>index.htm.
    virtual CString GetHelpFileName();
    virtual CString GetOptionsFileName();
    // Shows the named warning of the options, when its entry says so.
    virtual void ShowWarning(LPCWSTR name, CWnd* parent);
    // A box with the exception's text, owned by the main window when there is one.
    virtual int ShowMessageBox(const CLWUException& error);
    // The caller runs and deletes the sheet.
    virtual CAdministrationTabControl* CreateAdministrationSheet(CWnd* parent);

    CString GetProgramFolder();
    // The per-user data folder (retargeted, or "<company>/<product>" in the application-data
    // folder); it exists after the call.
    CString GetDataFolder();
    // kind 0: the data folder's options file, kind 1: the program folder's.
    CString GetOptionsFilePath(int kind);
    CString GetDocumentsFolder();
    CString GetPicturesFolder();
    // The current language's Name in the options, else the user locale's language text.
    CString GetUILanguageName(bool shortForm);
    // <program folder>docs/<language>/, or docs/en/ when that has no index.htm.
    CString GetHelpFolder();
    // What the described dialogs that this application makes are given: its data, program
    // and help folders and its product name with blanks.
    snap::DialogFolders GetDialogFolders();
    // What the dialogs, controls and messages that this application makes translate their
    // texts with: its language manager (GetLanguageManager).
    snap::Translator GetTranslator();
    // The shipped options over the user's, loaded again; whether the copy succeeded.
    bool RestoreDefaultOptions();
    // The program option "AddProgramToStartupGroup": "1" writes the autostart value (the
    // program file, quoted when it has blanks), "0" deletes it, anything else changes nothing.
    void SetAutoStart();
    // When a restart was requested and the program file carries the product's name: starts
    // it again without arguments, waits a second and calls ActivateRunningInstance.
    void RestartIfRequested();
    void RegisterEventSource();
    void RunAdministrationSheet(CWnd* parent);
    // Appends the formatted text (printf rules, %s wide) to the log file when logging is on.
    void WriteLog(LPCWSTR format, ...);
    const CString& GetLogPath() const { return m_logPath; }

    CProgramOptions* GetOptions() const { return m_pOptions; }
    // Filled by the derived application's ParseCommandLine.
    CSNCommandLineInfo m_cmdInfo;

protected:
    HANDLE m_hInstanceMutex = nullptr;
    bool m_bRestartRequested = false;
    CString m_logPath;
    // What the language manager asks of the application: names, options, error boxes.
    std::unique_ptr<ILanguageHost> m_languageHost;
    // What the framework's folder helpers ask of the application (AppFolders.h).
    std::unique_ptr<IAppFolderHost> m_folderHost;
    CLanguageManager* m_pLanguageManager;
    // Created and set by the derived application; owned from then on.
    CProgramOptions* m_pOptions = nullptr;
};

// The application object, or nullptr when there is none (or it is not a CLWApp).
CLWApp* GetLWApp();
// The framework's translation: the texts of its dialogs, controls and messages go through
// the application's language manager, so these two reach the application object and only
// the files that scripts/check-house names may call them.
// The application's language manager, or nullptr without an application object.
CLanguageManager* GetAppLanguageManager();
// The item translated by the application's language manager; the item itself without one.
CString TranslateTextItem(LPCWSTR item);

// The product's registry keys and its product-information file "config.dat" (section
// "ProductInformation" in the data folder). Constructing it makes sure the company key and
// the product key exist under HKEY_CURRENT_USER and, where they may be written,
// HKEY_LOCAL_MACHINE. Short-lived; app names the product and its data folder.
class CProductInfo
{
public:
    explicit CProductInfo(CLWApp& app);
    // The key's value, at most 259 characters; empty when the file or key is missing.
    CString ReadConfigValue(LPCWSTR key);
    CString GetProductURL();
    CString GetSupportEmail();

private:
    CLWApp& m_app;
};
