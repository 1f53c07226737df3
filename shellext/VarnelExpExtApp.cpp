/*
 * Counts the locks that keep the library loaded, hands out its one class factory, and writes and
 * removes its registry entries. GetClassObject gives a host the factory, whose CreateInstance
 * builds the handler object. The module class has no data of its own: the lock count, the factory
 * pointer and the mutex guarding that pointer are globals here, shared by the factory and the
 * module's methods. Registration and its removal are chains of steps, each run only while the
 * HRESULT so far is a success.
 */
#include "shellext/VarnelExpExtApp.h"

#include "platform/win32/headless/TextConv.h"
#include "platform/win32/headless/WinReg.h"
#include "shellext/ConverterExt.h"
#include "shellext/HearthletIds.h"

#include <atomic>
#include <mutex>
#include <new>
#include <vector>

namespace
{
// DllCanUnloadNow answers S_OK only at zero, so each Lock needs exactly one Unlock; a forgotten
// one keeps the library loaded.
std::atomic<LONG> g_locks{0};

// The one class factory of the module, kept while the module lives. Like a cached factory
// of an ATL module, a reference from outside (more than the module's own) holds a lock.
class CConverterExtFactory final : public IClassFactory
{
public:
    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IClassFactory))
            return E_NOINTERFACE;
        *object = static_cast<IClassFactory*>(this);
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override
    {
        // The module's own reference is 1, so the step from 1 to 2 is the first outside client and
        // takes the lock. A second client (2 to 3) takes none: one lock covers them all.
        const ULONG count = ++m_references;
        if (count == 2)
            GetModule().Lock();
        return count;
    }
    ULONG Release() override
    {
        // Mirrors AddRef: 3 to 2 changes nothing, 2 to 1 means the last outside client has gone
        // and gives the lock back. Nothing is deleted here; Term does that.
        const ULONG count = --m_references;
        if (count == 1)
            GetModule().Unlock();
        return count;
    }
    HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        // An aggregate may only ask for the inner object's own IUnknown.
        if (outer && !IsEqualIID(riid, IID_IUnknown))
            return CLASS_E_NOAGGREGATION;
        auto* created = new (std::nothrow) CConverterExt(outer);
        if (!created)
            return E_OUTOFMEMORY;
        IUnknown* inner = created->NonDelegatingUnknown();
        // The new object starts with no references, so this one holds it while QueryInterface
        // runs. Without an outer object the count is then 2, and 1 after the Release below, or 0
        // when QueryInterface failed. In an aggregate this reference itself passes to the caller.
        inner->AddRef();
        const HRESULT hr = outer ? S_OK : inner->QueryInterface(riid, object);
        if (outer)
            *object = inner;
        else
            inner->Release(); // the caller's reference is the one QueryInterface took
        return hr;
    }
    HRESULT LockServer(BOOL lock) override
    {
        if (lock)
            GetModule().Lock();
        else
            GetModule().Unlock();
        return S_OK;
    }

private:
    std::atomic<ULONG> m_references{1};
};

std::mutex g_factoryLock;
CConverterExtFactory* g_factory = nullptr;

class CRegistryWriter
{
public:
    // Creates key (with its parents) and sets its default value when one is given.
    HRESULT Key(const std::wstring& key, const wchar_t* value = nullptr)
    {
        return Value(key, nullptr, value);
    }
    // Writes one REG_SZ value, creating missing keys on the way. A null name addresses the key's
    // default value; a null value creates the key and writes nothing, as for Programmable.
    HRESULT Value(const std::wstring& key, const wchar_t* name, const wchar_t* value)
    {
        HKEY handle = nullptr;
        LONG r = RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &handle,
                                 nullptr);
        if (r == ERROR_SUCCESS && value)
        {
            const std::vector<uint8_t> bytes = Terminated(value);
            r = RegSetValueExW(handle, name, 0, REG_SZ, bytes.data(), static_cast<DWORD>(bytes.size()));
        }
        if (handle)
            RegCloseKey(handle);
        return HRESULT_FROM_WIN32(static_cast<DWORD>(r));
    }

