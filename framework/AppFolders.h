// The application's own folders and the paths of the options file, as the services of the
// framework need them before the application object exists (the options store is made
// first thing at start-up). The program folder holds the shipped data (KnownFolders.h:
// $SNAPCREST_PROGRAM_DIR, the installed share folder, or the build tree's resources); the
// data folder is "VarnelDocuments/Snapcrest" below the per-user application-data folder.
// Folders come with a trailing "/"; an empty result means the folder cannot be had.
// Once the application exists, the host it gives answers (CLWApp), so the options file
// follows a retargeted data folder as well.
#pragma once

#include "platform/win32/headless/CString.h"

// The company folder word and the product name, run together, that name the data folder.
extern const wchar_t* const kCompanyFolderName;
extern const wchar_t* const kProductFolderName;
extern const wchar_t* const kOptionsFileName;

CString GetProgramDataFolder();
// The per-user data folder, created when missing.
CString GetUserDataFolder();
// kind 0: the user's working copy in the data folder; kind 1: the shipped copy in the
// program folder. Empty when the folder cannot be had.
CString GetOptionsFilePath(int kind);

// What the application answers about itself to the framework's services whose calls carry
// no application: the options store (made with nothing but its load flag, and asked for the
// options file from static operations too) and the folder service (GetAppDataFolder, which
// reads the product key's "RetargetedAppData"). Everything else is given what it needs by
// its maker (a described dialog its folders: DialogFolders.h). The application gives its
// host when it is made and takes it back when it goes (CLWApp), so these services never
// reach up to the application object; without a host they answer as before the
// application exists. The host may be fetched on any thread; it lives as long as the
// application that gave it (the one made last), and its answers are the application's,
// with their threading.
class IAppFolderHost
{
public:
    virtual ~IAppFolderHost() = default;
    // "Software\<company word>\<product name run together>".
    virtual CString GetProductKeyPath() = 0;
    // The per-user data folder, retargeted or not; it exists after the call.
    virtual CString GetDataFolder() = 0;
    virtual CString GetOptionsFilePath(int kind) = 0;
};

namespace snap
{
// host may be null: no application. Only the application base (CLWApp) sets it.
void SetAppFolderHost(IAppFolderHost* host);
IAppFolderHost* GetAppFolderHost();
} // namespace snap
