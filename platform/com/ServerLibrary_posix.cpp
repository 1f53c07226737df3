/*
 * Puts dlopen, dlsym and dlclose behind the Windows-shaped loading calls and keeps the text of a
 * failed load per thread.
 */
#include "platform/com/ServerLibrary.h"

#include "platform/win32/headless/Path.h"
#include "platform/win32/headless/TextConv.h"

#include <dlfcn.h>

namespace
{
// A successful load does not clear this, so it describes the latest call only when that call
// returned null.
thread_local std::wstring t_loadError;
}

HINSTANCE CoLoadLibrary(LPWSTR name, BOOL)
{
    if (!name || !name[0])
    {
        t_loadError = L"no library named";
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    void* library = dlopen(snap::NativePath(name).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library)
    {
        // dlerror forgets its message once read, so the text is copied out here.
        const char* text = dlerror();
        t_loadError = text ? snap::WideFromUtf8(text) : L"the library cannot be loaded";
        SetLastError(ERROR_MOD_NOT_FOUND);
    }
    return static_cast<HINSTANCE>(library);
}

void CoFreeLibrary(HINSTANCE library)
{
    if (library)
        dlclose(library);
}

namespace snap
{
void* GetLibraryProc(HINSTANCE library, const char* name)
{
    return library && name ? dlsym(library, name) : nullptr;
}

std::wstring GetLibraryLoadError()
{
    return t_loadError;
}
} // namespace snap
