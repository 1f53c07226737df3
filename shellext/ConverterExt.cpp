/*
 * Adds a menu entry for selected pictures and folders and starts the main program on them.
 * Initialize must come first: it builds the menu items and takes the selected paths into
 * m_selection, or leaves that empty on failure. QueryContextMenu then inserts the items,
 * GetCommandString gives their help text, and InvokeCommand turns the selection into a common
 * folder plus quoted relative names and launches the program there. A command number is an index
 * into MenuItemArr throughout. The identity methods pass to an outer object or to the inner
 * unknown, which works the reference count.
 */
#include "shellext/ConverterExt.h"

#include "platform/com/DropFiles.h"
#include "platform/com/HeadlessMenu.h"
#include "platform/com/TypeInfo.h"
#include "platform/win32/headless/Handle.h"
#include "platform/win32/headless/Locale.h"
#include "platform/win32/headless/Module.h"
#include "platform/win32/headless/Path.h"
#include "platform/win32/headless/Resource.h"
#include "platform/win32/headless/Shell.h"
#include "platform/win32/headless/TextConv.h"
#include "shellext/HearthletIds.h"
#include "shellext/VarnelExpExtApp.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr size_t kMaxStringBytes = 1023;

bool IsFolder(const std::string& path)
{
    return !path.empty() && snap::IsDirectory(snap::WideFromUtf8(path));
}

// The extension as PathFindExtension finds it: from the last dot of the file name, unless a
// blank follows that dot; empty otherwise.
std::string FindExtension(const std::string& path)
{
    const size_t name = path.rfind('/');
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || (name != std::string::npos && dot < name))
        return std::string();
    const std::string extension = path.substr(dot);
    return extension.find(' ') == std::string::npos ? extension : std::string();
}

std::string AsciiLower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Cut to at most bytes, never inside a UTF-8 sequence.
std::string CutUtf8(std::string text, size_t bytes)
{
    if (text.size() <= bytes)
        return text;
    // text[cut] is the first byte dropped. While it is a continuation byte the cut moves back:
    // "aé" cut to 2 bytes would split C3 A9, so 1 byte remains.
    size_t cut = bytes;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    text.resize(cut);
    return text;
}

// One argument of a Windows-form command line, always in quotes: backslashes before a quote
// (or the closing one) doubled, the quote itself escaped, so that the program's splitting
// gives the name back as it is.
std::string Quote(const std::string& argument)
{
    std::string out = "\"";
    size_t backslashes = 0;
    for (const char c : argument)
    {
        if (c == '\\')
        {
            ++backslashes;
            continue;
        }
        // Backslashes are held back until the next character shows their role: before a quote, one
        // becomes three (two for itself, one for the quote); before anything else they go out
        // unchanged.
        if (c == '"')
            out.append(backslashes * 2 + 1, '\\');
        else
            out.append(backslashes, '\\');
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, '\\');
    out += '"';
    return out;
}

std::vector<std::string> Components(const std::string& path)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;)
    {
        const size_t slash = path.find('/', start);
        parts.push_back(path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    return parts;
}

// The leading whole components that a and b share; "/" when only the root.
std::string CommonPrefix(const std::string& a, const std::string& b)
{
    const std::vector<std::string> x = Components(a), y = Components(b);
    size_t n = 0;
    // Whole components are compared, not characters: "/home/ann/x.png" and "/home/anna/y.png"
    // share "/home", not "/home/ann".
    while (n < x.size() && n < y.size() && x[n] == y[n])
        ++n;
    std::string prefix;
    for (size_t i = 0; i < n; ++i)
        prefix += (i ? "/" : "") + x[i];
    if (prefix.empty() && n > 0)
        prefix = "/"; // only the empty component before the first "/" is shared
    return prefix;
}

std::string ModuleFolder()
{
    // The address of a function in this library identifies its module, so the folder found is the
    // extension's own and not that of the process that loaded it.
    std::wstring path =
        snap::GetModulePathOf(reinterpret_cast<const void*>(&CConverterExt::GetMainProgramPath));
    return snap::Utf8FromWide(snap::PathWithTrailingSlash(snap::PathFolder(path)));
}
} // namespace

// Without an outer object m_outer points to m_inner, so the delegating methods need no null test.
// Each object takes one lock on the module and gives it back in its destructor.
CConverterExt::CConverterExt(IUnknown* outer) : m_inner(*this), m_outer(outer ? outer : &m_inner)
{
    GetModule().Lock();
}

CConverterExt::~CConverterExt()
{
    GetModule().Unlock();
}

