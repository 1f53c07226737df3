// The user's folders and questions about paths. Folders are returned with a trailing "/",
// the form callers join names to; where a "test" flag is taken, the answer is instead the
// writing test's "ok" or "failed" for that folder. Failures give an empty text or FALSE.
#pragma once

#include "platform/win32/headless/CString.h"

// TRUE for a folder, for a path where nothing exists, and for a file that can be opened for
// reading and that no other open file holds a lock on (flock or a record lock of the whole
// file); FALSE for a locked file or one that cannot be opened.
BOOL IsPathAvailable(LPCWSTR path);
// "ok" when a file can be created and written in the folder, else "failed". The probe is a
// file of a name of its own ("testfile-XXXXXX.tst"), created exclusively and removed again,
// so no file of the user's is ever touched.
CString IsFolderWritable(LPCWSTR folder);
// The path unchanged: there are no short names to expand here.
CString GetLongPath(LPCWSTR path);
// The shell folder of folderId, else of secondId, with its subfolder (created when
// missing) when one is given.
CString GetSpecialFolder(int folderId, int secondId, LPCWSTR subfolder);
CString GetMyDocumentsFolder(LPCWSTR subfolder, bool test);
CString GetMyPicturesFolder(LPCWSTR subfolder, bool test);
// The private temporary folder (GetTempPathW).
CString GetTempFolder(bool test);
// "RetargetedAppData" of the product key (the current user's, else the local machine's),
// read once per process, with the subfolder below it created when missing; empty when the
// value is not set or there is no application object.
CString GetRetargetedDataFolder(LPCWSTR subfolder);
// The retargeted data folder, else the application-data folder, with the subfolder.
CString GetAppDataFolder(LPCWSTR subfolder, bool test);

namespace snap
{
// Forgets the retargeted folder read so far, so that the next call reads it again (tests).
void ResetRetargetedDataFolderForTesting();
} // namespace snap
