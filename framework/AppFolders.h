// The application's own folders and the paths of the options file, as the services of the
// framework need them before the application object exists (the options store is made
// first thing at start-up). The program folder holds the shipped data (KnownFolders.h:
// $SNAPCREST_PROGRAM_DIR, the installed share folder, or the build tree's resources); the
// data folder is "VarnelDocuments/Snapcrest" below the per-user application-data folder.
// Folders come with a trailing "/"; an empty result means the folder cannot be had.
// Once the application object exists, its folders and file names answer (CLWApp), so the
// options file follows a retargeted data folder as well.
#pragma once

#include "platform/win32/CString.h"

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
