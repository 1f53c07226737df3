/*
 * Plays the shell's part from the command line: it registers the handler library, asks registered
 * handlers what they offer for a selection, starts an offered command, and installs a Nautilus
 * script. Run picks one command and returns the exit code: 0 for success, 1 for failure or no
 * offer, 2 for wrong usage. For query and invoke, paths are made absolute, HandlersOf reads the
 * handler classes from the registry, and RunHandler loads each library through CServer and leads
 * its object from class factory to menu. CHostDataObject carries the selection to the handler.
 */
#include "shellext/host/ShellExtHost.h"

#include "platform/com/DropFiles.h"
#include "platform/com/HeadlessMenu.h"
#include "platform/com/ServerLibrary.h"
#include "platform/com/ShellExtension.h"
#include "platform/win32/headless/CString.h"
#include "platform/win32/headless/Environment.h"
#include "platform/win32/headless/FileCopy.h"
#include "platform/win32/headless/FileFind.h"
#include "platform/win32/headless/FileOps.h"
#include "platform/win32/headless/Locale.h"
#include "platform/win32/headless/Path.h"
#include "platform/win32/headless/TextConv.h"
#include "platform/win32/headless/WinReg.h"
#include "shellext/host/EntryNames.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cwchar>

namespace hearthhost
{
namespace
{
constexpr const wchar_t* kLibraryName = L"hearthlet.so";
constexpr const wchar_t* kScriptName = L"nautilus-script";

std::wstring Hex(HRESULT hr)
{
    wchar_t text[16];
    std::swprintf(text, 16, L"0x%08X", static_cast<unsigned>(hr));
    return text;
}

// Reads a text value in two calls, first its type and size, then its data. A null name reads the
// key's default value. A missing key or value, or a type other than REG_SZ, gives false and leaves
// value as it was.
bool ReadString(const std::wstring& key, const wchar_t* name, std::wstring& value)
{
    HKEY handle = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS)
        return false;
    DWORD type = 0, size = 0;
    bool ok =
        RegQueryValueExW(handle, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS && type == REG_SZ;
    std::vector<BYTE> data(size + 2, 0);
    ok = ok && RegQueryValueExW(handle, name, nullptr, &type, data.data(), &size) == ERROR_SUCCESS;
    RegCloseKey(handle);
    if (!ok)
        return false;
    value = snap::WideFromUtf16LeBytes(data.data(), size);
    // The stored size normally counts the terminator, which is no part of the text: cutting at the
    // first zero takes "AB" plus terminator from length 3 to 2. Left in, it would end up inside
    // joined keys and paths.
    value.resize(std::wcslen(value.c_str()));
    return true;
}

// The handler CLSIDs registered for one kind of item, in the key's order.
std::vector<std::wstring> HandlersOf(const wchar_t* kind)
{
    std::vector<std::wstring> handlers;
    const std::wstring key = std::wstring(kind) + L"\\ShellEx\\ContextMenuHandlers";
    HKEY handle = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS)
        return handlers;
    // The names are gathered and the handle closed before ReadString opens the subkeys one by one.
    std::vector<std::wstring> names;
    for (DWORD i = 0;; ++i)
    {
        wchar_t name[256];
        DWORD length = 256;
        if (RegEnumKeyExW(handle, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        names.emplace_back(name, length);
    }
    RegCloseKey(handle);
    for (const auto& name : names)
    {
        // The value names the class; a handler key may also be named by the class itself.
        std::wstring clsid;
        GUID guid;
        // Falls back to the key's own name when the value is missing or is no GUID. If the name is
        // no GUID either, the check below drops the entry, so the list holds only texts that parse
        // as class ids, each class once.
        if (!ReadString(key + L"\\" + name, nullptr, clsid) || !snap::GuidFromString(clsid, guid))
            clsid = name;
        if (snap::GuidFromString(clsid, guid) &&
            std::none_of(handlers.begin(), handlers.end(),
                         [&](const std::wstring& h) { return snap::CompareNoCase(h, clsid) == 0; }))
            handlers.push_back(clsid);
    }
    return handlers;
}

// The selection as a data object: a new CF_HDROP block on every request.
class CHostDataObject final : public IDataObject
{
public:
    explicit CHostDataObject(std::vector<std::wstring> paths) : m_paths(std::move(paths)) {}

    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IDataObject))
            return E_NOINTERFACE;
        *object = static_cast<IDataObject*>(this);
        AddRef();
        return S_OK;
    }
    // Lives on the host's stack for the whole call: counting is enough.
    ULONG AddRef() override { return ++m_references; }
    ULONG Release() override { return --m_references; }