private:
    static std::vector<uint8_t> Terminated(const std::wstring& text)
    {
        // REG_SZ data is UTF-16LE and its size counts the terminator, so two zero bytes follow the
        // text: "AB" becomes 41 00 42 00 00 00, six bytes.
        std::vector<uint8_t> bytes = snap::Utf16LeBytesFromWide(text);
        bytes.push_back(0);
        bytes.push_back(0);
        return bytes;
    }
};

// Removes key and everything below it; a key that is not there is already removed.
HRESULT DeleteTree(const std::wstring& key)
{
    HKEY handle = nullptr;
    LONG r = RegOpenKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &handle);
    if (r == ERROR_FILE_NOT_FOUND)
        return S_OK;
    if (r != ERROR_SUCCESS)
        return HRESULT_FROM_WIN32(static_cast<DWORD>(r));
    // The names are collected before anything is deleted, since deleting during the enumeration
    // would shift the indexes and skip keys.
    std::vector<std::wstring> children;
    for (DWORD i = 0;; ++i)
    {
        wchar_t name[256];
        // Goes in as the capacity with the terminator and comes out as the length without it, so
        // it is set again in each round.
        DWORD length = 256;
        r = RegEnumKeyExW(handle, i, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (r != ERROR_SUCCESS)
            break;
        children.emplace_back(name, length);
    }
    RegCloseKey(handle);
    // Any other end means the list of children may be incomplete, so nothing is deleted at this
    // level.
    if (r != ERROR_NO_MORE_ITEMS)
        return HRESULT_FROM_WIN32(static_cast<DWORD>(r));
    // RegDeleteKeyW refuses a key that still has subkeys, so the children go first.
    for (const auto& child : children)
        if (const HRESULT hr = DeleteTree(key + L"\\" + child); FAILED(hr))
            return hr;
    r = RegDeleteKeyW(HKEY_CLASSES_ROOT, key.c_str());
    return r == ERROR_FILE_NOT_FOUND ? S_OK : HRESULT_FROM_WIN32(static_cast<DWORD>(r));
}

std::wstring ClassKey()
{
    return std::wstring(L"CLSID\\") + hearthlet::kClassId;
}

std::wstring HandlerKey(const wchar_t* type)
{
    return std::wstring(type) + L"\\ShellEx\\ContextMenuHandlers\\" + hearthlet::kHandlerName;
}

std::wstring DllAppIdKey()
{
    return std::wstring(L"AppID\\") + hearthlet::kModuleName + L".DLL";
}

// The handler and application-id entries.
HRESULT RegisterHandlers()
{
    CRegistryWriter w;
    HRESULT hr = w.Key(std::wstring(L"AppID\\") + hearthlet::kAppId, hearthlet::kModuleName);
    if (SUCCEEDED(hr))
        hr = w.Value(DllAppIdKey(), L"AppID", hearthlet::kAppId);
    for (const wchar_t* type : {L"*", L"Folder"})
    {
        if (SUCCEEDED(hr))
            hr = DeleteTree(HandlerKey(type));
        if (SUCCEEDED(hr))
            hr = w.Key(HandlerKey(type), hearthlet::kClassId);
    }
    return hr;
}

HRESULT UnregisterHandlers()
{
    HRESULT hr = DeleteTree(std::wstring(L"AppID\\") + hearthlet::kAppId);
    if (SUCCEEDED(hr))
        hr = DeleteTree(DllAppIdKey());
    for (const wchar_t* type : {L"*", L"Folder"})
        if (SUCCEEDED(hr))
            hr = DeleteTree(HandlerKey(type));
    return hr;
}

