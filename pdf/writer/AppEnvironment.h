// The program environment as the PDF library asks it for folders: one process-wide
// CAppEnvironmentEx, reached through GetAppEnvironment. The base answers its first
// operation with the system's colour folder; the program's environment answers it with
// the program folder, which is what the colour-profile search (ICMConverter.h) relies on.
// Nothing here fails: an empty folder only makes the later file tests fail.
// Threads: the instance holds no state and may be used from any thread.
#pragma once

#include <string>

namespace PDFExport
{
class CAppEnvironment
{
public:
    virtual ~CAppEnvironment() = default;
    // The system's colour-profile folder (GetColorDirectoryW), without a trailing "/".
    virtual std::wstring GetColorDirectory() const;
    // The folder word of the maker below the shared application-data folder.
    virtual std::wstring GetCompanyFolderName() const { return L"VarnelDocuments"; }
};

class CAppEnvironmentEx : public CAppEnvironment
{
public:
    // The program folder (snap::GetProgramFolder, with its SNAPCREST_PROGRAM_DIR seam).
    std::wstring GetColorDirectory() const override { return GetProgramFolder(); }
    std::wstring GetProgramFolder() const;
};

// The one environment of the process.
CAppEnvironment& GetAppEnvironment();
} // namespace PDFExport
