// Loading an in-process server's library, as a host does before it calls the exports:
// CoLoadLibrary over the system's loader (symbols resolved at once, kept to the library).
// The library's own start-up (DllMain) is the host's to call, as Windows' loader would.
// Thread-safe.
#pragma once

#include "platform/win32/headless/WinTypes.h"

#include <string>

// null when the library cannot be loaded; snap::GetLibraryLoadError() says why.
HINSTANCE CoLoadLibrary(LPWSTR name, BOOL autoFree);
void CoFreeLibrary(HINSTANCE library);

namespace snap
{
// The exported symbol name of a library from CoLoadLibrary; null when it has none.
void* GetLibraryProc(HINSTANCE library, const char* name);
// The loader's text for the last failure to load on this thread.
std::wstring GetLibraryLoadError();
} // namespace snap