HRESULT CConverterExt::CInnerUnknown::QueryInterface(REFIID riid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    CConverterExt& o = m_owner;
    if (IsEqualIID(riid, IID_IUnknown))
        *object = static_cast<IUnknown*>(this);
    else if (IsEqualIID(riid, IID_IDispatch))
        *object = static_cast<IDispatch*>(static_cast<IConverterExt*>(&o));
    else if (IsEqualIID(riid, IID_IConverterExt))
        *object = static_cast<IConverterExt*>(&o);
    else if (IsEqualIID(riid, IID_IShellExtInit))
        *object = static_cast<IShellExtInit*>(&o);
    else if (IsEqualIID(riid, IID_IContextMenu))
        *object = static_cast<IContextMenu*>(&o);
    else if (IsEqualIID(riid, IID_IProvideClassInfo))
        *object = static_cast<IProvideClassInfo*>(&o);
    else
        return E_NOINTERFACE;
    // The reference is taken through the pointer handed out: IUnknown counts on the inner object,
    // the other interfaces on m_outer, as aggregation requires.
    static_cast<IUnknown*>(*object)->AddRef();
    return S_OK;
}

ULONG CConverterExt::CInnerUnknown::AddRef()
{
    return ++m_owner.m_references;
}

ULONG CConverterExt::CInnerUnknown::Release()
{
    // The count is copied first because the delete destroys m_inner along with its owner, and no
    // member may be read after it.
    const ULONG left = --m_owner.m_references;
    if (left == 0)
        delete &m_owner;
    return left;
}

HRESULT CConverterExt::QueryInterface(REFIID riid, void** object)
{
    return m_outer->QueryInterface(riid, object);
}

ULONG CConverterExt::AddRef()
{
    return m_outer->AddRef();
}

ULONG CConverterExt::Release()
{
    return m_outer->Release();
}

HRESULT CConverterExt::TypeInfoOf(bool coclass, ITypeInfo** info)
{
    if (!info)
        return E_POINTER;
    snap::TypeDescription d;
    if (coclass)
    {
        d.guid = CLSID_ConverterExt;
        d.kind = TKIND_COCLASS;
        d.name = L"ConverterExt";
        d.docString = L"ConverterExt Class";
        d.implementedTypes = 1;
    }
    else
    {
        d.guid = IID_IConverterExt;
        d.kind = TKIND_DISPATCH;
        d.name = L"IConverterExt";
        d.docString = L"IConverterExt Interface";
    }
    d.lcid = 0x409;
    *info = snap::CreateTypeInfo(std::move(d));
    return *info ? S_OK : E_OUTOFMEMORY;
}

HRESULT CConverterExt::GetTypeInfoCount(UINT* count)
{
    if (!count)
        return E_POINTER;
    *count = 1;
    return S_OK;
}

HRESULT CConverterExt::GetTypeInfo(UINT index, LCID, ITypeInfo** info)
{
    if (info)
        *info = nullptr;
    if (index != 0)
        return DISP_E_BADINDEX;
    return TypeInfoOf(false, info);
}

HRESULT CConverterExt::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids)
{
    ITypeInfo* info = nullptr;
    HRESULT hr = TypeInfoOf(false, &info);
    if (SUCCEEDED(hr))
    {
        hr = info->GetIDsOfNames(names, count, ids);
        info->Release();
    }
    return hr;
}

HRESULT CConverterExt::Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*)
{
    return S_OK;
}

HRESULT CConverterExt::GetClassInfo(ITypeInfo** info)
{
    return TypeInfoOf(true, info);
}

// Entries are lower case with their dot, since IsValidPath lowers the extension before the lookup;
// BuildFileArgument puts "*" before each for a folder.
const std::vector<std::string>& CConverterExt::AcceptedExtensions()
{
    static const std::vector<std::string> extensions{".bmp",  ".gif", ".jpg", ".jpe",
                                                     ".jpeg", ".png", ".tif", ".tiff"};
    return extensions;
}

bool CConverterExt::IsValidPath(const std::string& path)
{
    const std::string extension = AsciiLower(FindExtension(path));
    const auto& accepted = AcceptedExtensions();
    if (!extension.empty() && std::find(accepted.begin(), accepted.end(), extension) != accepted.end())
        return true;
    return IsFolder(path);
}

