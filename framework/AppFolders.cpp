/*
 * Works out the folders and the options file path, asking the registered host first and falling
 * back on fixed names when there is none. The host pointer is atomic because it may be read from
 * other threads.
 */
#include "framework/AppFolders.h"

#include "framework/FolderInfo.h"

#include "platform/win32/headless/KnownFolders.h"
#include "platform/win32/headless/Path.h"

#include <atomic>

const wchar_t* const kCompanyFolderName = L"VarnelDocuments";
const wchar_t* const kProductFolderName = L"Snapcrest";
const wchar_t* const kOptionsFileName = L"options.xml";

namespace
{
std::atomic<IAppFolderHost*> g_host{nullptr};
} // namespace

namespace snap
{
void SetAppFolderHost(IAppFolderHost* host)
{
    g_host.store(host);
}

IAppFolderHost* GetAppFolderHost()
{
    return g_host.load();
}
} // namespace snap

CString GetProgramDataFolder()
{
    const std::wstring folder = snap::GetProgramFolder();
    return folder.empty() ? CString() : CString(snap::PathWithTrailingSlash(folder));
}

CString GetUserDataFolder()
{
    if (IAppFolderHost* host = snap::GetAppFolderHost())
        return host->GetDataFolder();
    return GetAppDataFolder(snap::JoinPath(kCompanyFolderName, kProductFolderName).c_str(), false);
}

CString GetOptionsFilePath(int kind)
{
    if (IAppFolderHost* host = snap::GetAppFolderHost())
        return host->GetOptionsFilePath(kind);
    // Only kind 0 means the user's folder; any other value falls to the program folder.
    const CString folder = kind == 0 ? GetUserDataFolder() : GetProgramDataFolder();
    // Without the check, an empty folder would give a bare file name, relative to the current
    // directory.
    return folder.IsEmpty() ? CString() : folder + kOptionsFileName;
}
