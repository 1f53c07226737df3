/*
 * Checks how texts are translated: looked up in the catalogues of a language, expanded where they
 * hold placeholders in braces, and handed out as pointers that stay valid and equal from call to
 * call. The fixture points an environment variable at a program folder, builds a manager over it
 * and installs that manager as the global one, which VarnelGetTranslation then uses. The variable
 * has to be set before the manager is made. Many checks compare addresses with EXPECT_EQ, and
 * contents with EXPECT_STREQ, so the two are not interchangeable here.
 */
#include "TestPaths.h"
#include "capture/SnapcrestLocaleManager.h"

#include <wx/init.h>
#include <wx/uilocale.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace
{
// The program runs the manager inside a started wxWidgets; so do the tests.
class WxEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { ASSERT_TRUE(wxInitialize()); }
    void TearDown() override { wxUninitialize(); }
};
// Registration happens while globals are initialised, before main runs the tests. GoogleTest takes
// ownership of the environment and deletes it, so the pointer must not be freed here.
const auto* const g_wx = ::testing::AddGlobalTestEnvironment(new WxEnvironment);

// A manager over a program folder whose "lang" folder holds the fixture catalogues
// (compiled by the build), or an empty program folder.
class LocaleManagerTest : public ::testing::Test
{
protected:
    // The global pointer is cleared before the manager is destroyed, so no lookup can reach a dead
    // manager. The variable and the temporary folder go last, which leaves nothing for the next
    // test to pick up.
    void TearDown() override
    {
        SetGlobalLocaleManager(nullptr);
        m_manager.reset();
        unsetenv("SNAPCREST_PROGRAM_DIR");
        if (!m_empty.empty())
            std::filesystem::remove_all(m_empty);
    }

    SnapcrestLocaleManager& WithCatalogues(const wxString& language = "English")
    {
        setenv("SNAPCREST_PROGRAM_DIR", SNAP_TEST_CATALOGUES, 1);
        return Make(language);
    }

    SnapcrestLocaleManager& WithoutCatalogues(const wxString& language = "English")
    {
        // mkdtemp replaces the six X characters in place, so it needs a writable buffer, and templ
        // holds the real folder name afterwards.
        std::string templ = std::filesystem::temp_directory_path().string() + "/catalogues.XXXXXX";
        EXPECT_NE(mkdtemp(templ.data()), nullptr);
        m_empty = templ;
        setenv("SNAPCREST_PROGRAM_DIR", m_empty.c_str(), 1);
        return Make(language);
    }

    // Both helpers set the program folder first and then come here. The fixture keeps ownership;
    // the global manager is a plain pointer to the same object, valid until TearDown.
    SnapcrestLocaleManager& Make(const wxString& language)
    {
        m_manager = std::make_unique<SnapcrestLocaleManager>();
        m_manager->SetUILanguageName(language);
        SetGlobalLocaleManager(m_manager.get());
        return *m_manager;
    }

    std::unique_ptr<SnapcrestLocaleManager> m_manager;
    std::filesystem::path m_empty;
};

// Expands with a resolver that knows two names. SELF yields its own placeholder, which would never
// end if inserted values were scanned again; returning false marks a name as unknown.
std::wstring Expand(const std::wstring& text)
{
    return CVarnelLocaleManager::ExpandPlaceholders(text,
                                                    [](const std::wstring& name, std::wstring& value)
                                                    {
                                                        if (name == L"CR")
                                                            value = L"\n";
                                                        else if (name == L"SELF")
                                                            value = L"<{SELF}>";
                                                        else
                                                            return false;
                                                        return true;
                                                    });
}
} // namespace

TEST_F(LocaleManagerTest, WithoutManagerTheArgumentComesBack)
{
    const wchar_t* text = L"Line one{CR}Line two";
    // Compares addresses: with no manager the caller's own pointer comes back, braces and all, and
    // null stays null.
    EXPECT_EQ(VarnelGetTranslation(text), text);
    EXPECT_EQ(VarnelGetTranslation(nullptr), nullptr);
    WithoutCatalogues();
    EXPECT_NE(VarnelGetTranslation(text), text);
    SetGlobalLocaleManager(nullptr);
    EXPECT_EQ(VarnelGetTranslation(text), text);
}