// Rewrites selection in place to names relative to the returned folder, which ends with a slash:
// "/p/a.png" and "/p/sub/b.png" return "/p/" and leave "a.png" and "sub/b.png". When the result is
// empty, selection is unchanged.
std::string CConverterExt::GetCommonFolder(std::vector<std::string>& selection)
{
    if (selection.empty())
        return std::string();
    std::string prefix = selection.front();
    for (const auto& entry : selection)
        prefix = CommonPrefix(entry, prefix);
    if (prefix.empty())
        return std::string();
    // A lone file is its own prefix and no folder, so the name is cut off: "/p/a.png" becomes
    // "/p/".
    if (!IsFolder(prefix))
    {
        const size_t slash = prefix.rfind('/');
        prefix = slash == std::string::npos ? std::string() : prefix.substr(0, slash + 1);
        if (prefix.empty())
            return std::string();
    }
    if (prefix.back() != '/')
        prefix += '/';
    // A lone folder "/p/d" is shorter than the prefix "/p/d/" and becomes an empty name, which
    // BuildFileArgument takes as the folder itself.
    for (auto& entry : selection)
        entry = entry.size() > prefix.size() ? entry.substr(prefix.size()) : std::string();
    return prefix;
}

std::string CConverterExt::BuildFileArgument(const std::string& relative, const std::string& folder)
{
    std::string name = relative;
    // A leading dash could be taken for an option; "./" keeps it a file name.
    if (!name.empty() && name[0] == '-')
        name = "./" + name;
    std::string arguments;
    if (IsFolder(folder + relative))
    {
        for (const auto& extension : AcceptedExtensions())
            arguments += Quote(name + (name.empty() ? "" : "/") + "*" + extension) + " ";
    }
    else
        arguments = Quote(name) + " ";
    return arguments;
}

std::string CConverterExt::GetMainProgramPath()
{
    return ModuleFolder() + "snapcrest";
}

std::string CConverterExt::LoadStringUILanguage(unsigned id)
{
    // String resources come in blocks of 16, numbered from 1: id 100 is entry 4 of block 7.
    const LPCWSTR block = MAKEINTRESOURCEW(static_cast<WORD>(id / 16 + 1));
    HRSRC found = FindResourceExW(nullptr, RT_STRING, block, GetUserDefaultUILanguage());
    if (!found)
        found = FindResourceExW(nullptr, RT_STRING, block, 1033);
    const auto* bytes =
        found ? static_cast<const BYTE*>(LockResource(LoadResource(nullptr, found))) : nullptr;
    if (!bytes)
        return std::string();
    const size_t size = SizeofResource(nullptr, found);
    size_t at = 0;
    for (unsigned entry = 0; entry <= id % 16; ++entry)
    {
        if (at + 2 > size)
            return std::string();
        // Each entry is a 16-bit little-endian unit count followed by that many UTF-16 units. An
        // unused entry has count 0 and still takes 2 bytes, so the entries must be walked in
        // order.
        const size_t units = bytes[at] | (bytes[at + 1] << 8);
        at += 2;
        if (units * 2 > size - at)
            return std::string();
        if (entry == id % 16)
            return CutUtf8(snap::Utf8FromWide(snap::WideFromUtf16LeBytes(bytes + at, units * 2)),
                           kMaxStringBytes);
        at += units * 2;
    }
    return std::string();
}

void CConverterExt::GenerateMenuItemArray()
{
    MenuItemArr.clear();
    const std::string text = LoadStringUILanguage(hearthlet::kMenuTextId);
    // InvokeCommand fills in the %s; the one loaded text serves as both menu label and help text.
    MenuItemArr.push_back(MenuItem{text, GetMainProgramPath(), "-i %s", text});
}

HRESULT CConverterExt::Initialize(PCIDLIST_ABSOLUTE, IDataObject* data, HKEY)
{
    GenerateMenuItemArray();
    // Cleared before any check, so a failed call cannot leave the previous selection behind.
    m_selection.clear();
    if (!data)
        return E_INVALIDARG;
    FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium{};
    if (FAILED(data->GetData(&format, &medium)) || medium.tymed != TYMED_HGLOBAL)
        return E_INVALIDARG;
    HRESULT result = S_OK;
    const auto drop = static_cast<HDROP>(GlobalLock(medium.hGlobal));
    if (!drop)
    {
        ReleaseStgMedium(&medium);
        return E_INVALIDARG;
    }
    const auto handle = reinterpret_cast<HDROP>(medium.hGlobal);
    const UINT count = DragQueryFileA(handle, 0xFFFFFFFFu, nullptr, 0);
    if (count == 0)
        result = E_INVALIDARG;
    try
    {
        for (UINT i = 0; i < count; ++i)
        {
            // Sized from the name's own length: a path here may be longer than MAX_PATH.
            const UINT length = DragQueryFileA(handle, i, nullptr, 0);
            std::string path(length, '\0');
            // The length excludes the terminator, so the call is given one more: a 10-byte path is
            // read with size 11, the last byte landing on the string's own terminator.
            const UINT got = length ? DragQueryFileA(handle, i, path.data(), length + 1) : 0;
            path.resize(got);
            if (got == 0 || !IsValidPath(path))
            {
                m_selection.clear();
                result = E_INVALIDARG;
                break;
            }
            m_selection.push_back(path);
        }
    }
    catch (...)
    {
        // The exception stops here, so it does not cross the COM boundary, and the unlock and
        // release below still run.
        m_selection.clear();
        result = E_INVALIDARG;
    }
    GlobalUnlock(medium.hGlobal);
    ReleaseStgMedium(&medium);
    return result;
}