HRESULT RegisterClass(const std::wstring& modulePath)
{
    CRegistryWriter w;
    const std::wstring progId = hearthlet::kProgId, independent = hearthlet::kVersionIndependentProgId;
    const std::wstring cls = ClassKey();
    const std::vector<std::pair<std::wstring, std::pair<const wchar_t*, const wchar_t*>>> values{
        {progId, {nullptr, hearthlet::kFriendlyName}},
        {progId + L"\\CLSID", {nullptr, hearthlet::kClassId}},
        {independent, {nullptr, hearthlet::kFriendlyName}},
        {independent + L"\\CLSID", {nullptr, hearthlet::kClassId}},
        {independent + L"\\CurVer", {nullptr, hearthlet::kProgId}},
    };
    HRESULT hr = S_OK;
    for (const auto& [key, value] : values)
        if (SUCCEEDED(hr))
            hr = w.Value(key, value.first, value.second);
    if (SUCCEEDED(hr))
        hr = DeleteTree(cls);
    // The entries hold bare pointers, modulePath.c_str() among them, so the strings have to
    // outlive the list.
    const std::vector<std::pair<std::wstring, std::pair<const wchar_t*, const wchar_t*>>> classValues{
        {cls, {nullptr, hearthlet::kFriendlyName}},
        {cls, {L"AppID", hearthlet::kAppId}},
        {cls + L"\\ProgID", {nullptr, hearthlet::kProgId}},
        {cls + L"\\VersionIndependentProgID", {nullptr, hearthlet::kVersionIndependentProgId}},
        {cls + L"\\Programmable", {nullptr, nullptr}},
        {cls + L"\\InprocServer32", {nullptr, modulePath.c_str()}},
        {cls + L"\\InprocServer32", {L"ThreadingModel", hearthlet::kThreadingModel}},
        {cls + L"\\TypeLib", {nullptr, hearthlet::kLibraryId}},
    };
    for (const auto& [key, value] : classValues)
        if (SUCCEEDED(hr))
            hr = w.Value(key, value.first, value.second);
    return hr;
}

HRESULT UnregisterClass()
{
    HRESULT hr = DeleteTree(hearthlet::kProgId);
    if (SUCCEEDED(hr))
        hr = DeleteTree(hearthlet::kVersionIndependentProgId);
    if (SUCCEEDED(hr))
        hr = DeleteTree(ClassKey());
    return hr;
}

} // namespace

void CVarnelExpExtApp::Lock()
{
    ++g_locks;
}

void CVarnelExpExtApp::Unlock()
{
    --g_locks;
}

LONG CVarnelExpExtApp::GetLockCount() const
{
    return g_locks.load();
}

HRESULT CVarnelExpExtApp::GetClassObject(REFCLSID clsid, REFIID riid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (!IsEqualCLSID(clsid, CLSID_ConverterExt))
        return CLASS_E_CLASSNOTAVAILABLE;
    // The lock spans creation and QueryInterface: two first callers cannot both make a factory,
    // and Term cannot delete it before the caller's reference is counted.
    std::lock_guard lock(g_factoryLock);
    if (!g_factory)
        g_factory = new (std::nothrow) CConverterExtFactory;
    if (!g_factory)
        return E_OUTOFMEMORY;
    return g_factory->QueryInterface(riid, object);
}

HRESULT CVarnelExpExtApp::DllCanUnloadNow() const
{
    // S_FALSE is a success code too, so callers have to compare with S_OK instead of using
    // SUCCEEDED.
    return g_locks.load() == 0 ? S_OK : S_FALSE;
}

HRESULT CVarnelExpExtApp::RegisterServer(const std::wstring& modulePath)
{
    if (modulePath.empty())
        return SELFREG_E_CLASS;
    const HRESULT hr = RegisterHandlers();
    if (FAILED(hr))
        return hr;
    return RegisterClass(modulePath);
}

HRESULT CVarnelExpExtApp::UnregisterServer()
{
    // The handler keys go before the class, so a failure here leaves the class they name in place.
    const HRESULT hr = UnregisterHandlers();
    if (FAILED(hr))
        return hr;
    return UnregisterClass();
}

void CVarnelExpExtApp::Term()
{
    // Deletes the factory whatever its reference count, so it may run only when no client holds it
    // any more, that is, after DllCanUnloadNow has answered S_OK.
    std::lock_guard lock(g_factoryLock);
    delete g_factory;
    g_factory = nullptr;
}

CVarnelExpExtApp& GetModule()
{
    static CVarnelExpExtApp module;
    return module;
}
