/*
 * Exercises CLanguageManager against copies of fixture maps: loading the language list and two
 * maps, falling back to the default language, filling in brace placeholders and reading the texts
 * of other languages. SetUp copies the maps into m_program, the manager gets its options and
 * product strings through TestHost, and the host collects the reported errors for the checks. A
 * test that needs another map rewrites options.xml first, then opens the options, then loads the
 * list and the maps; Loaded() does all of this after the rewrite.
 */
#include "framework/LanguageManager.h"
#include "TestPaths.h"
#include "framework/ProgramOptions.h"
#include "framework/Translator.h"

#include "tests/framework/OptionsFolders.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
class TestHost : public ILanguageHost
{
public:
    // Null until OpenOptions() has run, which NoOptionsNoMap relies on. The host keeps ownership.
    CProgramOptions* GetOptions() override { return options.get(); }
    CString GetProductName() override { return productName; }
    CString GetCompanyFolderName() override { return CString(L"Varnel"); }
    CString GetVersionText() override { return version; }
    CString GetProductURL() override { return url; }
    LANGID GetUserUILanguage() override { return userLanguage; }
    void ShowError(LPCWSTR text) override { errors.emplace_back(text); }

    std::unique_ptr<CProgramOptions> options;
    CString productName{L"Snapcrest"};
    CString version{L"1.0.0"};
    CString url{L"https://example.org/snapcrest"};
    LANGID userLanguage = 1033;
    std::vector<std::wstring> errors;
};

class LanguageManagerTest : public OptionsFolders
{
protected:
    // The base class goes first because the copies need m_program. copy_file throws if the target
    // exists, so each test must start with a folder that does not hold these files yet.
    void SetUp() override
    {
        OptionsFolders::SetUp();
        for (const char* name : {"options.xml", "english.xml", "lwenglish.xml", "russian.xml",
                                 "lwrussian.xml", "two-roots.xml", "no-root.xml"})
            std::filesystem::copy_file(Map(name), m_program / name);
    }

    static std::filesystem::path Map(const std::string& name)
    {
        return std::filesystem::path(SNAP_TEST_FIXTURES) / "framework/language-maps" / name;
    }

    // Options whose current language entry names file (the entry of 1031 is rewritten).
    void UseLanguageFile(const std::string& file)
    {
        // Starts from the fixture and not from the copy in m_program, so the text still holds
        // german.xml however often this is called. Without that name find() would give npos and
        // replace() would throw.
        std::string options = Read(Map("options.xml"));
        const std::string from = "german.xml";
        options.replace(options.find(from), from.size(), file);
        Write(m_program / "options.xml", options);
    }

    // Call this after options.xml has its final content. A second call builds the new options
    // before the old ones are destroyed.
    void OpenOptions() { m_host.options = std::make_unique<CProgramOptions>(true); }

    // Loads in the order the manager needs: options, language list, program map (empty prefix),
    // then the lw map. The checks are EXPECT because gtest's ASSERT macros return without a value
    // and so cannot be used here.
    CLanguageManager& Loaded()
    {
        OpenOptions();
        EXPECT_TRUE(m_manager.LoadLanguageList());
        EXPECT_TRUE(m_manager.LoadTranslationMap(true, L""));
        EXPECT_TRUE(m_manager.LoadTranslationMap(false, L"lw"));
        return m_manager;
    }

    // Declared before m_manager, so it is built before the manager takes its address and destroyed
    // after it.
    TestHost m_host;
    CLanguageManager m_manager{&m_host};
};
} // namespace

TEST_F(LanguageManagerTest, MissingFileFallsBackToDefaultLanguageOnceAndKeepsIt)
{
    // The current entry (1031) names german.xml, which is not there.
    CLanguageManager& manager = Loaded();
    // The first load fails on german.xml, reports once and switches to 1033; the lw load then
    // starts from 1033 and adds no second message.
    ASSERT_EQ(m_host.errors.size(), 1u) << "the lw map is found for the default language directly";
    EXPECT_EQ(m_host.errors[0], L"Unable to load translation map");
    EXPECT_EQ(manager.GetLanguage(), 1033);
    EXPECT_EQ(m_host.options->GetLanguageXml(false), L"english.xml");
    EXPECT_EQ(manager.Translate(L"FrameworkOnly"), L"from lw");
}