TEST_F(LocaleManagerTest, NamedPlaceholderWithoutCatalogueIsStoredOnce)
{
    WithoutCatalogues();
    const wchar_t* first = VarnelGetTranslation(L"Line one{CR}Line two");
    EXPECT_STREQ(first, L"Line one\nLine two");
    // The second call passes another literal with the same content, yet has to return the address
    // stored by the first. So the store goes by the text and not by the caller's pointer.
    EXPECT_EQ(VarnelGetTranslation(L"Line one{CR}Line two"), first);
    EXPECT_EQ(VarnelGetTranslation(L"Line one{CR}Line two", L"ignored", 7), first);
    // Looking the final text up again must not free or change what callers hold.
    VarnelGetTranslation(first);
    EXPECT_STREQ(first, L"Line one\nLine two");
    const wchar_t* plain = L"No braces";
    // A text with no catalogue entry and nothing to expand is not stored; the argument itself is
    // returned.
    EXPECT_EQ(VarnelGetTranslation(plain), plain);
}

TEST_F(LocaleManagerTest, CataloguesOfTheLanguage)
{
    WithCatalogues();
    EXPECT_STREQ(VarnelGetTranslation(L"Greeting"), L"Hello\nworld");
    EXPECT_EQ(VarnelGetTranslation(L"Greeting"), VarnelGetTranslation(L"Greeting"));
    EXPECT_STREQ(VarnelGetTranslation(L"Plain"), L"plain text");
    // The "lw" catalogue is added last and so is asked first.
    EXPECT_STREQ(VarnelGetTranslation(L"Shared"), L"from lwen");
    EXPECT_STREQ(VarnelGetTranslation(L"LwOnly"), L"lw text\n");
    EXPECT_STREQ(VarnelGetTranslation(L"Unknown"), L"Unknown");
}

TEST_F(LocaleManagerTest, LanguagesKeepTheirOwnTexts)
{
    SnapcrestLocaleManager& manager = WithCatalogues("Russian");
    EXPECT_EQ(manager.GetCurrentLanguage(), wxLANGUAGE_RUSSIAN);
    EXPECT_STREQ(VarnelGetTranslation(L"Greeting"), L"Привет\nмир");
    // The manager runs in Russian but still answers for English when asked by language. German has
    // no locale, so its lookup falls back to the key.
    EXPECT_STREQ(manager.Lookup(wxLANGUAGE_ENGLISH, L"Greeting", -1), L"Hello\nworld");
    EXPECT_STREQ(manager.Lookup(wxLANGUAGE_GERMAN, L"Greeting", -1), L"Greeting");
    EXPECT_EQ(manager.GetLocale(wxLANGUAGE_GERMAN), nullptr);
    EXPECT_NE(manager.GetLocale(wxLANGUAGE_RUSSIAN), nullptr);
    // Russian is already loaded, so adding it a second time is refused.
    EXPECT_FALSE(manager.AddLanguage(wxLANGUAGE_RUSSIAN));
    EXPECT_EQ(manager.GetLanguageId("no such language"), wxLANGUAGE_UNKNOWN);
    EXPECT_EQ(manager.GetLanguageName(wxLANGUAGE_RUSSIAN), L"Russian");
}

