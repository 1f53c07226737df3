/*
 * Gives the program and a few named libraries the look of Win32 modules. Questions about the
 * program itself are answered from /proc and the dynamic loader. LoadLibraryW looks in a fixed
 * table and then in the modules that InstallModule registered, and hands out the address of the
 * matching record as the handle. GetProcAddress and FreeLibrary search the same records for that
 * address, and accept it only while its load count is above zero. One mutex guards both sets of
 * records.
 */
#include "platform/win32/headless/Module.h"

#include "platform/win32/headless/ErrorMessage.h"
#include "platform/win32/headless/Mapi.h"
#include "platform/win32/headless/Path.h"
#include "platform/win32/headless/TextConv.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <dlfcn.h>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <unistd.h>

namespace
{
// A fixed nonzero token that is only compared, not read through. It is in neither module table, so
// GetProcAddress and FreeLibrary do not know it.
const HMODULE kProgramModule = reinterpret_cast<HMODULE>(static_cast<uintptr_t>(0x400000));
}

namespace snap
{
std::wstring GetExecutablePath()
{
    std::string buf(PATH_MAX, '\0');
    for (;;)
    {
        const ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
        if (n < 0)
        {
            SetLastError(Win32ErrorFromErrno(errno));
            return std::wstring();
        }
        // readlink neither terminates the text nor reports a cut. A result that fills the buffer
        // exactly may be incomplete, so the buffer is doubled and the link read again.
        if (static_cast<size_t>(n) < buf.size())
            return PathFromNative(std::string_view(buf.data(), static_cast<size_t>(n)));
        buf.resize(buf.size() * 2);
    }
}

std::wstring GetModulePathOf(const void* address)
{
    Dl_info info{};
    if (!address || dladdr(address, &info) == 0 || !info.dli_fname || !info.dli_fname[0])
    {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return std::wstring();
    }
    // The loader may know the file by a relative or linked name. With a null second argument
    // realpath allocates the result, which must be freed.
    char* real = realpath(info.dli_fname, nullptr);
    if (!real)
    {
        SetLastError(Win32ErrorFromErrno(errno));
        return std::wstring();
    }
    std::wstring path = PathFromNative(real);
    std::free(real);
    return path;
}

std::vector<std::wstring> GetProcessArguments()
{
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::wstring> args;
    size_t start = 0;
    // The kernel ends each argument with a zero byte. For "a", zero, zero, "b", zero the loop
    // yields "a", an empty argument and "b", so empty arguments keep their place. If the file
    // cannot be read, the list is empty.
    while (start < all.size())
    {
        size_t end = all.find('\0', start);
        if (end == std::string::npos)
            end = all.size();
        args.push_back(PathFromNative(std::string_view(all).substr(start, end - start)));
        start = end + 1;
    }
    return args;
}
} // namespace snap