    HRESULT GetData(FORMATETC* format, STGMEDIUM* medium) override
    {
        if (!format || !medium)
            return E_INVALIDARG;
        if (const HRESULT hr = QueryGetData(format); hr != S_OK)
            return hr;
        medium->tymed = TYMED_HGLOBAL;
        medium->hGlobal = snap::CreateDropFiles(m_paths);
        // No release object is named, so the receiver owns the block and frees it; that is why two
        // requests must not share one.
        medium->pUnkForRelease = nullptr;
        return medium->hGlobal ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT QueryGetData(FORMATETC* format) override
    {
        if (!format)
            return E_INVALIDARG;
        if (format->cfFormat != CF_HDROP || format->dwAspect != DVASPECT_CONTENT)
            return DV_E_FORMATETC;
        // tymed is a bit mask: a caller may accept several media, and global memory among them is
        // enough.
        return (format->tymed & TYMED_HGLOBAL) ? S_OK : DV_E_TYMED;
    }
    HRESULT GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
    HRESULT SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
    HRESULT DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

private:
    std::vector<std::wstring> m_paths;
    std::atomic<ULONG> m_references{1};
};

// One loaded server library with its exports.
class CServer
{
public:
    // Loads the library and looks up its exports by name. A missing export leaves its pointer
    // null, which is accepted for DllMain and DllCanUnloadNow; users of GetClassObject() have to
    // check it.
    explicit CServer(const std::wstring& path) : m_path(path)
    {
        std::wstring name = path;
        m_library = CoLoadLibrary(name.data(), TRUE);
        if (!m_library)
            return;
        m_main = reinterpret_cast<LPFNDLLMAIN>(snap::GetLibraryProc(m_library, "DllMain"));
        m_getClassObject =
            reinterpret_cast<LPFNGETCLASSOBJECT>(snap::GetLibraryProc(m_library, "DllGetClassObject"));
        m_canUnloadNow =
            reinterpret_cast<LPFNCANUNLOADNOW>(snap::GetLibraryProc(m_library, "DllCanUnloadNow"));
        // A refused attach frees the library at once. The export pointers are not cleared then, so
        // callers have to ask Loaded() before using them.
        if (m_main && !m_main(m_library, DLL_PROCESS_ATTACH, nullptr))
        {
            CoFreeLibrary(m_library);
            m_library = nullptr;
        }
    }
    ~CServer()
    {
        // A library that still holds objects or locks stays loaded, as Explorer leaves it.
        if (!m_library || (m_canUnloadNow && m_canUnloadNow() != S_OK))
            return;
        // Detach has to come before the library is freed: in hearthlet.so it deletes the cached
        // class factory, whose code lies in the library.
        if (m_main)
            m_main(m_library, DLL_PROCESS_DETACH, nullptr);
        CoFreeLibrary(m_library);
    }
    // A second copy would detach and free the same library again.
    CServer(const CServer&) = delete;
    CServer& operator=(const CServer&) = delete;