HRESULT CConverterExt::QueryContextMenu(HMENU menu, UINT index, UINT firstId, UINT, UINT flags)
{
    if (flags & CMF_DEFAULTONLY)
        return MAKE_HRESULT(SEVERITY_SUCCESS, 0, 0);
    UINT n = 0;
    for (const auto& item : MenuItemArr)
    {
        // Item n gets the id firstId + n, so the offset the shell later passes is its index in
        // MenuItemArr.
        InsertMenuA(menu, index + n, MF_BYPOSITION, firstId + n, item.m_Text.c_str());
        ++n;
    }
    return MAKE_HRESULT(SEVERITY_SUCCESS, 0, n);
}

HRESULT CConverterExt::GetCommandString(UINT_PTR command, UINT flags, UINT*, CHAR* buffer, UINT size)
{
    if (command >= MenuItemArr.size())
        return E_INVALIDARG;
    if (flags != GCS_HELPTEXTA && flags != GCS_HELPTEXTW)
        return E_INVALIDARG;
    if (!buffer || size == 0)
        return S_OK;
    const std::string& text = MenuItemArr[command].m_Description;
    // GCS_HELPTEXTW is GCS_HELPTEXTA with the GCS_UNICODE bit, so this test picks the form. size
    // includes the terminator, hence the cut at size - 1.
    if (flags & GCS_UNICODE)
    {
        std::wstring wide = snap::WideFromUtf8(text);
        wide.resize(std::min<size_t>(wide.size(), size - 1));
        auto* out = reinterpret_cast<wchar_t*>(buffer);
        std::copy(wide.begin(), wide.end(), out);
        out[wide.size()] = 0;
    }
    else
    {
        const std::string cut = CutUtf8(text, size - 1);
        std::memcpy(buffer, cut.c_str(), cut.size() + 1);
    }
    return S_OK;
}

HRESULT CConverterExt::InvokeCommand(CMINVOKECOMMANDINFO* info)
{
    if (!info)
        return E_INVALIDARG;
    const auto verb = reinterpret_cast<ULONG_PTR>(info->lpVerb);
    // A pointer to a verb name has bits above the low 16, so named verbs are refused and offsets
    // go on.
    if ((verb >> 16) != 0 || verb >= MenuItemArr.size())
        return E_INVALIDARG;
    const MenuItem& item = MenuItemArr[verb];
    // The selection stays as Initialize took it: a second invocation gives the same.
    std::vector<std::string> entries = m_selection;
    const std::string folder = GetCommonFolder(entries);
    std::string files;
    if (!item.m_Program.empty() && !item.m_Params.empty())
        for (const auto& entry : entries)
            files += BuildFileArgument(entry, folder);
    std::string parameters = item.m_Params;
    // With "-i %s" and the files a.png and b c.png this gives -i "a.png" "b c.png" and a trailing
    // blank. The placeholder is replaced once, so a "%s" inside a file name stays as it is.
    if (const size_t at = parameters.find("%s"); at != std::string::npos)
        parameters.replace(at, 2, files);
    const std::string program = "\"" + item.m_Program + "\"";
    SHELLEXECUTEINFOA execute{};
    execute.cbSize = sizeof execute;
    // No environment expansion: a folder named "%HOME%" is a name, not a variable.
    execute.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_DDEWAIT;
    execute.lpFile = program.c_str();
    execute.lpParameters = parameters.c_str();
    // The names in files are relative to this folder, so the program must start there.
    execute.lpDirectory = folder.empty() ? nullptr : folder.c_str();
    execute.nShow = SW_SHOWNORMAL;
    if (!ShellExecuteExA(&execute))
    {
        const DWORD error = GetLastError();
        // HRESULT_FROM_WIN32(0) would be S_OK and report success, so a failure without an error
        // code is given one.
        return HRESULT_FROM_WIN32(error ? error : ERROR_FILE_NOT_FOUND);
    }
    // Closing the handle lets the layer reap the program when it ends: nothing lingers.
    if (execute.hProcess)
        CloseHandle(execute.hProcess);
    return S_OK;
}