TEST_F(LocaleManagerTest, ExpansionRules)
{
    // An empty result stands for a text with no braces at all, which differs from a text whose
    // braces are left as they are. Four opening braces come out as one, and an unclosed name is
    // kept whole.
    struct Case
    {
        const wchar_t* text;
        const wchar_t* expected;
    } cases[] = {
        {L"no braces", L""},
        {L"{unknown} stays", L"{unknown} stays"},
        {L"a {{ b", L"a { b"},
        {L"{{CR}", L"{{CR}"},
        {L"{{{{", L"{"},
        {L"x{CR}{CR}y", L"x\n\ny"},
        {L"open {CR", L"open {CR"},
        {L"{SELF}{SELF}", L"<{SELF}><{SELF}>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Expand(c.text), c.expected) << c.text;
}

TEST_F(LocaleManagerTest, NumberedArguments)
{
    SnapcrestLocaleManager& manager = WithCatalogues();
    wxString result;
    // "Format" is a key whose pattern comes from the catalogue, and the call returns true. The
    // calls below pass the pattern itself and get false, yet result is filled in all the same, so
    // false does not mean that there is no text.
    EXPECT_TRUE(manager.TranslateFormatted(result, wxLANGUAGE_ENGLISH, L"Format", {L"first", L"second"}));
    EXPECT_EQ(result.ToStdWstring(),
              L"second and first $$InvalidParameter$$ $$InvalidParameter$$ $$InvalidParameter$$ first");
    // An inserted argument is not scanned again.
    EXPECT_FALSE(manager.TranslateFormatted(result, wxLANGUAGE_ENGLISH, L"{1}-{1}", {L"a{1}"}));
    EXPECT_EQ(result.ToStdWstring(), L"a{1}-a{1}");
    // A missing argument leaves its place as it is.
    EXPECT_FALSE(manager.TranslateFormatted(result, wxLANGUAGE_ENGLISH, L"{1}{2}", {nullptr, L"b"}));
    EXPECT_EQ(result.ToStdWstring(), L"{1}b");
    EXPECT_FALSE(manager.TranslateFormatted(result, wxLANGUAGE_ENGLISH, L"{1}", {}));
    EXPECT_EQ(result.ToStdWstring(), L"{1}");
}

TEST_F(LocaleManagerTest, ResolveLanguage)
{
    SnapcrestLocaleManager& manager = WithoutCatalogues();
    EXPECT_EQ(manager.ResolveLanguage(wxLANGUAGE_RUSSIAN), wxLANGUAGE_RUSSIAN);
    EXPECT_EQ(manager.ResolveLanguage(wxLANGUAGE_ENGLISH_US), wxLANGUAGE_ENGLISH);
    // The fallback depends on the machine, so the expected value is worked out here: a system
    // language such as ru_RU gives Russian, and anything else, or no language information, gives
    // English.
    const int system = manager.GetSystemLanguage();
    const wxLanguageInfo* info = wxUILocale::GetLanguageInfo(system);
    const int expected =
        info && info->CanonicalName.BeforeFirst('_') == "ru" ? wxLANGUAGE_RUSSIAN : wxLANGUAGE_ENGLISH;
    EXPECT_EQ(manager.ResolveLanguage(wxLANGUAGE_GERMAN), expected);
    EXPECT_EQ(manager.ResolveLanguage(wxLANGUAGE_UNKNOWN), expected);
}

TEST_F(LocaleManagerTest, LookupsFromSeveralThreadsShareOneStoredText)
{
    WithCatalogues();
    // Each thread writes just its own element, and the vector does not grow, so the results need
    // no lock.
    std::vector<const wchar_t*> results(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < results.size(); ++i)
        threads.emplace_back(
            [&results, i]
            {
                // The last round has k = 199, which is odd, so each thread ends on "T{CR}" and
                // leaves the pointer for that text in its element.
                for (int k = 0; k < 200; ++k)
                    results[i] = VarnelGetTranslation(k % 2 ? L"T{CR}" : L"Greeting");
            });
    for (std::thread& t : threads)
        t.join();
    // The set holds addresses; a size of 1 means that all eight threads were given the same stored
    // copy.
    EXPECT_EQ(std::set<const wchar_t*>(results.begin(), results.end()).size(), 1u);
    EXPECT_STREQ(results[0], L"T\n");
}

TEST_F(LocaleManagerTest, ShippedCataloguesAreBuiltBesideTheBuildTree)
{
    for (const char* name : {"en.mo", "lwen.mo"})
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::path(SNAP_TEST_BINARY_DIR) /
                                                     "resources/lang" / name))
            << name;
    // This manager is made without the fixture's helpers, so no program folder is set for it and
    // it has to find the catalogues by itself.
    SnapcrestLocaleManager manager;
    manager.SetUILanguageName("English");
    EXPECT_NE(manager.GetLocale(manager.GetCurrentLanguage()), nullptr);
    EXPECT_STREQ(manager.Translate(L"a{CR}b", -1), L"a\nb");
}
