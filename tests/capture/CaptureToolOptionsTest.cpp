/*
 * Checks how a capture setting is resolved from the options XML. The run-time value CaptureMode
 * and the option MultipleCaptureProfiles together choose a profile, and a "<ByDefault>" entry
 * there leads on to DefaultProfile. The value is then read by name, as stored or converted to its
 * entry's name, or by path, which gives the stored form. Each fixture test works on its own copy
 * of a fixture file, while the last test reads the shipped options. Tests that redirect
 * environment variables set them before the code that reads them and put them back at the end,
 * since the whole process shares them.
 */
#include "capture/CaptureToolOptions.h"

#include "TestPaths.h"
#include "tests/framework/OptionsFolders.h"

#include "platform/win32/headless/TextConv.h"
#include "tests/support/CStringPrint.h"

#include <gtest/gtest.h>

#include <memory>

namespace fs = std::filesystem;

namespace
{
// Opens the protected document to the tests, so that one can load XML into a live options object
// without going through the files.
class TestOptions : public CCaptureToolOptions
{
public:
    using CCaptureToolOptions::CCaptureToolOptions;
    MSXML2::IXMLDOMDocumentPtr Document() const { return m_document; }
};

fs::path CaptureFixture(const char* name)
{
    return fs::path(SNAP_TEST_FIXTURES) / "capture" / name;
}

// Anything but a BSTR fails the expectation and gives a text that no table expects. The length
// comes from the BSTR itself, not from a search for a terminator.
std::wstring Text(const _variant_t& v)
{
    EXPECT_EQ(v.vt, VT_BSTR);
    return v.vt == VT_BSTR ? std::wstring(v.bstrVal, SysStringLen(v.bstrVal)) : L"<not text>";
}

class CaptureToolOptionsTest : public OptionsFolders
{
protected:
    void SetUp() override
    {
        OptionsFolders::SetUp();
        fs::copy_file(CaptureFixture("capture-options/options.xml"), ProgramFile());
        m_options = std::make_unique<TestOptions>(true);
    }

    // Takes a variant and not an int, so that a test can also store a mode of the wrong type.
    void SetMode(const _variant_t& mode) { m_options->SetRuntimeValue(L"CaptureMode", mode); }
    void SetMultipleProfiles(LPCWSTR value)
    {
        // A failed assertion leaves only this helper; the calling test carries on.
        ASSERT_TRUE(m_options->SetProgramOption(L"MultipleCaptureProfiles", value, false));
    }

    std::unique_ptr<TestOptions> m_options;
};
} // namespace

TEST_F(CaptureToolOptionsTest, RuntimeValuesStartWithTheWindowMode)
{
    _variant_t value;
    EXPECT_EQ(m_options->GetRuntimeValue(L"CaptureMode", &value), S_OK);
    EXPECT_EQ(value.vt, VT_I4);
    EXPECT_EQ(value.lVal, 133);

    // A name that was never set is no error: the call gives S_OK and overwrites the 133 left in
    // value with an empty variant.
    EXPECT_EQ(m_options->GetRuntimeValue(L"NeverSet", &value), S_OK);
    EXPECT_EQ(value.vt, VT_EMPTY);

    SetMode(_variant_t(135, VT_I4));
    SetMode(_variant_t(132, VT_I4));
    m_options->GetRuntimeValue(L"CaptureMode", &value);
    EXPECT_EQ(value.lVal, 132);
    // Run-time values never reach the file.
    EXPECT_TRUE(m_options->Save());
    EXPECT_EQ(Read(DataFile()).find("CaptureMode"), std::string::npos);
}

TEST_F(CaptureToolOptionsTest, TheModeAndTheProfileSwitchChooseTheProfile)
{
    // With "0" the listed modes all read the default profile. With "1" mode 132 has its own stored
    // "jpg", whose entry is named "JPEG", while modes 134 and 0 give the same values as the
    // default.
    const struct
    {
        int mode;
        const wchar_t* multiple;
        const wchar_t* converted;
        const wchar_t* stored;
    } cases[] = {
        {132, L"1", L"JPEG", L"jpg"},
        {133, L"1", L"bmp", L"bmp"},
        // The entry "<ByDefault>" names DefaultProfile's value; the stored value is "-1".
        {135, L"1", L"Portable Network Graphics", L"-1"},
        {143, L"1", L"Portable Network Graphics", L"png"},
        {134, L"1", L"Portable Network Graphics", L"png"},
        {0, L"1", L"Portable Network Graphics", L"png"},
        {132, L"0", L"Portable Network Graphics", L"png"},
        {133, L"0", L"Portable Network Graphics", L"png"},
        {135, L"0", L"Portable Network Graphics", L"png"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << "mode " << c.mode << ", multiple " << snap::Utf8FromWide(c.multiple));
        SetMode(_variant_t(c.mode, VT_I4));
        SetMultipleProfiles(c.multiple);
        EXPECT_EQ(Text(m_options->GetProfileValue(L"TargetType", true)), c.converted);
        EXPECT_EQ(Text(m_options->GetProfileValue(L"TargetType", false)), c.stored);
    }
}

