/*
 * Answers Win32 language and locale questions from the POSIX environment variables. Setting picks
 * the variable that counts, LanguageFromLocaleName turns its value into an identifier from the
 * table, and GetLocaleInfoW uses that identifier to find the table's texts. Measurement and
 * decimal separator take another path, through a temporary C library locale. The environment is
 * read again on each call and nothing is cached.
 */
#include "platform/win32/headless/Locale.h"

#include "platform/win32/headless/TextConv.h"

#include <clocale>
#include <cstdlib>
#include <cwchar>
#include <langinfo.h>
#include <string>

namespace
{
// One language and territory pair. Lookups compare exactly, so language must be written in lower
// case and territory in upper case. Both lookups scan from the top, which makes the order of a
// language's rows significant.
struct LanguageEntry
{
    const char* language;  // ISO 639-1
    const char* territory; // ISO 3166-1; the first entry of a language is its main territory
    // The low 10 bits are the language and the rest the sublanguage: 0x0C07 is language 0x07 with
    // sublanguage 3. Identifiers must stay unique, since EntryOf returns the first match.
    LANGID id;
    const wchar_t* abbreviation;
    const wchar_t* name;
};

// Windows facts: identifiers and abbreviations of the languages' locales.
constexpr LanguageEntry kLanguages[] = {
    {"en", "US", 0x0409, L"ENU", L"English (United States)"},
    {"en", "GB", 0x0809, L"ENG", L"English (United Kingdom)"},
    {"en", "AU", 0x0C09, L"ENA", L"English (Australia)"},
    {"en", "CA", 0x1009, L"ENC", L"English (Canada)"},
    {"en", "NZ", 0x1409, L"ENZ", L"English (New Zealand)"},
    {"en", "IE", 0x1809, L"ENI", L"English (Ireland)"},
    {"en", "ZA", 0x1C09, L"ENS", L"English (South Africa)"},
    {"de", "DE", 0x0407, L"DEU", L"German (Germany)"},
    {"de", "CH", 0x0807, L"DES", L"German (Switzerland)"},
    {"de", "AT", 0x0C07, L"DEA", L"German (Austria)"},
    {"fr", "FR", 0x040C, L"FRA", L"French (France)"},
    {"fr", "BE", 0x080C, L"FRB", L"French (Belgium)"},
    {"fr", "CA", 0x0C0C, L"FRC", L"French (Canada)"},
    {"fr", "CH", 0x100C, L"FRS", L"French (Switzerland)"},
    {"es", "ES", 0x0C0A, L"ESN", L"Spanish (Spain)"},
    {"es", "MX", 0x080A, L"ESM", L"Spanish (Mexico)"},
    {"it", "IT", 0x0410, L"ITA", L"Italian (Italy)"},
    {"it", "CH", 0x0810, L"ITS", L"Italian (Switzerland)"},
    {"nl", "NL", 0x0413, L"NLD", L"Dutch (Netherlands)"},
    {"nl", "BE", 0x0813, L"NLB", L"Dutch (Belgium)"},
    {"pt", "BR", 0x0416, L"PTB", L"Portuguese (Brazil)"},
    {"pt", "PT", 0x0816, L"PTG", L"Portuguese (Portugal)"},
    {"ru", "RU", 0x0419, L"RUS", L"Russian (Russia)"},
    {"ja", "JP", 0x0411, L"JPN", L"Japanese (Japan)"},
    {"zh", "CN", 0x0804, L"CHS", L"Chinese (PRC)"},
    {"zh", "TW", 0x0404, L"CHT", L"Chinese (Taiwan)"},
    {"ko", "KR", 0x0412, L"KOR", L"Korean (Korea)"},
    {"pl", "PL", 0x0415, L"PLK", L"Polish (Poland)"},
    {"cs", "CZ", 0x0405, L"CSY", L"Czech (Czech Republic)"},
    {"sk", "SK", 0x041B, L"SKY", L"Slovak (Slovakia)"},
    {"sv", "SE", 0x041D, L"SVE", L"Swedish (Sweden)"},
    {"da", "DK", 0x0406, L"DAN", L"Danish (Denmark)"},
    {"nb", "NO", 0x0414, L"NOR", L"Norwegian, Bokmal (Norway)"},
    {"nn", "NO", 0x0814, L"NON", L"Norwegian, Nynorsk (Norway)"},
    {"fi", "FI", 0x040B, L"FIN", L"Finnish (Finland)"},
    {"tr", "TR", 0x041F, L"TRK", L"Turkish (Turkey)"},
    {"hu", "HU", 0x040E, L"HUN", L"Hungarian (Hungary)"},
    {"el", "GR", 0x0408, L"ELL", L"Greek (Greece)"},
    {"he", "IL", 0x040D, L"HEB", L"Hebrew (Israel)"},
    {"ar", "SA", 0x0401, L"ARA", L"Arabic (Saudi Arabia)"},
    {"uk", "UA", 0x0422, L"UKR", L"Ukrainian (Ukraine)"},
    {"ro", "RO", 0x0418, L"ROM", L"Romanian (Romania)"},
    {"bg", "BG", 0x0402, L"BGR", L"Bulgarian (Bulgaria)"},
    {"hr", "HR", 0x041A, L"HRV", L"Croatian (Croatia)"},
    {"sl", "SI", 0x0424, L"SLV", L"Slovenian (Slovenia)"},
    {"et", "EE", 0x0425, L"ETI", L"Estonian (Estonia)"},
    {"lv", "LV", 0x0426, L"LVI", L"Latvian (Latvia)"},
    {"lt", "LT", 0x0427, L"LTH", L"Lithuanian (Lithuania)"},
    {"th", "TH", 0x041E, L"THA", L"Thai (Thailand)"},
    {"vi", "VN", 0x042A, L"VIT", L"Vietnamese (Vietnam)"},
    {"id", "ID", 0x0421, L"IND", L"Indonesian (Indonesia)"},
    {"ca", "ES", 0x0403, L"CAT", L"Catalan (Catalan)"},
};
// The fallback must itself be a row of the table, or the name lookups would fail for users with an
// unknown language.
constexpr LANGID kEnglishUS = 0x0409;

// Names come in order of priority, and a variable set to an empty string is passed over like an
// unset one. The result points into the environment, so it must be used or copied before that
// variable changes.
std::string_view Setting(std::initializer_list<const char*> names)
{
    for (const char* name : names)
    {
        const char* v = std::getenv(name);
        if (v && *v)
            return v;
    }
    return {};
}

const LanguageEntry* EntryOf(LANGID id)
{
    for (const auto& e : kLanguages)
        if (e.id == id)
            return &e;
    return nullptr;
}

// Folds ASCII letters only, so the result does not depend on the current C locale, whose rules
// could change letters such as the Turkish i.
std::string Lower(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}
std::string Upper(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}
} // namespace

