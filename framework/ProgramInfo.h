// Questions about other programs, for the support report and for offering text capture.
// The Windows programs asked about are found through the classes root, which on this
// system names none of them: their answers are the "not installed" ones unless a key of
// theirs is there. Failures give an empty text, 0 or FALSE.
#pragma once

#include "platform/win32/headless/CString.h"
#include "platform/win32/headless/WinReg.h"

// Text recognition is available: our OCR module over libtesseract loads (tried once per
// process) and its English data is there ("eng.traineddata" in $TESSDATA_PREFIX when set,
// else in the system's tessdata folder), or a test installed an engine
// (platform/ocr/OcrLibrary.h).
BOOL IsModiInstalled();
// The default value of "CLSID\{54AF9350-1923-11D3-9CA4-00C04F72C514}\Version" below root
// (the classes root, unless a test names another).
CString GetMdacVersion(HKEY root = HKEY_CLASSES_ROOT);
// The number after the last "." of the default value of "Word.Application\CurVer"; else 7
// when the program id "Word.Basic" has a class id, else 0.
int GetWordVersion();
CString GetWordServerVersion();
CString GetAcrobatInfo();
CString GetInternetExplorerInfo();
