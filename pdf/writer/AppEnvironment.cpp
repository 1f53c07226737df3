/*
 * Answers folder queries for the process through a single environment object, created on the first
 * call of GetAppEnvironment.
 */
#include "pdf/writer/AppEnvironment.h"

#include "platform/win32/headless/FileOps.h"
#include "platform/win32/headless/KnownFolders.h"

#include <vector>

namespace PDFExport
{
std::wstring CAppEnvironment::GetColorDirectory() const
{
    DWORD size = 0;
    // The first call, without a buffer, only asks for the size; it counts bytes, hence the
    // conversions to and from characters.
    GetColorDirectoryW(nullptr, nullptr, &size);
    std::vector<wchar_t> folder(size / sizeof(wchar_t) + 1, L'\0');
    size = static_cast<DWORD>(folder.size() * sizeof(wchar_t));
    return GetColorDirectoryW(nullptr, folder.data(), &size) ? std::wstring(folder.data()) : std::wstring();
}

std::wstring CAppEnvironmentEx::GetProgramFolder() const
{
    return snap::GetProgramFolder();
}

CAppEnvironment& GetAppEnvironment()
{
    static CAppEnvironmentEx environment;
    return environment;
}
} // namespace PDFExport