namespace snap
{
// For "de_AT.UTF-8@euro" the cut at "." leaves "de_AT", which splits into "de" and "AT" and gives
// 0x0C07. "de_LU" has no row and gives the first German one, 0x0407; "C" matches no language and
// gives 0x0409. A hyphen separates as well as an underscore.
LANGID LanguageFromLocaleName(std::string_view locale)
{
    const size_t end = locale.find_first_of(".@");
    const std::string_view base = locale.substr(0, end);
    const size_t sep = base.find_first_of("_-");
    const std::string language = Lower(base.substr(0, sep));
    const std::string territory = sep == std::string_view::npos ? std::string() : Upper(base.substr(sep + 1));
    const LanguageEntry* main = nullptr;
    for (const auto& e : kLanguages)
    {
        if (language != e.language)
            continue;
        if (territory == e.territory)
            return e.id;
        // Remembers the first row of the language, while the loop goes on looking for the exact
        // territory.
        if (!main)
            main = &e;
    }
    return main ? main->id : kEnglishUS;
}
} // namespace snap

LANGID GetUserDefaultUILanguage()
{
    return snap::LanguageFromLocaleName(Setting({"LC_ALL", "LC_MESSAGES", "LANG"}));
}

LANGID GetUserDefaultLangID()
{
    return snap::LanguageFromLocaleName(Setting({"LC_ALL", "LANG"}));
}

LCID GetUserDefaultLCID()
{
    // Sort order 0 leaves the upper half zero, so the LCID has the same number as the language
    // identifier.
    return MAKELCID(GetUserDefaultLangID(), 0);
}

namespace
{
// A measurement or number item of the user's locale from the C library; empty when the
// locale is not installed.
std::wstring CLibraryItem(LCTYPE type)
{
    const bool measure = type == LOCALE_IMEASURE;
    const std::string name(Setting({"LC_ALL", measure ? "LC_MEASUREMENT" : "LC_NUMERIC", "LANG"}));
    // newlocale builds a separate object and leaves the process locale alone, so other threads see
    // no change. With no variable set, "C" is used; an empty name would make the library read the
    // environment by itself.
    locale_t loc = newlocale(measure ? LC_MEASUREMENT_MASK : LC_NUMERIC_MASK,
                             name.empty() ? "C" : name.c_str(), static_cast<locale_t>(nullptr));
    if (!loc)
        return std::wstring();
    std::wstring text;
    if (measure)
    {
        const char* m = nl_langinfo_l(_NL_MEASUREMENT_MEASUREMENT, loc);
        // The item is a number in the first byte, not a digit character: 2 gives "1", and anything
        // else gives "0".
        text = m && m[0] == 2 ? L"1" : L"0";
    }
    else
        text = snap::WideFromUtf8(nl_langinfo_l(RADIXCHAR, loc));
    // The item's text belongs to the locale object, so it has to be copied into the string before
    // this.
    freelocale(loc);
    return text;
}
} // namespace

int GetLocaleInfoW(LCID locale, LCTYPE type, LPWSTR buffer, int size)
{
    // Decided before locale is overwritten below. The system default and 0 are treated as the
    // user's locale too.
    const bool userDefault = locale == LOCALE_USER_DEFAULT || locale == LOCALE_SYSTEM_DEFAULT || locale == 0;
    if (userDefault)
        locale = GetUserDefaultLCID();
    const LanguageEntry* entry = EntryOf(LANGIDFROMLCID(locale));
    // Declared out here because text may point into it until the final copy.
    std::wstring fromLibrary;
    const wchar_t* text = nullptr;
    if (entry && type == LOCALE_SLANGUAGE)
        text = entry->name;
    else if (entry && type == LOCALE_SABBREVLANGNAME)
        text = entry->abbreviation;
    else if (userDefault && (type == LOCALE_IMEASURE || type == LOCALE_SDECIMAL))
    {
        fromLibrary = CLibraryItem(type);
        text = fromLibrary.empty() ? nullptr : fromLibrary.c_str();
    }
    if (!text || size < 0)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Counts the terminator: "DEU" needs 4, so size 0 returns 4 without touching the buffer, size
    // 3 fails and size 4 succeeds.
    const int needed = static_cast<int>(std::wcslen(text)) + 1;
    if (size == 0)
        return needed;
    if (!buffer || size < needed)
    {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::wmemcpy(buffer, text, static_cast<size_t>(needed));
    return needed;
}
