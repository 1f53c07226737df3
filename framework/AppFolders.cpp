#include "framework/AppFolders.h"

#include "framework/FolderInfo.h"
#include "framework/LWApp.h"

#include "platform/win32/KnownFolders.h"
#include "platform/win32/Path.h"

const wchar_t* const kCompanyFolderName = L"VarnelDocuments";
const wchar_t* const kProductFolderName = L"Snapcrest";
const wchar_t* const kOptionsFileName = L"options.xml";

CString GetProgramDataFolder()
{
    const std::wstring folder = snap::GetProgramFolder();
    return folder.empty() ? CString() : CString(snap::PathWithTrailingSlash(folder));
}

CString GetUserDataFolder()
{
    if (CLWApp* app = GetLWApp())
        return app->GetDataFolder();
    return GetAppDataFolder(snap::JoinPath(kCompanyFolderName, kProductFolderName).c_str(), false);
}

CString GetOptionsFilePath(int kind)
{
    if (CLWApp* app = GetLWApp())
        return app->GetOptionsFilePath(kind);
    const CString folder = kind == 0 ? GetUserDataFolder() : GetProgramDataFolder();
    return folder.IsEmpty() ? CString() : folder + kOptionsFileName;
}
