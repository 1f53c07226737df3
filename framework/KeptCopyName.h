// The name a damaged file is kept under when it is set aside, so that nothing the user had is
// lost: the file's name with ".damaged-", the local time and, from the second attempt within
// one second on, a number, before its extension ("options.damaged-20250102-130405.xml",
// "options.damaged-20250102-130405-2.xml").
#pragma once

#include "platform/win32/headless/CString.h"

CString KeptCopyName(const CString& path, int attempt);

// Moves the file at path to the first free KeptCopyName (a rename: nothing is overwritten);
// the new name, or empty when it could not be moved (the last error set).
CString SetFileAside(const CString& path);