TEST_F(CaptureToolOptionsTest, ProfileItemsFallBackOnlyOutsideTheDefaultProfile)
{
    // The profile is named directly here, so the mode plays no part. Inside DefaultProfile a
    // fallback would lead back to the same item, so "<ByDefault>" comes back as plain text.
    // Unknown names give an empty text, not an empty variant.
    const struct
    {
        const wchar_t* profile;
        const wchar_t* item;
        bool convert;
        const wchar_t* expected;
    } cases[] = {
        {L"DefaultProfile", L"Circular", true, L"<ByDefault>"},
        {L"DefaultProfile", L"Circular", false, L"<ByDefault>"},
        {L"FullScreenProfile", L"TargetType", true, L"JPEG"},
        {L"RectangleProfile", L"TargetType", true, L"Portable Network Graphics"},
        {L"NoSuchProfile", L"TargetType", true, L""},
        {L"DefaultProfile", L"NoSuchItem", true, L""},
        {L"defaultprofile", L"TargetType", true, L""}, // names match exactly
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(snap::Utf8FromWide(std::wstring(c.profile) + L"/" + c.item));
        EXPECT_EQ(Text(m_options->GetProfileItem(c.profile, c.item, c.convert)), c.expected);
    }
}

TEST_F(CaptureToolOptionsTest, ProfilesMissingOrTwiceGiveTheEmptyText)
{
    // The first document has no Profiles element and the second has two. The second gives the
    // empty text although its first Profiles holds a complete DefaultProfile with "png".
    const char* documents[] = {
        "<ToolOptions><ProgramOptions/></ToolOptions>",
        "<ToolOptions><Profiles><Profile Name='DefaultProfile'><TargetType Name='TargetType' Value='png'/>"
        "</Profile></Profiles><Profiles/></ToolOptions>",
    };
    for (const char* document : documents)
    {
        ASSERT_EQ(m_options->Document()->loadXML(document), VARIANT_TRUE);
        EXPECT_EQ(Text(m_options->GetProfileItem(L"DefaultProfile", L"TargetType", true)), L"");
        EXPECT_EQ(Text(m_options->GetProfileValue(L"TargetType", true)), L"");
    }
}

TEST_F(CaptureToolOptionsTest, AModeThatIsNotANumberReadsNothingByNameAndTheDefaultByPath)
{
    // The text "133" is not converted to the number 133. Reading by name then finds nothing, while
    // reading by path takes the value of DefaultProfile.
    SetMode(_variant_t(L"133"));
    EXPECT_EQ(Text(m_options->GetProfileValue(L"TargetType", true)), L"");
    EXPECT_EQ(Text(m_options->GetProfileValueByPath(L"TargetType")), L"png");
}

// Reading by path gives the number and not an entry's name. In mode 133 the stored "-1" matches
// the "<ByDefault>" entry, so the 3 of DefaultProfile is returned; mode 132 keeps its own 5 until
// the profile switch is "0".
TEST_F(CaptureToolOptionsTest, ValuesByPathFollowTheByDefaultEntryAsANumber)
{
    const struct
    {
        int mode;
        const wchar_t* multiple;
        const wchar_t* expected;
    } cases[] = {
        {132, L"1", L"5"}, // no entries: the value as it is
        {133, L"1", L"3"}, // "-1" is the "<ByDefault>" entry
        {135, L"1", L"3"}, // "02" equals the entry's "2" as a number
        {143, L"1", L"3"}, // an entry that is not "<ByDefault>" keeps the value
        {132, L"0", L"3"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mode);
        SetMode(_variant_t(c.mode, VT_I4));
        SetMultipleProfiles(c.multiple);
        EXPECT_EQ(Text(m_options->GetProfileValueByPath(L"BorderWeight")), c.expected);
    }
    // Unconverted: the stored value, never an entry's name.
    SetMode(_variant_t(132, VT_I4));
    SetMultipleProfiles(L"1");
    // The same setting read by name with conversion gives "JPEG" in this mode.
    EXPECT_EQ(Text(m_options->GetProfileValueByPath(L"TargetType")), L"jpg");
}