    bool Loaded() const { return m_library != nullptr; }
    HINSTANCE Library() const { return m_library; }
    LPFNGETCLASSOBJECT GetClassObject() const { return m_getClassObject; }

private:
    std::wstring m_path;
    HINSTANCE m_library = nullptr;
    LPFNDLLMAIN m_main = nullptr;
    LPFNGETCLASSOBJECT m_getClassObject = nullptr;
    LPFNCANUNLOADNOW m_canUnloadNow = nullptr;
};

// The outcome of one handler. When problem and offers are both empty, the handler was reached but
// had nothing for this selection.
struct HandlerRun
{
    std::vector<Offer> offers;
    HRESULT invoked = S_FALSE; // S_FALSE: nothing was invoked
    std::wstring problem;      // why the handler could not be asked
};

// Takes one handler through the shell's sequence: class factory, object as IShellExtInit,
// Initialize with the selection, QueryContextMenu, then the help text of each item and, with
// invoke, the command. A handler that refuses the selection is not a problem; it just gives no
// offers.
HandlerRun RunHandler(const std::wstring& clsidText, const std::vector<std::wstring>& paths, bool invoke)
{
    HandlerRun run;
    std::wstring library;
    GUID clsid;
    snap::GuidFromString(clsidText, clsid);
    if (!ReadString(L"CLSID\\" + clsidText + L"\\InprocServer32", nullptr, library) || library.empty())
    {
        run.problem = L"The handler " + clsidText + L" has no library registered.";
        return run;
    }
    // Declared before the interface pointers, and each of those is released before the return, so
    // that its destructor runs last and DllCanUnloadNow can answer S_OK.
    CServer server(library);
    if (!server.Loaded() || !server.GetClassObject())
    {
        run.problem =
            L"The handler library " + library + L" cannot be loaded: " + snap::GetLibraryLoadError();
        return run;
    }
    IClassFactory* factory = nullptr;
    HRESULT hr = server.GetClassObject()(clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory));
    IShellExtInit* init = nullptr;
    if (SUCCEEDED(hr))
    {
        hr = factory->CreateInstance(nullptr, IID_IShellExtInit, reinterpret_cast<void**>(&init));
        factory->Release();
    }
    if (FAILED(hr) || !init)
    {
        run.problem =
            L"The handler " + clsidText + L" in " + library + L" gives no object (" + Hex(hr) + L").";
        return run;
    }
    IContextMenu* menu = nullptr;
    // Lives on the stack until the function returns, which is after both Release calls below; a
    // handler must not keep a pointer to it for longer.
    CHostDataObject data(paths);
    if (SUCCEEDED(init->QueryInterface(IID_IContextMenu, reinterpret_cast<void**>(&menu))) &&
        SUCCEEDED(init->Initialize(nullptr, &data, nullptr)))
    {
        const HMENU hmenu = snap::CreateHeadlessMenu();
        // Menu ids start at 1, while handlers are addressed by the offset from the first id: the
        // item with id 1 is command 0 for GetCommandString and InvokeCommand.
        constexpr UINT kFirstId = 1;
        hr = menu->QueryContextMenu(hmenu, 0, kFirstId, 0x7FFF, CMF_NORMAL);
        for (const auto& item : snap::HeadlessMenuItems(hmenu))
        {
            Offer offer{item.text, std::string()};
            char help[1024] = {};
            if (SUCCEEDED(
                    menu->GetCommandString(item.id - kFirstId, GCS_HELPTEXTA, nullptr, help, sizeof help)))
                offer.help = help;
            run.offers.push_back(std::move(offer));
            // Only the first item is started: once InvokeCommand has returned anything but
            // S_FALSE, the condition fails for the items after it.
            if (invoke && run.invoked == S_FALSE)
            {
                CMINVOKECOMMANDINFO info{};
                info.cbSize = sizeof info;
                // The command number travels in the low word of the pointer with the rest zero,
                // which tells it from a pointer to a verb text. The largest offset, 0x7FFF - 1 =
                // 0x7FFE, fits a WORD.
                info.lpVerb = MAKEINTRESOURCEA(static_cast<WORD>(item.id - kFirstId));
                info.nShow = 1;
                run.invoked = menu->InvokeCommand(&info);
            }
        }
        snap::DestroyHeadlessMenu(hmenu);
    }
    if (menu)
        menu->Release();
    init->Release();
    return run;
}
} // namespace

CShellExtHost::CShellExtHost(std::wstring hostFolder, Report report)
    : m_hostFolder(std::move(hostFolder)), m_report(std::move(report))
{
}

