// The shipped resources/options.xml must hold every option the program reads: writes never
// create an option, so one missing here is lost for good.
#include "TestPaths.h"
#include "tests/framework/OptionsFolders.h"

#include "framework/ProgramOptions.h"

#include "platform/win32/headless/TextConv.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace MSXML2;

namespace
{
// Runs the option store on the options.xml of the source tree instead of a made-up fixture, so a
// change to that resource is checked directly. The store is created last in SetUp, once the
// environment names the folder it has to read from.
class ShippedOptionsTest : public OptionsFolders
{
protected:
    void SetUp() override
    {
        // The base class goes first, so that the program folder set below has the last word.
        OptionsFolders::SetUp();
        // Two steps up from the fixtures folder and down into resources: /x/tests/fixtures gives
        // /x/resources.
        const auto shipped =
            std::filesystem::path(SNAP_TEST_FIXTURES).parent_path().parent_path() / "resources";
        setenv("SNAPCREST_PROGRAM_DIR", shipped.c_str(), 1);
        m_options = std::make_unique<Store>();
    }

    // Inherits from the real store to reach its m_document member, so that tests can run XPath
    // queries on the very document that the ordinary reads and writes use.
    struct Store : CProgramOptions
    {
        Store() : CProgramOptions(true) {}
        IXMLDOMDocumentPtr Document() const { return m_document; }
    };

    // Gives the number of nodes an XPath expression matches. Expecting exactly 1 catches a missing
    // element (0) as well as a doubled one (2).
    long Count(const std::wstring& path)
    {
        return m_options->Document()->selectNodes(path.c_str())->Getlength();
    }