HMODULE GetModuleHandleW(LPCWSTR moduleName)
{
    if (moduleName)
    {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    return kProgramModule;
}

DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size)
{
    if (module && module != kProgramModule)
    {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    const std::wstring path = snap::GetExecutablePath();
    // The last error from GetExecutablePath stays in place.
    if (path.empty())
        return 0;
    if (!buffer || size == 0)
    {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // With size 5 the path "/usr/bin/x" becomes "/usr" and 5 is returned. A path that fits returns
    // less than size, so the two cases can be told apart.
    if (path.size() >= size)
    {
        std::wmemcpy(buffer, path.c_str(), size - 1);
        buffer[size - 1] = L'\0';
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    std::wmemcpy(buffer, path.c_str(), path.size() + 1);
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(path.size());
}

namespace
{
bool MailProgramOnPath()
{
    wchar_t program[MAX_PATH + 1] = L"xdg-email";
    return PathFindOnPathW(program, nullptr) != FALSE;
}

FARPROC MailProcedure(LPCSTR name)
{
    if (name && std::strcmp(name, "MAPISendMail") == 0)
        // Through void (*)(), the type that stands for any function.
        return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&MAPISendMail));
    return nullptr;
}

// A library the layer stands in for. Its address is its handle, so records must not move while the
// program runs.
struct KnownModule
{
    // Must be in lower case, because it is compared with a folded name.
    const wchar_t* name;
    // Loads not yet freed; read and changed under g_knownLock.
    int loads;
    // Whether the module can be loaded now, and the error when it cannot.
    bool (*available)();
    DWORD missing;
    // Null means that it exports nothing, so each lookup ends in ERROR_PROC_NOT_FOUND.
    FARPROC (*procedure)(LPCSTR name);
};
KnownModule g_knownModules[] = {
    {L"riched20.dll", 0, nullptr, ERROR_MOD_NOT_FOUND, nullptr},
    {L"mapi32.dll", 0, &MailProgramOnPath, ERROR_SNAP_NO_MAIL_PROGRAM, &MailProcedure},
};
std::mutex g_knownLock;

HMODULE HandleOf(KnownModule& module)
{
    return reinterpret_cast<HMODULE>(&module);
}

// Modules a test installed; never freed, so that a handle stays a valid key.
struct InstalledModule
{
    std::vector<std::pair<std::string, FARPROC>> exports;
    bool installed = false;
    int loads = 0;
};
// The map is allocated once and not destroyed, so it can still be used while static objects are
// torn down at exit. Callers hold g_knownLock.
std::map<std::wstring, InstalledModule*>& Installed()
{
    static auto* modules = new std::map<std::wstring, InstalledModule*>;
    return *modules;
}

std::wstring Folded(LPCWSTR name)
{
    std::wstring folded = name ? name : L"";
    for (wchar_t& c : folded)
        if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t>(c - L'A' + L'a');
    return folded;
}

// Compares addresses only and never reads through the handle, so an arbitrary value is harmless
// and gives nullptr.
InstalledModule* InstalledOf(HMODULE handle)
{
    for (auto& [name, module] : Installed())
        if (handle == reinterpret_cast<HMODULE>(module))
            return module;
    return nullptr;
}
} // namespace

namespace snap
{
void InstallModule(const std::wstring& name, const std::vector<std::pair<std::string, FARPROC>>& exports)
{
    std::lock_guard lock(g_knownLock);
    // A reference to the map's slot, which is null for a new name. An existing record is reused,
    // so handles given out earlier see the new exports and keep their load count.
    InstalledModule*& module = Installed()[Folded(name.c_str())];
    if (!module)
        module = new InstalledModule;
    module->exports = exports;
    module->installed = !exports.empty();
}
} // namespace snap

HMODULE LoadLibraryW(LPCWSTR name)
{
    const std::wstring folded = Folded(name);
    std::lock_guard lock(g_knownLock);
    // The fixed table comes first, so a module installed under one of its names is not reached.
    for (KnownModule& module : g_knownModules)
        if (folded == module.name)
        {
            // Asked again on each load, so installing or removing the mail program takes effect
            // without a restart. It runs with the lock held.
            if (module.available && !module.available())
            {
                SetLastError(module.missing);
                return nullptr;
            }
            ++module.loads;
            return HandleOf(module);
        }
    if (const auto it = Installed().find(folded); it != Installed().end() && it->second->installed)
    {
        ++it->second->loads;
        return reinterpret_cast<HMODULE>(it->second);
    }
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

HMODULE LoadLibraryA(LPCSTR name)
{
    return LoadLibraryW(snap::WideFromUtf8(name ? name : "").c_str());
}

FARPROC GetProcAddress(HMODULE handle, LPCSTR name)
{
    std::lock_guard lock(g_knownLock);
    // A known module with no loads left is passed over here and then not found among the installed
    // ones, which ends in ERROR_INVALID_HANDLE.
    for (KnownModule& module : g_knownModules)
        if (handle == HandleOf(module) && module.loads > 0)
        {
            const FARPROC procedure = module.procedure ? module.procedure(name) : nullptr;
            if (!procedure)
                SetLastError(ERROR_PROC_NOT_FOUND);
            return procedure;
        }
    InstalledModule* module = InstalledOf(handle);
    if (!module || module->loads == 0)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    for (const auto& [exportName, proc] : module->exports)
        if (module->installed && name && exportName == name)
            return proc;
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
}

BOOL FreeLibrary(HMODULE handle)
{
    std::lock_guard lock(g_knownLock);
    for (KnownModule& module : g_knownModules)
        if (handle == HandleOf(module) && module.loads > 0)
        {
            // Only the count drops; the record stays, and a later load gives the same handle
            // again.
            --module.loads;
            return TRUE;
        }
    if (InstalledModule* module = InstalledOf(handle); module && module->loads > 0)
    {
        --module->loads;
        return TRUE;
    }
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
}
