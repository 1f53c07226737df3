// Program resources by id or name, in their Win32 shape, over the table that the resource
// compiler generated into the program from text sources (detail/ResourceTable.h says what
// each type holds; cmake/SnapResources.cmake how a program gets its table).
//
// Modules: the program is the one module with resources (nullptr or GetModuleHandleW(nullptr));
// any other handle, or a program without a table, gives ERROR_RESOURCE_DATA_NOT_FOUND.
// Names: a number (MAKEINTRESOURCEW), a text "#<number>" for the same, or a name compared
// without case (ASCII). Failures set the last error: ERROR_RESOURCE_TYPE_NOT_FOUND,
// ERROR_RESOURCE_NAME_NOT_FOUND, ERROR_RESOURCE_LANG_NOT_FOUND (FindResourceExW only).
//
// Languages: FindResourceW takes, among the entries of a type and name, the language-neutral
// one, else the user's interface language (GetUserDefaultUILanguage), else US English
// (1033), else the first. FindResourceExW takes exactly the language asked for.
//
// Resource data is constant and lives as long as the program: LoadResource and LockResource
// give a pointer into it, which the caller must not write; nothing is ever freed.
// Thread-safe.
#pragma once

#include "platform/win32/headless/WinTypes.h"

#include <string>
#include <vector>

SNAP_DECLARE_HANDLE(HRSRC);

inline LPCWSTR MAKEINTRESOURCEW(WORD id)
{
    return reinterpret_cast<LPCWSTR>(static_cast<ULONG_PTR>(id));
}
inline bool IS_INTRESOURCE(LPCWSTR p)
{
    return (reinterpret_cast<ULONG_PTR>(p) >> 16) == 0;
}

#define RT_CURSOR MAKEINTRESOURCEW(1)
#define RT_BITMAP MAKEINTRESOURCEW(2)
#define RT_ICON MAKEINTRESOURCEW(3)
#define RT_MENU MAKEINTRESOURCEW(4)
#define RT_DIALOG MAKEINTRESOURCEW(5)
#define RT_STRING MAKEINTRESOURCEW(6)
#define RT_GROUP_CURSOR MAKEINTRESOURCEW(12)
#define RT_GROUP_ICON MAKEINTRESOURCEW(14)

constexpr WORD LANG_NEUTRAL = 0;

constexpr UINT MF_POPUP = 0x0010;
constexpr UINT MF_END = 0x0080;
constexpr UINT MF_SEPARATOR = 0x0800;

HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type);
HRSRC FindResourceExW(HMODULE module, LPCWSTR type, LPCWSTR name, WORD language);
// The data of a found resource; nullptr for a handle that FindResource did not give.
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
LPVOID LockResource(HGLOBAL data);
// Bytes of the resource; 0 for a handle that FindResource did not give.
DWORD SizeofResource(HMODULE module, HRSRC resource);

// String id from the string table (in FindResourceW's language), copied into buffer with at
// most bufferMax - 1 characters and a terminating zero; returns the characters copied. 0 with
// ERROR_RESOURCE_NAME_NOT_FOUND for a missing or empty string. The read-only pointer form of
// Windows (bufferMax 0) does not exist here (the table holds UTF-16, not wchar_t): it fails
// with ERROR_NOT_SUPPORTED.
int LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int bufferMax);

namespace snap
{
// The pixels of a picture resource as straight RGBA rows, top-down, with the hot spot of a
// cursor (0, 0 otherwise). type is RT_GROUP_ICON, RT_GROUP_CURSOR or RT_BITMAP. For an icon
// with several sizes: the image of width wantedSize, else the smallest larger one, else the
// largest; wantedSize 0 takes the largest. FALSE with the last error when missing.
struct ResourcePicture
{
    int width = 0;
    int height = 0;
    int hotX = 0;
    int hotY = 0;
    std::vector<BYTE> rgba;
};
BOOL LoadResourcePicture(HMODULE module, LPCWSTR name, LPCWSTR type, int wantedSize, ResourcePicture& out);

// One item of a menu resource: a command (id and text), a separator (MF_SEPARATOR, id 0,
// no text) or a popup (MF_POPUP, with its items). flags keep the template's bits except
// MF_END.
struct MenuItemDescription
{
    UINT flags = 0;
    UINT id = 0;
    std::wstring text;
    std::vector<MenuItemDescription> items;
    bool IsPopup() const { return (flags & MF_POPUP) != 0; }
    bool IsSeparator() const { return (flags & MF_SEPARATOR) != 0; }
};

// The items of a menu template (the top level of the menu). FALSE with ERROR_INVALID_DATA for
// bytes that are not a whole template: a cut item, a level without its MF_END item, bytes
// after the end, popups nested deeper than 16 levels.
BOOL ParseMenuTemplate(const BYTE* data, size_t size, std::vector<MenuItemDescription>& items);
// The items of menu resource name, as LoadMenuW reads them; the display layer makes the menu
// objects from this description.
BOOL LoadMenuDescription(HMODULE module, LPCWSTR name, std::vector<MenuItemDescription>& items);
} // namespace snap