    // Held by pointer so that a test can put a new store in its place after rewriting the files on
    // disk.
    std::unique_ptr<Store> m_options;
};

// The failure messages are narrow streams, so wide names and paths are turned into UTF-8 before
// they are written there.
std::string Narrow(const std::wstring& s)
{
    return snap::Utf8FromWide(s);
}

// Turns an option value into comparable text. A variant that holds no string becomes "<missing>",
// which keeps an absent option distinct from one that is present but empty.
std::wstring Text(const _variant_t& v)
{
    return v.vt == VT_BSTR ? std::wstring(v.bstrVal, SysStringLen(v.bstrVal)) : L"<missing>";
}

TEST_F(ShippedOptionsTest, EveryPathThatIsReadExists)
{
    // These spellings are the element names in the XML itself. Tidying one here, such as
    // HidedSection or AddProgrammToStartup, would make the lookup miss unless the resource and the
    // code that reads it change along with it.
    const wchar_t* paths[] = {
        L"//ToolOptions/ProgramOptions/Action",
        L"//ToolOptions/ProgramOptions/ToolbarButtons",
        L"//ToolOptions/ProgramOptions/AddProgrammToStartup",
        L"//ToolOptions/ProgramOptions/Languages",
        L"//ToolOptions/HidedSection/ImagesInFilmStrip",
        L"//ToolOptions/HidedSection/MultipleMonitorCapture",
        L"//ToolOptions/HidedSection/RectangleCapture",
        L"//ToolOptions/HidedSection/ColorCapture",
        L"//ToolOptions/HidedSection/RecentPath",
        L"//ToolOptions/HidedSection/RecentTextPath",
        L"//ToolOptions/HidedSection/ReduceImageSize",
        L"//ToolOptions/HidedSection/ReduceImageSizeDlg",
        L"//ToolOptions/HidedSection/ShowEditWarningDlg",
        L"//ToolOptions/HidedSection/EditWarningDlgState",
        L"//ToolOptions/HidedSection/ShowOwerwriteCapturesWarningDlg",
        L"//ToolOptions/HidedSection/OwerwriteCapturesState",
        L"//ToolOptions/HidedSection/CaptureScrollWindow",
        L"//ToolOptions/HidedSection/ScrollCaptureDelay",
        L"//ToolOptions/HidedSection/StartScrollCaptureFrom",
    };
    for (const wchar_t* path : paths)
    {
        EXPECT_EQ(Count(path), 1) << Narrow(path);
        // With false the stored value is returned as it stands; with true, as used further down,
        // it is converted to the text of the entry it selects.
        EXPECT_EQ(m_options->GetValue(path, false).vt, VT_BSTR) << Narrow(path);
    }
    const std::wstring action = Text(m_options->GetValue(L"//ToolOptions/ProgramOptions/Action", false));
    // The value must be a single digit from 0 to 4: "3" passes, while "5", "12", an empty text and
    // "<missing>" fail.
    EXPECT_TRUE(action.size() == 1 && action[0] >= L'0' && action[0] <= L'4') << Narrow(action);
    EXPECT_EQ(Count(L"//Warnings"), 1);
}

TEST_F(ShippedOptionsTest, EveryNameThatIsReadFindsItsElement)
{
    // By-name reads and path reads must meet the same element.
    struct Case
    {
        // The name used in code need not be the tag of the element: HideCursor leads to Cursor and
        // Language to Languages, while .bmp is found by the Name attribute of one of several
        // ImageType elements.
        const wchar_t* name;
        const wchar_t* path;
    } cases[] = {
        {L"Action", L"//ToolOptions/ProgramOptions/Action"},
        {L"ToolbarButtons", L"//ToolOptions/ProgramOptions/ToolbarButtons"},
        {L"AddProgramToStartupGroup", L"//ToolOptions/ProgramOptions/AddProgrammToStartup"},
        {L"MultipleCaptureProfiles", L"//ToolOptions/ProgramOptions/MultipleCaptureProfiles"},
        {L"PlaySound", L"//ToolOptions/ProgramOptions/PlaySound"},
        {L"HideCursor", L"//ToolOptions/ProgramOptions/Cursor"},
        {L"ShowZoomWindow", L"//ToolOptions/ProgramOptions/ColorPicker/ShowZoomWindow"},
        {L"BorderShape", L"//ToolOptions/ProgramOptions/ColorPicker/BorderShape"},
        {L"ColorFormat", L"//ToolOptions/ProgramOptions/ColorPicker/ColorFormat"},
        {L"ScaleValue", L"//ToolOptions/ProgramOptions/ColorPicker/ScaleValue"},
        {L"Language", L"//ToolOptions/ProgramOptions/Languages"},
        {L".bmp", L"//ToolOptions/ProgramOptions/ImageEditing/ImageType[@Name = \".bmp\"]"},
        {L".gif", L"//ToolOptions/ProgramOptions/ImageEditing/ImageType[@Name = \".gif\"]"},
        {L".jpg", L"//ToolOptions/ProgramOptions/ImageEditing/ImageType[@Name = \".jpg\"]"},
        {L".png", L"//ToolOptions/ProgramOptions/ImageEditing/ImageType[@Name = \".png\"]"},
        {L".tif", L"//ToolOptions/ProgramOptions/ImageEditing/ImageType[@Name = \".tif\"]"},
        {L".txt", L"//ToolOptions/ProgramOptions/ImageEditing/ImageType[@Name = \".txt\"]"},
    };
    for (const Case& c : cases)
    {
        const std::wstring byName = Text(m_options->GetProgramOption(c.name, false));
        EXPECT_FALSE(byName.empty()) << Narrow(c.name);
        // Equal values alone could come from two different elements, which is why a probe is
        // written by name and read back by path afterwards.
        EXPECT_EQ(byName, Text(m_options->GetValue(c.path, false))) << Narrow(c.name);
        // A write by name lands on the element of the path.
        ASSERT_TRUE(m_options->SetProgramOption(c.name, L"probe", false)) << Narrow(c.name);
        EXPECT_EQ(Text(m_options->GetValue(c.path, false)), L"probe") << Narrow(c.name);
        // Puts the earlier value back, so that the following rows again meet the values as they
        // were loaded.
        m_options->SetProgramOption(c.name, byName.c_str(), false);
    }
    // The expression picks elements that have at least one attribute but none called Name.
    // Elements without attributes are not counted.
    EXPECT_EQ(Count(L"//ToolOptions/ProgramOptions//*[@* and not(@Name)]"), 0)
        << "an element with attributes but no Name would end every by-name search among its siblings";
    EXPECT_EQ(Count(L"//ToolOptions/ProgramOptions//comment()"), 0) << "comments would end entry lists";
}

TEST_F(ShippedOptionsTest, ChoicesHoldTheirChosenEntry)
{
    for (const wchar_t* name : {L"Action", L"BorderShape", L"ColorFormat", L"ScaleValue", L"SelectorStyle"})
    {
        const std::wstring value = Text(m_options->GetProgramOption(name, false));
        // A stored value that matches an entry is converted to that entry's text, so the two reads
        // differ. Equal texts would mean that the choice points at nothing in its own list.
        EXPECT_NE(Text(m_options->GetProgramOption(name, true)), value) << Narrow(name) << " names an entry";
    }
    // The star counts the direct child elements, and 0 to 12 inclusive makes 13.
    EXPECT_EQ(Count(L"//ToolOptions/ProgramOptions/ColorPicker/ColorFormat/*"), 13) << "formats 0 to 12";
}

TEST_F(ShippedOptionsTest, HotKeysHaveTheSevenEntries)
{
    EXPECT_EQ(m_options->Document()->getElementsByTagName(L"HotKeys")->Getlength(), 1);
    for (const wchar_t* name :
         {L"CaptureKey", L"FullScreenCaptureKey", L"WindowCaptureKey", L"TextCaptureKey", L"RegionCaptureKey",
          L"ResizeApplicationKey", L"ColorCaptureKey"})
    {
        // The star accepts an element of whatever tag, so the Name attribute alone decides which
        // hot key is meant.
        const std::wstring path = std::wstring(L"//HotKeys/*[@Name = \"") + name + L"\"]";
        ASSERT_EQ(Count(path), 1) << Narrow(name);
        const std::wstring text = Text(m_options->GetValue(path.c_str(), false));
        // Takes what follows the last plus sign, or the whole text when there is none: "2+44"
        // gives "44", and "44" stays "44".
        const std::wstring key =
            text.substr(text.rfind(L'+') == std::wstring::npos ? 0 : text.rfind(L'+') + 1);
        // std::stoi throws when the text does not start with a number, which fails the test just
        // as a zero does.
        EXPECT_GT(std::stoi(key), 0) << Narrow(name) << ": " << Narrow(text);
    }
}

TEST_F(ShippedOptionsTest, FourProfilesWithTheirItems)
{
    EXPECT_EQ(m_options->Document()->getElementsByTagName(L"Profiles")->Getlength(), 1);
    EXPECT_EQ(Count(L"//ToolOptions/Profiles/Profile"), 4);
    for (const wchar_t* profile :
         {L"DefaultProfile", L"FullScreenProfile", L"WindowProfile", L"RectangleProfile"})
    {
        // The path ends in a slash so that item names can be appended to it directly.
        const std::wstring base =
            std::wstring(L"//ToolOptions/Profiles/Profile[@Name = \"") + profile + L"\"]/";
        // The trailing slash is cut off again, because an XPath expression cannot end in one.
        ASSERT_EQ(Count(base.substr(0, base.size() - 1)), 1) << Narrow(profile);
        for (const wchar_t* item : {L"FileNameTemplatePrefix", L"TargetType", L"ColorDepth", L"TargetFolder",
                                    L"BorderWeight", L"BorderColor"})
        {
            const std::wstring path = base + item;
            // The element is found by its tag and must also carry the same word as its Name
            // attribute, so that a search by tag and one by name agree.
            ASSERT_EQ(Count(path + L"[@Name = \"" + item + L"\"]"), 1) << Narrow(path);
            const std::wstring converted = Text(m_options->GetValue(path.c_str(), true));
            // The default profile has to hold real settings, since there is nothing further for it
            // to fall back on; the other three must refer back to it for all six items.
            if (std::wstring(profile) == L"DefaultProfile")
                EXPECT_NE(converted, L"<ByDefault>") << Narrow(path);
            else
                EXPECT_EQ(converted, L"<ByDefault>")
                    << Narrow(path) << ": the other profiles follow the default";
        }
    }
    EXPECT_EQ(Text(m_options->GetValue(L"//Profile[@Name = \"DefaultProfile\"]/ColorDepth", true)),
              L"24 bits per pixel Color");
}

// The folder combo of every profile offers "<Browse>"; a user's copy from before the entry
// was shipped gains it at the update and keeps the folder the user chose.
TEST_F(ShippedOptionsTest, EveryProfilesFolderListOffersBrowseAndAnUpdateKeepsTheUsersFolder)
{
    const auto folderOf = [](const wchar_t* profile)
    { return std::wstring(L"//ToolOptions/Profiles/Profile[@Name = \"") + profile + L"\"]/TargetFolder"; };
    const wchar_t* profiles[] = {L"DefaultProfile", L"FullScreenProfile", L"WindowProfile",
                                 L"RectangleProfile"};
    // Asks for exactly one entry per profile whose Name and Value are both the marker text, so a
    // half-filled or doubled entry fails.
    for (const wchar_t* profile : profiles)
        EXPECT_EQ(Count(folderOf(profile) + L"/Entry[@Name = \"<Browse>\" and @Value = \"<Browse>\"]"), 1)
            << Narrow(profile);

    // Must match the shipped file character for character, including the line break, the four tabs
    // and the attribute order. If the file is laid out anew and this text is not, nothing is
    // removed below and the update is no longer put to the test.
    const std::string browse = "\n\t\t\t\t<Entry Name=\"&lt;Browse&gt;\" Value=\"&lt;Browse&gt;\" />";
    std::string earlier = Read(std::filesystem::path(std::getenv("SNAPCREST_PROGRAM_DIR")) / "options.xml");
    // Each pass shortens the text by one entry, so the loop ends once no copy is left.
    for (size_t at; (at = earlier.find(browse)) != std::string::npos;)
        earlier.erase(at, browse.size());
    const std::string chosen = "<TargetFolder Name=\"TargetFolder\" Value=\"";
    // Finds the first target folder that is set to the recent folder. The read after the update
    // confirms that it belongs to the default profile.
    const size_t at = earlier.find(chosen + "&lt;RecentFolder&gt;\">");
    ASSERT_NE(at, std::string::npos);
    // Replaces just the characters between the quotes, so the element and its list of entries stay
    // as they were.
    earlier.replace(at + chosen.size(), std::string("&lt;RecentFolder&gt;").size(), "/srv/shots/");
    Write(DataFile(), earlier);
    // The user's copy gets an early time stamp so that the shipped file counts as the newer of the
    // two.
    SetTime(DataFile(), 1000000000);

    // The store made in SetUp had been created before the user's file was rewritten, so a new one
    // is needed to read it.
    m_options = std::make_unique<Store>();
    EXPECT_EQ(Text(m_options->GetValue(folderOf(L"DefaultProfile").c_str(), false)), L"/srv/shots/");
    // A count of exactly 1 shows that the update added the missing entry and did not add it twice.
    for (const wchar_t* profile : profiles)
        EXPECT_EQ(Count(folderOf(profile) + L"/Entry[@Name = \"<Browse>\"]"), 1) << Narrow(profile);
}

TEST_F(ShippedOptionsTest, TheLanguageListServesEnglish)
{
    LanguageFileMap files;
    ASSERT_TRUE(m_options->EnumLanguages(files));
    // 1033 is the Windows language identifier for English (United States). at() throws if it is
    // not in the map, which fails the test.
    EXPECT_EQ(files.at(1033), CString(L"english.xml"));
    EXPECT_EQ(m_options->GetLanguageXml(false), CString(L"english.xml"));
    EXPECT_EQ(m_options->GetLanguageXml(true), CString(L"english.xml"));
    EXPECT_TRUE(m_options->SetLanguage(1033));
}
} // namespace
