/*
 * Checks header and footer settings from their defaults through loading, editing and saving in the
 * program options. A fixture writes an options file with chosen flags and opens it; tests then
 * load a settings record from it, or change a record and write it back. Results are read from the
 * record, from single attributes of the open options, or from the saved file's text. The flags
 * matter at two levels: SaveAsDefault decides whether the stored blocks are used at all, and
 * IsInsert decides it for each block.
 */
#include "ui/window/HeaderFooterSettings.h"
#include "TestPaths.h"

#include "tests/framework/OptionsFolders.h"

#include "framework/ProgramOptions.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// The line break in the header text is written as &#10; because an XML parser turns a raw newline
// in an attribute into a space. Colours are decimal COLORREF values with red in the lowest byte:
// 255 is red, and 16711680, or 0xFF0000, is blue. The %HI% and %FI% marks are filled in by
// Options().
const char* const kBlocks = R"(
    <Header IsInsert="%HI%" FontFaceName="DejaVu Serif" FontSize="12" Text="first&#10;second" FontColor="255"
            DefaultFontFaceName="Liberation Sans" DefaultFontSize="9"><Alignment Value="5"/></Header>
    <Footer IsInsert="%FI%" FontFaceName="Mono" FontSize="8" Text="page [PAGE_NUMBER]" FontColor="16711680"
            DefaultFontFaceName="" DefaultFontSize="11"><Alignment Value="2"/></Footer>)";

class HeaderFooterOptionsTest : public OptionsFolders
{
protected:
    // Writes an options file with the three flags filled in and opens it. A second call in one
    // test replaces both files, so options opened earlier no longer match what is on disk.
    std::unique_ptr<CProgramOptions> Options(int saveAsDefault, int headerInsert, int footerInsert)
    {
        std::string blocks = kBlocks;
        // The 4 is the length of the mark. Each mark occurs once, so one replacement is enough.
        blocks.replace(blocks.find("%HI%"), 4, std::to_string(headerInsert));
        blocks.replace(blocks.find("%FI%"), 4, std::to_string(footerInsert));
        // A fresh working copy: an older one would be merged with the new shipped file.
        std::filesystem::remove(DataFile());
        Write(ProgramFile(), "<?xml version=\"1.0\"?>\n<ToolOptions><ProgramOptions/><HidedSection>"
                             "<Header_FooterSettings SaveAsDefault=\"" +
                                 std::to_string(saveAsDefault) + "\">" + blocks +
                                 "</Header_FooterSettings></HidedSection></ToolOptions>\n");
        return std::make_unique<CProgramOptions>(true);
    }

    // Reads one attribute from the open options, not from the file. The block is appended to the
    // path as it stands, so it must begin with a slash, as in "/Header/Alignment".
    static std::wstring Attribute(CProgramOptions& options, const wchar_t* block, const wchar_t* name)
    {
        const std::wstring path = std::wstring(L"//ToolOptions/HidedSection/Header_FooterSettings") + block;
        return OptionText(options.GetAttribute(path.c_str(), name)).GetString();
    }
};

// A fresh settings record with the default boxes emptied, so box sizes read plainly.
HeaderFooterSettings Fresh()
{
    HeaderFooterSettings s;
    // Empty but placed at 10, so that a loaded header shows both that its top is kept and how much
    // height was added below it.
    s.SetHeaderRect(RECT{0, 10, 0, 10});
    s.SetFooterRect(RECT{0, 0, 0, 0});
    return s;
}
} // namespace

