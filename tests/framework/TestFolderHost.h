// The folder answers of an application named "Snapcrest" (AppFolders.h), given to the
// framework's services while the object lives, as the application object gives its own: for
// tests of what runs below the application, without one.
#pragma once

#include "framework/AppFolders.h"
#include "framework/FolderInfo.h"

#include "platform/win32/headless/Path.h"

class TestFolderHost : public IAppFolderHost
{
public:
    TestFolderHost() { snap::SetAppFolderHost(this); }
    ~TestFolderHost() override
    {
        if (snap::GetAppFolderHost() == this)
            snap::SetAppFolderHost(nullptr);
    }
    TestFolderHost(const TestFolderHost&) = delete;
    TestFolderHost& operator=(const TestFolderHost&) = delete;

    CString GetProductKeyPath() override
    {
        return CString(L"Software\\") + kCompanyFolderName + L"\\" + kProductFolderName;
    }
    CString GetDataFolder() override
    {
        return GetAppDataFolder(snap::JoinPath(kCompanyFolderName, kProductFolderName).c_str(), false);
    }
    CString GetOptionsFilePath(int kind) override
    {
        const CString folder = kind == 0 ? GetDataFolder() : GetProgramDataFolder();
        return folder.IsEmpty() ? CString() : folder + kOptionsFileName;
    }
};
