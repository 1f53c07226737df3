// The entry points of the library, the only symbols it exports (exports.map): a host
// (our shell-extension host) loads the library and calls them by name.
#include "platform/com/Unknown.h"
#include "platform/win32/headless/Module.h"
#include "shellext/VarnelExpExtApp.h"

#define HEARTHLET_EXPORT extern "C" __attribute__((visibility("default")))

HEARTHLET_EXPORT BOOL DllMain(HINSTANCE, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_DETACH)
        GetModule().Term();
    return TRUE;
}

HEARTHLET_EXPORT HRESULT DllCanUnloadNow()
{
    return GetModule().DllCanUnloadNow();
}

HEARTHLET_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** object)
{
    return GetModule().GetClassObject(clsid, riid, object);
}

HEARTHLET_EXPORT HRESULT DllRegisterServer()
{
    return GetModule().RegisterServer(
        snap::GetModulePathOf(reinterpret_cast<const void*>(&DllRegisterServer)));
}

HEARTHLET_EXPORT HRESULT DllUnregisterServer()
{
    return GetModule().UnregisterServer();
}
