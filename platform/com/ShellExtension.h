// The shell's extension interfaces in their Windows shape, as a context-menu handler of
// ours implements them and our shell-extension host calls them: IShellExtInit and
// IContextMenu, with the narrow (ANSI: UTF-8 here) invocation record. The folder id list
// of Initialize has no counterpart and is passed as null.
#pragma once

#include "platform/com/DataObject.h"
#include "platform/com/Unknown.h"

struct ITEMIDLIST;
using PCIDLIST_ABSOLUTE = const ITEMIDLIST*;
using LPCITEMIDLIST = const ITEMIDLIST*;

// QueryContextMenu flags.
constexpr UINT CMF_NORMAL = 0x0000;
constexpr UINT CMF_DEFAULTONLY = 0x0001;

// GetCommandString requests.
constexpr UINT GCS_VERBA = 0x0000;
constexpr UINT GCS_HELPTEXTA = 0x0001;
constexpr UINT GCS_VALIDATEA = 0x0002;
constexpr UINT GCS_UNICODE = 0x0004;
constexpr UINT GCS_VERBW = 0x0004;
constexpr UINT GCS_HELPTEXTW = 0x0005;
constexpr UINT GCS_VALIDATEW = 0x0006;

constexpr HRESULT MAKE_HRESULT(ULONG severity, ULONG facility, ULONG code)
{
    return static_cast<HRESULT>((severity << 31) | (facility << 16) | code);
}
constexpr ULONG SEVERITY_SUCCESS = 0;

struct CMINVOKECOMMANDINFO
{
    DWORD cbSize;
    DWORD fMask;
    HWND hwnd;
    // A command offset in the low word (MAKEINTRESOURCEA), or a verb text.
    LPCSTR lpVerb;
    LPCSTR lpParameters;
    LPCSTR lpDirectory;
    int nShow;
    DWORD dwHotKey;
    HANDLE hIcon;
};
using LPCMINVOKECOMMANDINFO = CMINVOKECOMMANDINFO*;

inline LPCSTR MAKEINTRESOURCEA(WORD id)
{
    return reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(id));
}

class IShellExtInit : public IUnknown
{
public:
    virtual HRESULT STDMETHODCALLTYPE Initialize(PCIDLIST_ABSOLUTE folder, IDataObject* data,
                                                 HKEY progId) = 0;

protected:
    ~IShellExtInit() = default;
};

class IContextMenu : public IUnknown
{
public:
    virtual HRESULT STDMETHODCALLTYPE QueryContextMenu(HMENU menu, UINT index, UINT firstId, UINT lastId,
                                                       UINT flags) = 0;
    virtual HRESULT STDMETHODCALLTYPE InvokeCommand(CMINVOKECOMMANDINFO* info) = 0;
    // buffer holds size characters: chars, or wchar_t when flags has GCS_UNICODE.
    virtual HRESULT STDMETHODCALLTYPE GetCommandString(UINT_PTR command, UINT flags, UINT* reserved,
                                                       CHAR* buffer, UINT size) = 0;

protected:
    ~IContextMenu() = default;
};

inline constexpr IID IID_IShellExtInit{0x000214E8, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IContextMenu{0x000214E4, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
// Asked for by shells of a handler that wants its site; ours never answer it.
inline constexpr IID IID_IObjectWithSite{
    0xFC4801A3, 0x2BA9, 0x11CF, {0xA2, 0x29, 0x00, 0xAA, 0x00, 0x3D, 0x73, 0x52}};
