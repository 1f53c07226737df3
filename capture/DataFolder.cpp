/*
 * Finds and makes the private folders that captures write to, and hands out file names. A
 * temporary output is reserved by creating it empty under its kind's prefix and a number, and
 * cleaning finds it again through the same prefix table, so both depend on that one map. Numbered
 * names, by contrast, are only checked against the disk and not reserved. The environment classes
 * answer folder questions from the system and the program's own path.
 */
#include "capture/DataFolder.h"
#include "capture/ProductName.h"

#include "framework/FolderInfo.h"

#include "platform/win32/headless/FileFind.h"
#include "platform/win32/headless/FileHandle.h"
#include "platform/win32/headless/FileOps.h"
#include "platform/win32/headless/Handle.h"
#include "platform/win32/headless/KnownFolders.h"
#include "platform/win32/headless/Module.h"
#include "platform/win32/headless/Path.h"
#include "platform/win32/headless/Time.h"

namespace
{
// A FILETIME counts units of 100 ns, 10,000,000 a second, so a day is 864,000,000,000 of them.
constexpr uint64_t kFileTimeUnitsPerDay = 86400ull * 10000000ull;
// Enough for every name of one tick count to be taken many times over; a folder where
// that many fail is not one we can write into.
constexpr int kMaxNameAttempts = 10000;

int g_numberedNameCounter = 1;

// A temporary output's extension stays a file-name suffix: it cannot name another folder.
bool IsSafeExtension(LPCWSTR extension)
{
    return !extension ||
           (std::wcschr(extension, L'/') == nullptr && std::wcschr(extension, L'\\') == nullptr);
}

uint64_t LocalFileTimeOf(const FILETIME& utc)
{
    FILETIME local;
    if (!FileTimeToLocalFileTime(&utc, &local))
        return snap::FileTimeToU64(utc);
    return snap::FileTimeToU64(local);
}
} // namespace

const OutputFilePrefixMap& OutputFilePrefixes()
{
    // Two kinds share SnapcrestImage, so CleanTempFolders searches that prefix twice; the second
    // pass meets only what the first left.
    static const OutputFilePrefixMap prefixes{
        {OutputKindClip, CString(L"captureclip")},     {OutputKindJpg, CString(L"SnapcrestImage")},
        {OutputKindImage, CString(L"SnapcrestImage")}, {OutputKindHtml, CString(L"SnapcrestHTML")},
        {OutputKindPdf, CString(L"SnapcrestPDF")},     {OutputKindTxt, CString(L"SnapcrestTXT")},
    };
    return prefixes;
}

CString GetCaptureDataFolder()
{
    const CString temp = GetTempFolder(false);
    if (temp.IsEmpty())
        return CString();
    const CString company(kSnapcrestCompanyWord), product(kSnapcrestProductName);
    // The company word is appended without a separator, so the temporary folder's path must
    // already end with one.
    const CString folder = temp + company + L"/" + product + L"/";
    // Private like the temporary folder itself: the collection's images are the user's. A
    // level that is a link or another user's folder would send every write elsewhere, so
    // then there is no data folder at all.
    if (!snap::EnsurePrivateFolder(snap::JoinPath(temp.str(), company.str())) ||
        !snap::EnsurePrivateFolder(folder.str()))
        return CString();
    return folder;
}

CString GetCollectionFolder()
{
    const std::wstring folder = snap::JoinPath(snap::GetUserDataFolder(), L"snapcrest");
    if (!snap::EnsurePrivateFolder(folder))
        return CString();
    return CString((folder + L"/").c_str());
}