// Works on the text alone, so symbolic links are not resolved. "../b/./c.png" in /home/x joins to
// /home/x/../b/./c.png; ".." drops x and "." is skipped, which gives /home/b/c.png. An empty path
// gives the folder itself, ".." at the root is ignored, and a trailing slash disappears.
std::wstring CShellExtHost::AbsolutePath(const std::wstring& path, const std::wstring& folder)
{
    const std::wstring joined = !path.empty() && path[0] == L'/' ? path : folder + L"/" + path;
    std::vector<std::wstring> parts;
    size_t start = 0;
    while (start <= joined.size())
    {
        size_t slash = joined.find(L'/', start);
        if (slash == std::wstring::npos)
            slash = joined.size();
        const std::wstring part = joined.substr(start, slash - start);
        if (part == L"..")
        {
            if (!parts.empty())
                parts.pop_back();
        }
        else if (!part.empty() && part != L".")
            parts.push_back(part);
        start = slash + 1;
    }
    std::wstring out;
    for (const auto& part : parts)
        out += L"/" + part;
    return out.empty() ? L"/" : out;
}

// The first argument is the command itself. A command with the wrong number of arguments falls
// through to the usage text, so Query gets at least one path.
int CShellExtHost::Run(const std::vector<std::wstring>& arguments)
{
    const std::wstring command = arguments.empty() ? std::wstring() : arguments[0];
    const std::vector<std::wstring> rest(arguments.begin() + (arguments.empty() ? 0 : 1), arguments.end());
    if (command == L"register" && rest.empty())
        return Register(false);
    if (command == L"unregister" && rest.empty())
        return Register(true);
    if ((command == L"query" || command == L"invoke") && !rest.empty())
        return Query(rest, command == L"invoke");
    if (command == L"integrate" && (rest.empty() || (rest.size() == 1 && rest[0] == L"--remove")))
        return Integrate(!rest.empty());
    m_report(L"Usage: snapcrest-shellext register | unregister | query PATH... | invoke PATH... | "
             L"integrate [--remove]");
    return 2;
}

// Loads the library from the host's own folder and lets it register itself: DllRegisterServer
// finds out the path it writes, so none is passed. The server variable keeps the library loaded
// while the entry point runs.
int CShellExtHost::Register(bool remove)
{
    const std::wstring library = snap::JoinPath(m_hostFolder, kLibraryName);
    CServer server(library);
    const auto entry = reinterpret_cast<LPFNREGISTERSERVER>(
        server.Loaded()
            ? snap::GetLibraryProc(server.Library(), remove ? "DllUnregisterServer" : "DllRegisterServer")
            : nullptr);
    if (!entry)
    {
        m_report(L"The shell extension " + library + L" cannot be loaded: " + snap::GetLibraryLoadError());
        return 1;
    }
    const HRESULT hr = entry();
    if (FAILED(hr))
    {
        m_report(std::wstring(remove ? L"Unregistering" : L"Registering") + L" the shell extension failed (" +
                 Hex(hr) + L").");
        return 1;
    }
    return 0;
}

