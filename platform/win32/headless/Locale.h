// Languages and locales in their Win32 shape, from the POSIX locale settings.
// The user-interface language follows LC_ALL, else LC_MESSAGES, else LANG; the user's
// locale follows LC_ALL, else LANG (the first that is set and not empty, read on every call:
// this is the test seam). A setting such as "de_AT.UTF-8@euro" names a language and a
// territory; it maps to the Windows language identifier of that pair, or of the language's
// main territory when the pair is not known. "C", "POSIX", an unset locale and a language
// the layer does not know read as English (United States), 0x0409.
// Texts come from the layer's own table: the English name of the language and territory
// and the Windows three-letter abbreviation. The measurement system ("0" metric, "1" US)
// and the decimal separator of the user's locale come from the C library's locale data
// (LC_ALL, else LC_MEASUREMENT or LC_NUMERIC, else LANG); they are unknown, and the call
// fails, when that locale is not installed. Thread-safe.
#pragma once

#include "platform/win32/headless/WinTypes.h"

#include <string_view>

using LCTYPE = DWORD;

constexpr LANGID MAKELANGID(WORD primary, WORD sub)
{
    return static_cast<LANGID>((sub << 10) | primary);
}
constexpr WORD PRIMARYLANGID(LANGID lang)
{
    return static_cast<WORD>(lang & 0x3FF);
}
constexpr WORD SUBLANGID(LANGID lang)
{
    return static_cast<WORD>(lang >> 10);
}
constexpr LCID MAKELCID(LANGID lang, WORD sort)
{
    return (static_cast<DWORD>(sort) << 16) | lang;
}
constexpr LANGID LANGIDFROMLCID(LCID lcid)
{
    return static_cast<LANGID>(lcid & 0xFFFF);
}

constexpr LCID LOCALE_USER_DEFAULT = 0x0400;
constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x0800;
constexpr LCTYPE LOCALE_SLANGUAGE = 0x0002;
constexpr LCTYPE LOCALE_SABBREVLANGNAME = 0x0003;
constexpr LCTYPE LOCALE_IMEASURE = 0x000D;
constexpr LCTYPE LOCALE_SDECIMAL = 0x000E;

LANGID GetUserDefaultUILanguage();
LANGID GetUserDefaultLangID();
LCID GetUserDefaultLCID();
// The text of one locale item, with its terminator; the length with the terminator, the
// size needed when size is 0, and 0 (ERROR_INSUFFICIENT_BUFFER) when the buffer is too
// small or (ERROR_INVALID_PARAMETER) for a locale or item that the layer does not know.
int GetLocaleInfoW(LCID locale, LCTYPE type, LPWSTR buffer, int size);

namespace snap
{
// The language identifier of one POSIX locale setting, by the rules above.
LANGID LanguageFromLocaleName(std::string_view locale);
} // namespace snap
