// The capture data folder and the program's temporary output files.
//
// The capture data folder is <temporary folder><company word>/<product name>/, where the
// temporary folder is the private, persistent per-user folder (GetTempFolder): it holds every
// temporary output, files that can be made again. Both levels are made private to the user
// (0700; a link or a folder of another user is refused).
//
// The collection folder, $XDG_DATA_HOME/snapcrest/, holds what cannot be made again: the
// collection file "ImageCache.bin" and the collection's "sourceimage_" files. Cache cleaners
// empty the cache, so the collection is not kept there; older versions kept it in the capture
// data folder, and MoveCollectionFromDataFolder brings it over.
//
// Temporary outputs are named <data folder><prefix of the kind><number><extension>. The
// number starts at the tick count; the file is created empty and exclusively (0600) before
// the path is returned, so two requests within one tick never get the same name (the second
// takes the next free number). The caller writes the file over it.
//
// GUI thread only: the numbered-name counter is not guarded.
#pragma once

#include "platform/win32/headless/CString.h"

#include <map>

// Output kinds and their file-name prefixes.
enum OutputFileKind
{
    OutputKindClip = 0,  // "captureclip": not made any more, only cleaned up
    OutputKindJpg = 1,   // "SnapcrestImage", ".jpg"
    OutputKindImage = 2, // "SnapcrestImage", the caller's extension
    OutputKindHtml = 3,  // "SnapcrestHTML", ".html"
    OutputKindPdf = 4,   // "SnapcrestPDF", ".pdf"
    OutputKindTxt = 5,   // "SnapcrestTXT", ".txt"
};
using OutputFilePrefixMap = std::map<int, CString>;
const OutputFilePrefixMap& OutputFilePrefixes();

// The capture data folder with a trailing "/"; empty (with the last error set) when it
// cannot be made private to the user: missing and not creatable, a link, or a folder of
// another user. Callers then have nowhere to write and their file operations fail.
CString GetCaptureDataFolder();

// The collection folder with a trailing "/", made private as the capture data folder is;
// empty (with the last error set) when it cannot be.
CString GetCollectionFolder();

// A new, empty temporary output file of the kind (a kind without a prefix gives the bare
// number); extension with its dot. Empty when no file could be created in the data folder.
CString MakeTempOutputPath(int kind, LPCWSTR extension);
CString MakeTempJpgPath();
CString MakeTempPathOfKind(LPCWSTR extension);
CString MakeTempHtmlPath();
CString MakeTempPdfPath();
CString MakeTempTxtPath();

// Deletes the temporary outputs of every prefix in the data folder that were created at
// least one day ago, or all of them with all. Files that cannot be deleted are skipped.
// The collection's files never match a prefix. Returns 0.
int CleanTempFolders(bool all);

// base + counter + "." + extension (extension without its dot), the first such path with no
// file; the process-wide counter starts at 1 and keeps its value for the next call.
CString MakeNumberedFileName(LPCWSTR base, LPCWSTR extension);

// Where the PDF writer finds the program's folders.
class CAppEnvironment
{
public:
    virtual ~CAppEnvironment() = default;
    // The colour-profile folder of the system.
    virtual CString GetBaseFolder();
    // Nothing (an empty text).
    virtual CString GetReserved();
    // "VarnelDocuments".
    virtual CString GetCompanyFolderWord();
};

class CAppEnvironmentEx : public CAppEnvironment
{
public:
    // The folder of the program file, without a trailing "/".
    CString GetBaseFolder() override;
};

// The one environment object of the process (a CAppEnvironmentEx).
CAppEnvironment* GetAppEnvironment();