// With invoke, starts the first command offered and prints no list; otherwise lists the offers of
// all matching handlers and returns 0 if there is at least one.
int CShellExtHost::Query(const std::vector<std::wstring>& arguments, bool invoke)
{
    wchar_t here[4096] = {};
    if (!GetCurrentDirectoryW(4096, here))
    {
        m_report(L"The working folder cannot be read.");
        return 1;
    }
    std::vector<std::wstring> paths;
    bool anyFolder = false, anyFile = false;
    for (const auto& argument : arguments)
    {
        // Whatever IsDirectory does not confirm counts as a file; whether it is acceptable is left
        // to the handler.
        paths.push_back(AbsolutePath(argument, here));
        (snap::IsDirectory(paths.back()) ? anyFolder : anyFile) = true;
    }
    std::vector<std::wstring> handlers;
    if (anyFile)
        handlers = HandlersOf(L"*");
    // Files are served by the handlers under "*", folders by those under "Folder", and a mixed
    // selection only by those under both, in the order of "*". With A and B under "*" and B and C
    // under "Folder", only B is asked.
    if (anyFolder)
    {
        const std::vector<std::wstring> folderHandlers = HandlersOf(L"Folder");
        if (!anyFile)
            handlers = folderHandlers;
        else
            std::erase_if(handlers,
                          [&](const std::wstring& h)
                          {
                              return std::none_of(folderHandlers.begin(), folderHandlers.end(),
                                                  [&](const std::wstring& f)
                                                  { return snap::CompareNoCase(f, h) == 0; });
                          });
    }
    std::vector<Offer> offers;
    std::wstring problems;
    for (const auto& handler : handlers)
    {
        HandlerRun run = RunHandler(handler, paths, invoke && offers.empty());
        // Problems are collected, not reported at once, so that one broken handler does not keep
        // the next from taking the selection.
        if (!run.problem.empty())
            problems += run.problem + L"\n";
        // S_FALSE means this handler had nothing to start, and the next gets its turn. Any other
        // result ends the command, failure as well as success.
        if (invoke && offers.empty() && run.invoked != S_FALSE)
        {
            if (FAILED(run.invoked))
            {
                m_report(L"Snapcrest could not be started (" + Hex(run.invoked) + L").");
                return 1;
            }
            return 0;
        }
        offers.insert(offers.end(), run.offers.begin(), run.offers.end());
    }
    if (!invoke)
    {
        for (const auto& offer : offers)
            std::printf("%s\t%s\n", offer.text.c_str(), offer.help.c_str());
        // Problems go to standard error, so standard output holds nothing but offers, one per line
        // with a tab before the help text.
        if (!problems.empty())
            std::fputs(snap::Utf8FromWide(problems).c_str(), stderr);
        return offers.empty() ? 1 : 0;
    }
    m_report(problems + L"Snapcrest cannot take this selection: only image files (BMP, GIF, JPEG, PNG, TIFF) "
                        L"and folders can be saved to it.");
    return 1;
}

// Puts one script, named in the user's language, into the scripts folder of Nautilus, replacing an
// existing one; with remove it deletes the script under every name in the table and leaves the
// folder.
int CShellExtHost::Integrate(bool remove)
{
    const std::wstring dataHome = snap::GetEnvironmentText(L"XDG_DATA_HOME");
    const std::wstring home = snap::GetEnvironmentText(L"HOME");
    // Only absolute paths count, so an empty or relative XDG_DATA_HOME gives way to HOME: with
    // HOME as /home/x the base is /home/x/.local/share.
    std::wstring base = dataHome.starts_with(L'/') ? dataHome
                        : home.starts_with(L'/')   ? snap::JoinPath(home, L".local/share")
                                                   : std::wstring();
    if (base.empty())
    {
        m_report(L"The user's data folder is not known (neither XDG_DATA_HOME nor HOME is set).");
        return 1;
    }
    const std::wstring folder = snap::JoinPath(base, L"nautilus/scripts");
    const LANGID language = GetUserDefaultUILanguage();
    // The first entry serves the languages that are not in the table. The whole LANGID has to
    // match, sublanguage included.
    const wchar_t* wanted = kEntryNames[0].text;
    for (const auto& name : kEntryNames)
        if (name.language == language)
            wanted = name.text;
    // Any copy under another language's name goes, so that one script is left.
    for (const auto& name : kEntryNames)
    {
        const std::wstring path = snap::JoinPath(folder, name.text);
        // Compares pointers, not texts: wanted was taken from this same table, so its own entry is
        // the one left alone. Names without a file are skipped.
        if ((remove || name.text != wanted) && snap::PathExists(path) && !DeleteFileW(path.c_str()))
        {
            m_report(L"The Nautilus script " + path + L" cannot be removed.");
            return 1;
        }
    }
    if (remove)
        return 0;
    const std::wstring source = snap::JoinPath(m_hostFolder, kScriptName);
    const std::wstring target = snap::JoinPath(folder, wanted);
    // Stops at the first step that fails. FALSE lets the copy replace an existing script, and the
    // executable mark is needed because Nautilus offers only executable files as scripts.
    if (!snap::MakeFolders(folder, 0700) || !CopyFileW(source.c_str(), target.c_str(), FALSE) ||
        !snap::MakeFileExecutable(target))
    {
        m_report(L"The Nautilus script cannot be put into " + folder + L".");
        return 1;
    }
    return 0;
}
} // namespace hearthhost