CString MakeTempOutputPath(int kind, LPCWSTR extension)
{
    if (!IsSafeExtension(extension))
    {
        SetLastError(ERROR_INVALID_NAME);
        return CString();
    }
    const CString folder = GetCaptureDataFolder();
    if (folder.IsEmpty())
        return CString();
    const auto prefix = OutputFilePrefixes().find(kind);
    // A kind that is not in the map gets the bare number, which no prefix in CleanTempFolders
    // matches.
    const CString start = folder + (prefix != OutputFilePrefixes().end() ? prefix->second : CString());
    DWORD number = GetTickCount();
    for (int attempt = 0; attempt < kMaxNameAttempts; ++attempt, ++number)
    {
        CString path;
        path.Format(L"%s%u%s", start.GetString(), number, extension ? extension : L"");
        // CREATE_NEW tests and creates in one step, so two programs cannot both take one name.
        // With 5000 taken, the next try is 5001.
        const HANDLE file = CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ, snap::OwnerOnlyAccess(),
                                        CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE)
        {
            CloseHandle(file);
            return path;
        }
        // Only a taken name is worth another number; other errors end the search at once.
        if (GetLastError() != ERROR_FILE_EXISTS)
            return CString();
    }
    SetLastError(ERROR_FILE_EXISTS);
    return CString();
}

CString MakeTempJpgPath()
{
    return MakeTempOutputPath(OutputKindJpg, L".jpg");
}
CString MakeTempPathOfKind(LPCWSTR extension)
{
    return MakeTempOutputPath(OutputKindImage, extension);
}
CString MakeTempHtmlPath()
{
    return MakeTempOutputPath(OutputKindHtml, L".html");
}
CString MakeTempPdfPath()
{
    return MakeTempOutputPath(OutputKindPdf, L".pdf");
}
CString MakeTempTxtPath()
{
    return MakeTempOutputPath(OutputKindTxt, L".txt");
}

int CleanTempFolders(bool all)
{
    const CString folder = GetCaptureDataFolder();
    if (folder.IsEmpty())
        return 0;
    FILETIME nowUtc;
    GetSystemTimeAsFileTime(&nowUtc);
    const uint64_t now = LocalFileTimeOf(nowUtc);
    for (const auto& [kind, prefix] : OutputFilePrefixes())
    {
        WIN32_FIND_DATAW found;
        HANDLE search = FindFirstFileW((folder + prefix + L"*.*").GetString(), &found);
        if (search == INVALID_HANDLE_VALUE)
            continue;
        do
        {
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                continue;
            const uint64_t created = LocalFileTimeOf(found.ftCreationTime);
            // The first test keeps the unsigned subtraction from wrapping for a file dated in the
            // future. The division drops part days: a file 23 hours old gives 0 and stays, one 25
            // hours old gives 1 and goes.
            const bool dayOld = now > created && (now - created) / kFileTimeUnitsPerDay >= 1;
            if (all || dayOld)
                DeleteFileW((folder + found.cFileName).GetString());
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    return 0;
}

CString MakeNumberedFileName(LPCWSTR base, LPCWSTR extension)
{
    CString path;
    for (;;)
    {
        // Base shot and extension png give shot1.png, or shot2.png when that exists. The counter
        // moves only past taken names and no file is made here, so a second call before the caller
        // saves returns the same path.
        path.Format(L"%s%d.%s", base ? base : L"", g_numberedNameCounter, extension ? extension : L"");
        // A dangling link counts as taken: saving over it would write where it points.
        if (!snap::PathEntryExists(path.str()))
            return path;
        ++g_numberedNameCounter;
    }
}

CString CAppEnvironment::GetBaseFolder()
{
    wchar_t folder[MAX_PATH];
    DWORD size = sizeof(folder);
    // GetColorDirectoryW takes the buffer size in bytes, not characters.
    if (!GetColorDirectoryW(nullptr, folder, &size))
        return CString();
    return CString(folder);
}

CString CAppEnvironment::GetReserved()
{
    return CString();
}

CString CAppEnvironment::GetCompanyFolderWord()
{
    return CString(kSnapcrestCompanyWord);
}

CString CAppEnvironmentEx::GetBaseFolder()
{
    wchar_t path[MAX_PATH];
    const DWORD n = GetModuleFileNameW(GetModuleHandleW(nullptr), path, MAX_PATH);
    // A result of MAX_PATH means the path was cut short, so it is refused rather than used as a
    // wrong folder.
    if (n == 0 || n >= MAX_PATH)
        return CString();
    return CString(snap::PathFolder(path));
}

CAppEnvironment* GetAppEnvironment()
{
    // Built on the first call and owned here, so callers must not delete it. GetBaseFolder is
    // virtual and gives the program's folder even through the base pointer.
    static CAppEnvironmentEx environment;
    return &environment;
}
