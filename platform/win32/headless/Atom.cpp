/*
 * Turns names into numbers through three in-memory tables, all guarded by one mutex. Strings are
 * looked up under a lower-cased key, while an atom's entry keeps the spelling it was first added
 * with. Atoms live in two maps, name to number and number to entry, which have to change together
 * under the same lock. Message numbers are only ever added, whereas an atom's number becomes free
 * again once its last reference is deleted.
 */
#include "platform/win32/headless/Atom.h"

#include "platform/win32/headless/CString.h"

#include <map>
#include <mutex>
#include <string>

namespace
{
struct AtomEntry
{
    std::wstring name;
    unsigned references = 0;
};

std::mutex g_lock;
std::map<std::wstring, UINT> g_messages;
std::map<std::wstring, ATOM> g_atomByName;
std::map<ATOM, AtomEntry> g_atoms;

std::wstring Key(const wchar_t* name)
{
    std::wstring key(name);
    for (wchar_t& c : key)
        c = snap::ToLowerChar(c);
    return key;
}

bool ValidName(LPCWSTR name)
{
    if (!name || !*name || std::wstring_view(name).size() > 255)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    return true;
}

// "#123" as an integer atom; 0 when the name is not one.
ATOM IntegerAtom(LPCWSTR name)
{
    // A result of 0 sends the caller on to the string table, so "#", "#12x", "#0" and "#49152" are
    // all ordinary names there.
    if (name[0] != L'#' || !name[1])
        return 0;
    unsigned value = 0;
    for (const wchar_t* p = name + 1; *p; ++p)
    {
        // Testing the value before it is multiplied bounds it at 0xC000 * 10 + 9, so a long run of
        // digits cannot overflow.
        if (*p < L'0' || *p > L'9' || value > 0xC000)
            return 0;
        value = value * 10 + static_cast<unsigned>(*p - L'0');
    }
    return value > 0 && value < 0xC000 ? static_cast<ATOM>(value) : 0;
}
} // namespace

UINT RegisterWindowMessageW(LPCWSTR name)
{
    if (!ValidName(name))
        return 0;
    std::lock_guard lock(g_lock);
    const std::wstring key = Key(name);
    const auto it = g_messages.find(key);
    if (it != g_messages.end())
        return it->second;
    // 0x4000 numbers fill 0xC000 to 0xFFFF; the next one would no longer fit in 16 bits.
    if (g_messages.size() >= 0x4000)
    {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    // The table size serves as the next free number, which holds only because entries are never
    // erased.
    const UINT message = 0xC000 + static_cast<UINT>(g_messages.size());
    g_messages[key] = message;
    return message;
}

ATOM GlobalAddAtomW(LPCWSTR name)
{
    if (!ValidName(name))
        return 0;
    if (const ATOM integer = IntegerAtom(name))
        return integer;
    std::lock_guard lock(g_lock);
    const std::wstring key = Key(name);
    const auto known = g_atomByName.find(key);
    if (known != g_atomByName.end())
    {
        ++g_atoms[known->second].references;
        return known->second;
    }
    // Takes the lowest free number, so a deleted atom's number is reused. The counter is wider
    // than ATOM, as a 16-bit one would wrap at 0xFFFF and never end the loop.
    for (UINT candidate = 0xC000; candidate <= 0xFFFF; ++candidate)
        if (!g_atoms.count(static_cast<ATOM>(candidate)))
        {
            const ATOM atom = static_cast<ATOM>(candidate);
            g_atoms[atom] = AtomEntry{name, 1};
            g_atomByName[key] = atom;
            return atom;
        }
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
}

ATOM GlobalFindAtomW(LPCWSTR name)
{
    if (!ValidName(name))
        return 0;
    if (const ATOM integer = IntegerAtom(name))
        return integer;
    std::lock_guard lock(g_lock);
    const auto known = g_atomByName.find(Key(name));
    if (known == g_atomByName.end())
    {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return 0;
    }
    return known->second;
}

ATOM GlobalDeleteAtom(ATOM atom)
{
    if (atom < 0xC000)
        return 0;
    std::lock_guard lock(g_lock);
    const auto it = g_atoms.find(atom);
    if (it == g_atoms.end())
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return atom;
    }
    if (--it->second.references == 0)
    {
        // The name is read from the entry, so this has to come before the entry is erased.
        g_atomByName.erase(Key(it->second.name.c_str()));
        g_atoms.erase(it);
    }
    return 0;
}

UINT GlobalGetAtomNameW(ATOM atom, LPWSTR buffer, int size)
{
    if (!buffer || size <= 0)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::wstring name;
    // Integer atoms are in no table, so their name is rebuilt from the number. Atom 0 takes the
    // other branch and fails there as unknown.
    if (atom > 0 && atom < 0xC000)
        name = L"#" + std::to_wstring(atom);
    else
    {
        std::lock_guard lock(g_lock);
        const auto it = g_atoms.find(atom);
        if (it == g_atoms.end())
        {
            SetLastError(ERROR_INVALID_HANDLE);
            return 0;
        }
        name = it->second.name;
    }
    // One place is kept for the terminator: a size of 4 copies at most 3 characters, and a size of
    // 1 gives an empty string and returns 0.
    const size_t n = std::min(name.size(), static_cast<size_t>(size - 1));
    name.copy(buffer, n);
    buffer[n] = L'\0';
    return static_cast<UINT>(n);
}