TEST(HeaderFooterSettingsTest, AlignmentFromChoice)
{
    // Choices 0 to 2 map to themselves; the others, negative ones included, fall back to 1, the
    // centre.
    const int cases[][2] = {{0, 0}, {1, 1}, {2, 2}, {3, 1}, {5, 1}, {-1, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(AlignmentFromChoice(c[0]), c[1]) << c[0];
}

TEST(HeaderFooterSettingsTest, DefaultsAndSizes)
{
    HeaderFooterSettings s;
    EXPECT_EQ(s.GetPageNumberToken(), "[PAGE_NUMBER]");
    EXPECT_EQ(s.GetHeaderFont(), LayoutFont{});
    EXPECT_EQ(s.GetHeaderFontSize(), 12);
    EXPECT_EQ(s.GetHeaderAlignment(), 1);
    EXPECT_EQ(s.GetFooterAlignmentChoice(), 1);
    EXPECT_EQ(s.GetHeaderRect().top, 0);
    EXPECT_EQ(s.GetHeaderHeight(), s.GetFooterHeight());
    // 12 points on a 96-DPI screen.
    EXPECT_EQ(s.GetFontPixelHeight(true), 16);
    // The expected heights fit lines * pixels * DPI / 72, rounded down: 2 * 16 * 96 / 72 = 42.7
    // gives 42, and 16 * 600 / 72 = 133.3 gives 133.
    EXPECT_EQ(TextBoxHeight("a\nb", 16, 96), 42);
    EXPECT_EQ(TextBoxHeight("one", 16, 600), 133);
    // The top lies below the bottom here; the height is still the positive distance, 50 - 20 = 30.
    s.SetFooterRect(RECT{0, 50, 10, 20});
    EXPECT_EQ(s.GetFooterHeight(), 30);
}

TEST_F(HeaderFooterOptionsTest, LoadsTheStoredDefaultBlockByBlock)
{
    auto options = Options(1, 1, 0);
    HeaderFooterSettings s = Fresh();
    LoadHeaderFooterSettings(*options, s, 96, 1000);
    EXPECT_TRUE(s.IsSaveAsDefault());
    EXPECT_TRUE(s.IsHeaderChecked());
    EXPECT_TRUE(s.IsHeaderInsert());
    EXPECT_EQ(s.GetHeaderFont().faceName, L"DejaVu Serif");
    EXPECT_EQ(s.GetHeaderFontSize(), 12);
    EXPECT_EQ(s.GetHeaderText(), "first\nsecond");
    // The stored choice 5 is kept as it is, while the alignment derived from it is 1. Both are
    // checked, because writing the derived value back would lose the choice.
    EXPECT_EQ(s.GetHeaderAlignmentChoice(), 5);
    EXPECT_EQ(s.GetHeaderAlignment(), 1);
    EXPECT_EQ(s.GetHeaderColour(), RGB(255, 0, 0));
    EXPECT_EQ(s.GetHeaderRect().top, 10);
    // 12 points are 16 pixels at 96 DPI, and two lines of them need 42.
    EXPECT_EQ(s.GetHeaderRect().bottom, 10 + 42);
    // The footer's IsInsert is 0: it keeps the built-in defaults.
    EXPECT_FALSE(s.IsFooterChecked());
    EXPECT_FALSE(s.IsFooterInsert());
    EXPECT_EQ(s.GetFooterText(), "");
    // The block's DefaultFontSize of 11 is not applied either: with SaveAsDefault on, a block that
    // is not inserted leaves the font alone.
    EXPECT_EQ(s.GetFooterFont(), LayoutFont{});
    EXPECT_EQ(s.GetFooterAlignment(), 1);

    auto both = Options(1, 1, 1);
    HeaderFooterSettings f = Fresh();
    LoadHeaderFooterSettings(*both, f, 96, 1000);
    EXPECT_EQ(f.GetFooterText(), "page [PAGE_NUMBER]");
    EXPECT_EQ(f.GetFooterAlignment(), 2);
    EXPECT_EQ(f.GetFooterColour(), RGB(0, 0, 255));
    // 8 points: 11 pixels; one line at 96 DPI is 14 pixels, at the sheet's bottom.
    EXPECT_EQ(f.GetFooterRect().top, 1000 - 14);
    EXPECT_EQ(f.GetFooterRect().bottom, 1000);
}

TEST_F(HeaderFooterOptionsTest, StoredDefaultOffTakesOnlyTheDefaultFonts)
{
    auto options = Options(0, 1, 1);
    HeaderFooterSettings s = Fresh();
    // Both blocks have IsInsert 1, yet SaveAsDefault 0 outranks it: text, alignment and checked
    // state keep their defaults, and the header box stays empty with its bottom at 10.
    LoadHeaderFooterSettings(*options, s, 96, 1000);
    EXPECT_FALSE(s.IsSaveAsDefault());
    HeaderFooterSettings expected = Fresh();
    LayoutFont header;
    header.faceName = L"Liberation Sans";
    header.pointSize = 9;
    LayoutFont footer;
    footer.pointSize = 11; // the empty face name leaves the face alone
    expected.SetHeaderFont(header);
    expected.SetFooterFont(footer);
    EXPECT_EQ(s.GetHeaderFont(), expected.GetHeaderFont());
    EXPECT_EQ(s.GetFooterFont(), expected.GetFooterFont());
    EXPECT_FALSE(s.IsHeaderChecked());
    EXPECT_EQ(s.GetHeaderText(), "");
    EXPECT_EQ(s.GetHeaderAlignmentChoice(), 1);
    EXPECT_EQ(s.GetHeaderRect().bottom, 10);
}

TEST_F(HeaderFooterOptionsTest, WritesCheckedAndClearedBlocks)
{
    auto options = Options(0, 0, 0);
    HeaderFooterSettings s = Fresh();
    s.SetHeaderChecked(true);
    s.SetHeaderText("Grüße\nzwei");
    s.SetHeaderFontFaceName(L"DejaVu Sans");
    s.SetHeaderFontSize(14);
    s.SetHeaderAlignmentChoice(5);
    s.SetHeaderColour(RGB(255, 0, 0));
    // The footer gets a text and a colour while it is unchecked, to show that writing it blanks
    // the stored attributes instead of passing these values on.
    s.SetFooterChecked(false);
    s.SetFooterText("ignored");
    s.SetFooterColour(RGB(0, 0, 255));
    // The last argument picks the block: true for the header, false for the footer.
    WriteHeaderFooterBlock(*options, s, true);
    WriteHeaderFooterBlock(*options, s, false);
    struct Case
    {
        const wchar_t* block;
        const wchar_t* name;
        const wchar_t* value;
    } cases[] = {
        {L"/Header", L"IsInsert", L"1"},
        {L"/Header", L"FontFaceName", L"DejaVu Sans"},
        {L"/Header", L"FontSize", L"14"},
        {L"/Header/Alignment", L"Value", L"5"},
        {L"/Header", L"Text", L"Grüße\nzwei"},
        {L"/Header", L"FontColor", L"255"},
        {L"/Footer", L"IsInsert", L"0"},
        {L"/Footer", L"FontFaceName", L""},
        {L"/Footer", L"FontSize", L"0"},
        {L"/Footer/Alignment", L"Value", L"0"},
        {L"/Footer", L"Text", L""},
        {L"/Footer", L"FontColor", L"0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Attribute(*options, c.block, c.name), c.value) << c.block << " " << c.name;

    // Clearing the block did not clear the record: once the footer is checked again, the blue set
    // earlier is written as 16711680.
    s.SetFooterChecked(true);
    WriteHeaderFooterBlock(*options, s, false);
    EXPECT_EQ(Attribute(*options, L"/Footer", L"FontColor"), L"16711680");
}

TEST_F(HeaderFooterOptionsTest, OkWritesOnlyWhatTheSaveAsDefaultBoxAsks)
{
    {
        SCOPED_TRACE("ticked: both blocks and the file");
        auto options = Options(0, 0, 0);
        HeaderFooterSettings s = Fresh();
        s.SetSaveAsDefault(true);
        s.SetHeaderChecked(true);
        s.SetHeaderText("head");
        // The last argument tells whether the box was ticked when the settings were opened.
        // Committing also copies the checked state into the insert state, which the two checks
        // below rely on.
        ASSERT_TRUE(CommitHeaderFooterSettings(*options, s, false));
        EXPECT_TRUE(s.IsHeaderInsert());
        EXPECT_FALSE(s.IsFooterInsert());
        const std::string saved = Read(DataFile());
        EXPECT_NE(saved.find("SaveAsDefault=\"1\""), std::string::npos);
        EXPECT_NE(saved.find("Text=\"head\""), std::string::npos);
    }
    {
        SCOPED_TRACE("ticked at opening, unticked: SaveAsDefault 0, blocks untouched, saved");
        auto options = Options(1, 1, 1);
        HeaderFooterSettings s = Fresh();
        LoadHeaderFooterSettings(*options, s, 96, 1000);
        s.SetSaveAsDefault(false);
        s.SetHeaderText("changed");
        // Unticking has to be saved, or the old default would be used again next time. Just the
        // flag changes: the stored header keeps its text, and "changed" does not reach the file.
        ASSERT_TRUE(CommitHeaderFooterSettings(*options, s, true));
        const std::string saved = Read(DataFile());
        EXPECT_NE(saved.find("SaveAsDefault=\"0\""), std::string::npos);
        EXPECT_NE(saved.find("first&#10;second"), std::string::npos) << saved;
        EXPECT_EQ(saved.find("changed"), std::string::npos);
    }
    {
        SCOPED_TRACE("never ticked: nothing written");
        auto options = Options(0, 1, 1);
        // Read after Options(), which deletes the working copy and opens the options anew; an
        // earlier reading would not be the state that the commit starts from.
        const std::string before = Read(DataFile());
        HeaderFooterSettings s = Fresh();
        s.SetHeaderChecked(true);
        s.SetHeaderText("changed");
        ASSERT_TRUE(CommitHeaderFooterSettings(*options, s, false));
        // The choice still takes effect in the record, although neither the file nor the open
        // options change.
        EXPECT_TRUE(s.IsHeaderInsert());
        EXPECT_EQ(Read(DataFile()), before);
        EXPECT_EQ(Attribute(*options, L"/Header", L"Text"), L"first\nsecond");
    }
}

TEST_F(HeaderFooterOptionsTest, ShippedOptionsCarryEveryAttribute)
{
    // copy_file() without an overwrite option throws when the target exists, so this test must not
    // call Options() first.
    std::filesystem::copy_file(std::filesystem::path(SNAP_RESOURCE_DIR) / "options.xml", ProgramFile());
    CProgramOptions options(true);
    HeaderFooterSettings s = Fresh();
    LoadHeaderFooterSettings(options, s, 96, 1000);
    EXPECT_FALSE(s.IsSaveAsDefault());
    EXPECT_EQ(s.GetHeaderFontSize(), 12);

    // Writes change only attributes that exist, so a written block reads back whole.
    s.SetHeaderChecked(true);
    s.SetHeaderText("text");
    s.SetHeaderFontFaceName(L"Face");
    s.SetHeaderAlignmentChoice(2);
    s.SetHeaderColour(RGB(0, 0, 255));
    s.SetSaveAsDefault(true);
    s.SetFooterChecked(true);
    s.SetFooterText("foot");
    ASSERT_TRUE(CommitHeaderFooterSettings(options, s, false));
    // Loading into a new record makes sure the values come from the options and not from what was
    // set on s.
    HeaderFooterSettings back = Fresh();
    LoadHeaderFooterSettings(options, back, 96, 1000);
    EXPECT_TRUE(back.IsSaveAsDefault());
    EXPECT_EQ(back.GetHeaderText(), "text");
    EXPECT_EQ(back.GetHeaderFont().faceName, L"Face");
    EXPECT_EQ(back.GetHeaderAlignmentChoice(), 2);
    EXPECT_EQ(back.GetHeaderColour(), RGB(0, 0, 255));
    EXPECT_EQ(back.GetFooterText(), "foot");
    EXPECT_TRUE(back.IsFooterInsert());
}