TEST_F(LanguageManagerTest, ProgramMapWinsAndFirstDuplicateCounts)
{
    UseLanguageFile("english.xml");
    CLanguageManager& manager = Loaded();
    EXPECT_TRUE(m_host.errors.empty());
    EXPECT_EQ(manager.GetLanguage(), 1031) << "the current entry's key names english.xml now";
    // Program text is returned for Shared, while FrameworkOnly is answered by the lw map, so both
    // maps take part in one lookup.
    EXPECT_EQ(manager.Translate(L"Shared"), L"program text");
    EXPECT_EQ(manager.Translate(L"Twice"), L"first");
    EXPECT_EQ(manager.Translate(L"FrameworkOnly"), L"from lw");
    EXPECT_EQ(manager.Translate(L"AnyElement"), L"counted");
    // EmptyText comes back as its own name, just as an unknown item does, so a caller gets
    // something to show.
    EXPECT_EQ(manager.Translate(L"EmptyText"), L"EmptyText");
    // An unknown item still has its placeholders filled in: {n} becomes a line break.
    EXPECT_EQ(manager.Translate(L"Missing{n}"), L"Missing\n");
    // With false the maps are not asked and the argument itself is the text.
    EXPECT_EQ(manager.Translate(L"Shared", false), L"Shared");

    // A translator goes through its manager, placeholders filled in; one given no manager
    // shows the item as it stands, with its placeholders.
    const snap::Translator translate(&manager);
    EXPECT_EQ(translate(L"Shared"), L"program text");
    EXPECT_EQ(translate(L"Missing{n}"), L"Missing\n");
    const snap::Translator none;
    EXPECT_EQ(none(L"Shared"), L"Shared");
    EXPECT_EQ(none(L"Missing{n}"), L"Missing{n}");
    // A null item gives an empty string here and no crash.
    EXPECT_EQ(none(nullptr), L"");
}

TEST_F(LanguageManagerTest, BrokenRootFailsBothAttempts)
{
    for (const char* file : {"two-roots.xml", "no-root.xml"})
    {
        SCOPED_TRACE(file);
        std::string options = Read(Map("options.xml"));
        // Both the current and the default entry name the broken file.
        for (const std::string from : {"german.xml", "english.xml"})
            options.replace(options.find(from), from.size(), file);
        Write(m_program / "options.xml", options);
        // Removes the user's options file so that each pass starts from the options.xml just
        // written. A missing file is no error for remove().
        std::filesystem::remove(m_config / "VarnelDocuments/Snapcrest/options.xml");
        OpenOptions();
        m_host.errors.clear();
        // A new manager for each file, so no language or map carries over from the pass before.
        CLanguageManager manager(&m_host);
        manager.LoadLanguageList();
        EXPECT_FALSE(manager.LoadTranslationMap(true, L""));
        // Two attempts fail, for the current and the default language, but the user sees one
        // message.
        EXPECT_EQ(m_host.errors.size(), 1u);
        // 0x400 is the neutral primary language 0 with the default sub-language 1 (1 << 10), so
        // neither listed language stays selected.
        EXPECT_EQ(manager.GetLanguage(), 0x400);
        EXPECT_EQ(manager.Translate(L"A"), L"A");
    }
}

TEST_F(LanguageManagerTest, NoOptionsNoMap)
{
    // The host is there but its options are null: the list load still succeeds, the map load does
    // not.
    CLanguageManager manager(&m_host);
    EXPECT_TRUE(manager.LoadLanguageList());
    EXPECT_FALSE(manager.LoadTranslationMap(true, L""));
    CLanguageManager hostless;
    EXPECT_FALSE(hostless.LoadTranslationMap(true, L""));
    // Without a host {version} becomes empty, while {t} needs no host and still gives a tab.
    EXPECT_EQ(hostless.Translate(L"x{version}{t}y"), L"x\ty");
}