TEST_F(CaptureToolOptionsTest, ReadImageEditorsFollowsTheInstalledPrograms)
{
    const fs::path xdg = m_root / "xdg";
    fs::copy(CaptureFixture("image-editors"), xdg, fs::copy_options::recursive);
    // Empty search folders keep the programs installed on the machine out of the result.
    fs::create_directories(xdg / "empty");
    // Copied into a string, because the pointer from getenv may not survive the setenv calls
    // below.
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("XDG_DATA_HOME", (xdg / "data").c_str(), 1);
    setenv("XDG_DATA_DIRS", (xdg / "empty").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (xdg / "config").c_str(), 1);
    setenv("XDG_CONFIG_DIRS", (xdg / "empty").c_str(), 1);
    // The fixture's programs come first in the search, ahead of the system folders.
    setenv("PATH", ((xdg / "bin").string() + ":/usr/bin:/bin").c_str(), 1);

    m_options->ReadImageEditors();
    const struct
    {
        const wchar_t* type;
        const wchar_t* editor;
    } expected[] = {
        // Uninstalled: "-1", then the first program; the picture viewer yields to a paint program.
        {L".png", L"kolourpaint.desktop"},
        {L".jpg", L"retouch.desktop"},
        {L".tif", L"retouch.desktop"}, // installed: kept
        {L".txt", L""},                // nothing opens it
    };
    for (const auto& e : expected)
    {
        SCOPED_TRACE(snap::Utf8FromWide(e.type));
        const std::wstring setting = std::wstring(L"//ImageType[@Name = '") + e.type + L"']";
        EXPECT_EQ(OptionText(m_options->GetAttribute(setting.c_str(), L"Value")), CString(e.editor));
    }
    // A setting without a Value is left alone.
    EXPECT_EQ(m_options->GetAttribute(L"//ImageType[@Name = '.gif']", L"Value").vt, VT_EMPTY);

    setenv("PATH", path.c_str(), 1);
    for (const char* name : {"XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_DIRS"})
        unsetenv(name);
    // This one goes back to the fixture's own folder and is not unset like the others.
    setenv("XDG_CONFIG_HOME", m_config.c_str(), 1);
}

TEST(ShippedCaptureOptions, EveryModeReadsTheDefaultProfileThroughByDefault)
{
    // The shipped profiles all follow DefaultProfile, by entry name and by number.
    const fs::path shipped = fs::path(SNAP_TEST_FIXTURES).parent_path().parent_path() / "resources";
    const char* tmp = std::getenv("TMPDIR");
    std::string config = std::string(tmp ? tmp : "/tmp") + "/shipped.XXXXXX";
    // mkdtemp writes the final name over the six X's, so it needs a buffer it may change.
    ASSERT_NE(mkdtemp(config.data()), nullptr);
    const std::string savedConfig = std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "";
    setenv("SNAPCREST_PROGRAM_DIR", shipped.c_str(), 1);
    // A fresh configuration folder keeps the settings of the user running the tests out of the
    // result. Both variables must be set before the options are built.
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    {
        // The inner block ends the life of the options before their folder is removed.
        CCaptureToolOptions options(true);
        for (const int mode : {132, 133, 135, 143})
        {
            SCOPED_TRACE(mode);
            options.SetRuntimeValue(L"CaptureMode", _variant_t(mode, VT_I4));
            EXPECT_EQ(Text(options.GetProfileValue(L"TargetType", true)), L"png");
            EXPECT_EQ(Text(options.GetProfileValue(L"FileNameTemplatePrefix", true)), L"Capture");
            // Read by name and converted, this gives an entry's name; the two border values below
            // are read by path and stay numbers.
            EXPECT_EQ(Text(options.GetProfileValue(L"ColorDepth", true)), L"24 bits per pixel Color");
            EXPECT_EQ(Text(options.GetProfileValueByPath(L"BorderWeight")), L"0");
            EXPECT_EQ(Text(options.GetProfileValueByPath(L"BorderColor")), L"0");
        }
    }
    unsetenv("SNAPCREST_PROGRAM_DIR");
    setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1);
    fs::remove_all(config);
}
