/*
 * Checks how POSIX locale settings become Windows language identifiers and locale texts. One test
 * maps locale names directly; the others set LC_ALL, LC_MESSAGES or LANG in the process
 * environment and then call the Windows functions, so the environment is the state they share. The
 * variables change between calls within a test, so an answer kept from an earlier call would fail
 * here.
 */
#include "platform/win32/headless/Locale.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace
{
class Locale : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // LC_ALL outranks the other two, so a value inherited from the shell would hide what a
        // test sets.
        for (const char* v : {"LC_ALL", "LC_MESSAGES", "LANG"})
            unsetenv(v);
    }
    // Sets a fixed value and does not bring back the old one. It also outranks any LANG or
    // LC_MESSAGES a test left behind.
    void TearDown() override { setenv("LC_ALL", "C.UTF-8", 1); }
};
} // namespace

TEST_F(Locale, LocaleNamesMapToLanguageIdentifiers)
{
    // The low ten bits are the language and the rest the country variant: 0x0C07 is German (0x07)
    // with variant 3. Encoding and modifier play no part, a hyphen serves as well as an
    // underscore, and unknown names fall back to 0x0409.
    struct Case
    {
        const char* name;
        LANGID id;
    } cases[] = {
        {"de_DE.UTF-8", 0x0407}, {"de_AT.UTF-8@euro", 0x0C07},
        {"de_LU.UTF-8", 0x0407}, {"de", 0x0407},
        {"en_GB.utf8", 0x0809},  {"pt_BR", 0x0416},
        {"pt_PT.UTF-8", 0x0816}, {"zh_TW.UTF-8", 0x0404},
        {"ja_JP.eucJP", 0x0411}, {"fr-CA", 0x0C0C},
        {"C", 0x0409},           {"C.UTF-8", 0x0409},
        {"POSIX", 0x0409},       {"", 0x0409},
        {"xx_YY", 0x0409},
    };
    for (const Case& c : cases)
        EXPECT_EQ(snap::LanguageFromLocaleName(c.name), c.id) << c.name;
}

TEST_F(Locale, InterfaceLanguageFollowsMessagesAndUserLocaleFollowsLang)
{
    setenv("LANG", "fr_FR.UTF-8", 1);
    EXPECT_EQ(GetUserDefaultUILanguage(), 0x040C);
    EXPECT_EQ(GetUserDefaultLangID(), 0x040C);

    // Only the interface language moves; the user locale stays with LANG.
    setenv("LC_MESSAGES", "de_CH.UTF-8", 1);
    EXPECT_EQ(GetUserDefaultUILanguage(), 0x0807);
    EXPECT_EQ(GetUserDefaultLangID(), 0x040C);
    EXPECT_EQ(GetUserDefaultLCID(), 0x040Cu);

    setenv("LC_ALL", "it_IT.UTF-8", 1);
    EXPECT_EQ(GetUserDefaultUILanguage(), 0x0410);
    EXPECT_EQ(GetUserDefaultLangID(), 0x0410);

    setenv("LC_ALL", "", 1);
    EXPECT_EQ(GetUserDefaultUILanguage(), 0x0807) << "an empty setting counts as unset";
}

TEST_F(Locale, LocaleTexts)
{
    setenv("LANG", "de_DE.UTF-8", 1);
    wchar_t buf[64];
    // The count includes the terminating null: 16 characters and 1.
    EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SLANGUAGE, buf, 64), 17);
    EXPECT_STREQ(buf, L"German (Germany)");
    EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SABBREVLANGNAME, buf, 64), 4);
    EXPECT_STREQ(buf, L"DEU");
    // An explicit identifier is used as given, whatever LANG says.
    EXPECT_EQ(GetLocaleInfoW(MAKELCID(0x0411, 0), LOCALE_SABBREVLANGNAME, buf, 64), 4);
    EXPECT_STREQ(buf, L"JPN");

    // A null buffer of size 0 asks for the length needed.
    EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SLANGUAGE, nullptr, 0), 17);
    EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SLANGUAGE, buf, 5), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(GetLocaleInfoW(MAKELCID(0x0477, 0), LOCALE_SLANGUAGE, buf, 64), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}