TEST_F(LanguageManagerTest, Placeholders)
{
    UseLanguageFile("english.xml");
    CLanguageManager& manager = Loaded();
    EXPECT_EQ(manager.Translate(L"About"), L"Version 1.0.0\nSnapcrest");

    // Names are matched exactly, so {Version} stays as it is, as do unknown names and a brace that
    // is never closed. In "{a} {b{n}" the open "{b" does not swallow the {n} after it, which still
    // becomes a line break.
    struct Case
    {
        const wchar_t* text;
        const wchar_t* expected;
    } cases[] = {
        {L"{companyname}/{applicationname}{t}{version}", L"Varnel/Snapcrest\t1.0.0"},
        {L"{a} {b{n}", L"{a} {b\n"},
        {L"{n}{n}{t}{t}", L"\n\n\t\t"},
        {L"{Version}", L"{Version}"},
        {L"{version", L"{version"},
        {L"{applicationurl_name}|{applicationurl_link}",
         L"https://example.org/snapcrest|https://example.org/snapcrest"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(manager.Translate(c.text, false), c.expected) << c.text;
}

TEST_F(LanguageManagerTest, InsertedValuesAreNotExpandedAgain)
{
    // Replacement is a single pass over the original text. The {n} inside the product name stays
    // as written, while the {n} at the end of the item becomes a line break; rescanning would also
    // never finish on a version that contains {version}.
    m_host.productName = L"P{applicationname}{n}";
    m_host.version = L"{version}";
    CLanguageManager manager(&m_host);
    EXPECT_EQ(manager.Translate(L"{applicationname}-{version}-{n}", false),
              L"P{applicationname}{n}-{version}-\n");
}

TEST_F(LanguageManagerTest, ProductAddressAnchor)
{
    // An anchor is split only when its href is in single quotes and the tag is closed by ">". If
    // the text is empty or "</a>" is missing, the address serves as the name too. Anything else,
    // such as an href in double quotes, is returned whole as both name and link.
    struct Case
    {
        const wchar_t* url;
        const wchar_t* name;
        const wchar_t* link;
    } cases[] = {
        {L"<a href='https://example.org/home'>Home</a>", L"Home", L"https://example.org/home"},
        {L"<a href='https://example.org/home'></a>", L"https://example.org/home",
         L"https://example.org/home"},
        {L"<a href='https://example.org/home'>Home", L"https://example.org/home",
         L"https://example.org/home"},
        {L"<a href=\"https://example.org\">Home</a>", L"<a href=\"https://example.org\">Home</a>",
         L"<a href=\"https://example.org\">Home</a>"},
        {L"https://example.org", L"https://example.org", L"https://example.org"},
        {L"<a href='x'", L"<a href='x'", L"<a href='x'"},
        {L"", L"", L""},
    };
    for (const Case& c : cases)
    {
        CString name, link;
        CLanguageManager::SplitProductUrl(CString(c.url), name, link);
        EXPECT_EQ(name, c.name) << c.url;
        EXPECT_EQ(link, c.link) << c.url;
    }
    m_host.url = L"<a href='https://example.org/home'>Home</a>";
    CLanguageManager manager(&m_host);
    EXPECT_EQ(manager.Translate(L"{applicationurl_name} {applicationurl_link}", false),
              L"Home https://example.org/home");
}

TEST_F(LanguageManagerTest, TranslateForLanguage)
{
    UseLanguageFile("english.xml");
    CLanguageManager& manager = Loaded(); // language 1031, map from english.xml
    // Same primary language, other sub-language: the loaded map, placeholders filled in.
    EXPECT_EQ(manager.TranslateForLanguage(0x0807, L"About", false), L"Version 1.0.0\nSnapcrest");
    // Russian is listed as 1049 (sub-language 1): matched by its primary language.
    EXPECT_EQ(manager.TranslateForLanguage(0x0019, L"Shared", false), L"текст программы {n}");
    // The lw map of the other language is searched too, not just its program map.
    EXPECT_EQ(manager.TranslateForLanguage(1049, L"FrameworkOnly", false), L"из lw");
    // Russian is listed, so a missing item gives an empty string even with fall back allowed;
    // neither the item name nor the English text is used.
    EXPECT_EQ(manager.TranslateForLanguage(1049, L"Missing", true), L"");
    // Unlisted language: english.xml only with fall back.
    EXPECT_EQ(manager.TranslateForLanguage(1036, L"Shared", true), L"program text");
    EXPECT_EQ(manager.TranslateForLanguage(1036, L"FrameworkOnly", true), L"from lw");
    EXPECT_EQ(manager.TranslateForLanguage(1036, L"Shared", false), L"");
}

TEST_F(LanguageManagerTest, LookupInFile)
{
    CString text;
    EXPECT_TRUE(m_manager.LookupInFile(L"english.xml", L"Twice", text));
    EXPECT_EQ(text, L"first");
    // The quote and bracket belong to the item name and must be compared as plain characters.
    EXPECT_TRUE(m_manager.LookupInFile(L"english.xml", L"Quote\"] | //*[@ItemName", text));
    EXPECT_EQ(text, L"quoted");
    // A marker value: the failing lookups below must leave the caller's text untouched.
    text = L"kept";
    EXPECT_FALSE(m_manager.LookupInFile(L"english.xml", L"Missing", text));
    EXPECT_FALSE(m_manager.LookupInFile(L"absent.xml", L"Twice", text));
    // Pasted into an XPath expression, this name would close the string and select Twice as well;
    // as a plain name it matches nothing.
    EXPECT_FALSE(m_manager.LookupInFile(L"english.xml", L"\"] | //*[@ItemName=\"Twice", text));
    EXPECT_EQ(text, L"kept");
}

TEST_F(LanguageManagerTest, ShippedMapsLoadForTheShippedLanguage)
{
    const auto shipped = std::filesystem::path(SNAP_TEST_FIXTURES).parent_path().parent_path() / "resources";
    // Must come before OpenOptions(), so that the options and maps are taken from the resources
    // folder and not from the fixture copies.
    setenv("SNAPCREST_PROGRAM_DIR", shipped.c_str(), 1);
    OpenOptions();
    CLanguageManager manager(&m_host);
    manager.LoadLanguageList();
    EXPECT_TRUE(manager.LoadTranslationMap(true, L""));
    EXPECT_TRUE(manager.LoadTranslationMap(false, L"lw"));
    EXPECT_TRUE(m_host.errors.empty());
    EXPECT_EQ(manager.GetLanguage(), 1033);
    EXPECT_EQ(manager.Translate(L"_tabdialogcaption"), L"Snapcrest");
    EXPECT_EQ(manager.TranslateForLanguage(1033, L"SelectFolder", true), L"Select a folder");
}
