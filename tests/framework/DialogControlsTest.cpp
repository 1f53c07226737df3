// The control classes of described dialogs without a display: what each writes into the
// template, how it measures (the fake measurer: 6 x 13 pixels a character, 1024 units are
// 1536 x 1664 pixels, so "MMMM" is 16 x 8 units truncated), its names and colours; the
// shortening of captions and path messages; pictures (the path for the screen, where files
// are found, the blend, a numbered series); the hover regions; the tips list.
#include "TestPaths.h"
#include "framework/FilePathMsg.h"
#include "framework/InternationalBitmap.h"
#include "framework/InternationalControls.h"
#include "framework/InternationalDialog.h"
#include "framework/InternationalTips.h"
#include "framework/MouseTracer.h"
#include "framework/TruncatedButton.h"
#include "platform/win32/display/SystemColors.h"
#include "platform/win32/display/SystemMetrics.h"
#include "platform/win32/gdi/Gdi.h"
#include "platform/win32/headless/DialogTemplate.h"
#include "platform/win32/headless/Module.h"
#include "tests/support/FakeDialogMeasurer.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace
{
// A bare dialog for the tests. They hand it a description through CreateFromString and then read
// the template or the control tree it built, so no window has to be opened.
class CTestDialog : public CInternationalDialog
{
public:
    CTestDialog() : CInternationalDialog(nullptr) {}
    CString GetTemplateName() override { return L"test"; }
};

std::wstring Box(const std::wstring& body)
{
    // Puts the body into one left-aligned vertical container, so the tested controls are the
    // children of the root's first child. NamesAndColoursOfTheDescription walks the tree on that
    // assumption.
    return L"<ui:dialogBox id=\"test\" title=\"T\"><ui:vContainer align=\"left\">" + body +
           L"</ui:vContainer></ui:dialogBox>";
}

// A screen of a given size that counts how often it was asked.
class CScreenMeasurer : public CFakeDialogMeasurer
{
public:
    // No test passes this object on, yet its counter rises when a bitmap chooses its path, so
    // constructing it is what puts it in use. It has to be alive while the code under test asks
    // for metrics.
    CScreenMeasurer(int width, int height) : m_width(width), m_height(height) {}
    int GetSystemMetrics(int index) override
    {
        if (index == SM_CXSCREEN || index == SM_CYSCREEN)
            ++screenReads;
        // Metrics other than the two screen sizes are answered with 0 and are not counted.
        return index == SM_CXSCREEN ? m_width : (index == SM_CYSCREEN ? m_height : 0);
    }
    // Counts width and height reads separately, so the tests compare it with zero and do not
    // expect an exact number.
    int screenReads = 0;

private:
    int m_width;
    int m_height;
};

// A private program folder and data folder with pictures of given sizes.
class Pictures : public ::testing::Test
{
protected:
    // Runs before each test of this fixture. Controls that look in the process's program folder
    // must be made after it, because the environment variable is set here.
    void SetUp() override
    {
        const char* tmp = std::getenv("TMPDIR");
        // mkdtemp overwrites the six X characters in place, so it needs a writable buffer, and
        // templ holds the real folder name afterwards.
        std::string templ = std::string(tmp ? tmp : "/tmp") + "/pictures.XXXXXX";
        ASSERT_NE(mkdtemp(templ.data()), nullptr);
        m_root = templ;
        std::filesystem::create_directories(m_root / "program");
        std::filesystem::create_directories(m_root / "data");
        // The variable is valid for the whole process, which is why TearDown takes it away again:
        // a later test would otherwise look for pictures in a deleted folder.
        setenv("SNAPCREST_PROGRAM_DIR", (m_root / "program").c_str(), 1);
    }
    void TearDown() override
    {
        unsetenv("SNAPCREST_PROGRAM_DIR");
        std::filesystem::remove_all(m_root);
    }
    // Saves a 24-bit PNG whose pixels are never set, as the tests look at its size alone.
    // Different sizes under the same name show which folder a picture came from. A failed ASSERT
    // here ends this helper but not the test that called it, which goes on and then fails on the
    // missing picture.
    void Write(const std::string& folder, const std::string& name, DWORD width, DWORD height)
    {
        CxImage image;
        ASSERT_TRUE(image.Create(width, height, 24));
        ASSERT_TRUE(image.Save((m_root / folder / name).wstring().c_str(), CXIMAGE_FORMAT_PNG));
    }
    std::wstring Folder(const std::string& folder) const { return (m_root / folder).wstring(); }

    std::filesystem::path m_root;
};

// Held as a wide string because the tips functions take wide paths and the tests append subfolders
// to it.
const std::wstring kFixtures = std::filesystem::path(SNAP_TEST_FIXTURES).wstring();
} // namespace

TEST(DialogControls, EachElementWritesItsClassAndStyle)
{
    CFakeDialogMeasurer measurer;
    struct Case
    {
        const wchar_t* element;
        // A nonzero atom names a predefined window class and the class name is then not compared.
        // With 0 the item must carry className as text.
        WORD atom;
        const wchar_t* className;
        DWORD style;
    };
    // The rows also fix how attributes are read: readOnly="1" adds 0x800 to the style, while
    // readOnly="true" leaves it exactly as in the row without the attribute. The align values show
    // in the lowest bits: "middle" gives 1 and "right" gives 2.
    const Case cases[] = {
        {L"<ui:rich id=\"r1\"/>", 0, L"RICHEDIT20W", 0x50800000},
        {L"<ui:rich id=\"r2\" minHeight=\"3\" readOnly=\"1\"/>", 0, L"RICHEDIT20W",
         0x50800000 | 0x00200044 | 0x800},
        {L"<ui:rich id=\"r3\" readOnly=\"true\"/>", 0, L"RICHEDIT20W", 0x50800000},
        {L"<ui:colorrect id=\"c\"/>", kDialogClassStatic, L"", 0x50000007},
        {L"<ui:combo id=\"cb\"/>", kDialogClassComboBox, L"", 0x50000000 | 0x00A10083},
        {L"<ui:listbox id=\"lb\"/>", kDialogClassListBox, L"", 0x50000000 | 0x00A10100},
        {L"<ui:checklistbox id=\"clb\"/>", kDialogClassListBox, L"", 0x50000000 | 0x00A10150},
        {L"<ui:listctrl id=\"lc\"/>", 0, L"SysListView32", 0x50000000 | 0x0081010C},
        {L"<ui:tabctrl id=\"tc\"/>", 0, L"SysTabControl32", 0x50000200},
        {L"<ui:progress id=\"pg\"/>", 0, L"msctls_progress32", 0x50000000},
        {L"<ui:hyperlink id=\"hl\" stringid=\"Link\" align=\"right\"/>", kDialogClassStatic, L"", 0x50000002},
        {L"<ui:pathmsg id=\"pm\" stringid=\"At {1}\" align=\"middle\"/>", kDialogClassStatic, L"",
         0x50000001},
        {L"<ui:divider/>", kDialogClassButton, L"", 0x58000000},
        {L"<ui:bitmap id=\"bm\" path=\"none.png\"/>", kDialogClassStatic, L"", 0x5400020E},
        {L"<ui:tips id=\"tp\" maxWidth=\"300\" maxHeight=\"200\"/>", kDialogClassStatic, L"", 0x50000000},
    };
    for (const Case& c : cases)
    {
        // The element is narrowed character by character for the failure message, which works
        // because the descriptions hold ASCII characters only.
        SCOPED_TRACE(testing::Message() << std::string(c.element, c.element + std::wcslen(c.element)));
        CTestDialog dialog;
        dialog.CreateFromString(Box(c.element).c_str());
        snap::DialogTemplateDescription d;
        // Reads the finished template back from its bytes, so the check covers what was really
        // written and not the state of the control objects.
        ASSERT_TRUE(snap::ParseDialogTemplate(dialog.GetTemplate(), dialog.GetTemplateSize(), d));
        // The surrounding container writes no item of its own, so items[0] is the control under
        // test.
        ASSERT_EQ(d.items.size(), 1u);
        EXPECT_EQ(d.items[0].classAtom, c.atom);
        if (!c.atom)
        {
            EXPECT_EQ(d.items[0].className, c.className);
        }
        EXPECT_EQ(d.items[0].style, c.style) << std::hex << d.items[0].style;
    }
}

TEST(DialogControls, FieldsMeasureOnFourCapitalMs)
{
    // Must come before the table, whose initialisers already construct the controls, and must
    // outlive the Measure calls below.
    CFakeDialogMeasurer measurer;
    struct Case
    {
        const char* name;
        // Owned by the table row: these controls belong to no dialog, so the loop deletes them
        // itself.
        CInternationalControl* control;
        short cx;
        short cy;
    };
    // "MMMM": 24 x 13 pixels, 16 x 8 units truncated, 20 x 12 with the 4 added.
    const Case cases[] = {
        {"rich, 3 lines", new CInternationalRichEdit(0, 0, L"r", L"", 40, 3, false), 50, 36},
        {"rich, wide", new CInternationalRichEdit(0, 0, L"r", L"", 90, 1, false), 90, 16},
        {"rich, minimum", new CInternationalRichEdit(0, 0, L"r", L"", 10, 1, false), 50, 16},
        {"list box, 4 lines", new CInternationalListBox(0, 0, L"l", 70, 4), 70, 48},
        {"check list, 2 lines", new CInternationalCheckListBox(0, 0, L"c", 60, 2), 60, 24},
        {"list view", new CInternationalListCtrl(0, 0, L"v", 80, 5), 80, 60},
        {"tab strip", new CInternationalTabCtrl(0, 0, L"t", 40, 3), 50, 36},
        // A combo box's minHeight is a height in units, not lines.
        {"combo, tall", new CInternationalComboBox(0, 0, L"b", 55, 30), 55, 30},
        {"combo, one line", new CInternationalComboBox(0, 0, L"b", 40, 3), 50, 16},
        {"colour", new CInternationalColor(0, 0, L"k"), 50, 16},
        {"divider", new CInternationalDivider(0, 0, RGB(1, 2, 3)), 2, 2},
        {"progress", new CInternationalProgress(0, 0, L"p", 40, 120, 1, 12), 120, 12},
        // "Link": 24 pixels, 16 units rounded, + 2; an italic font 3 pixels wider.
        {"hyperlink",
         new CInternationalHyperLink(0, 0, L"h", L"Link", L"", 0, 1, 0, false, false, false, 0, L""), 18, 10},
        {"italic hyperlink",
         new CInternationalHyperLink(0, 0, L"h", L"Link", L"", 0, 1, 0, false, true, false, 0, L""), 20, 10},
        // A path message: 54 pixels of text cut to maxWidth 30 on one line.
        {"path message", new CInternationalFilePathForm(0, 0, L"m", L"Saved {1}", 30, false, 0, 1, 0), 22,
         10},
        {"path message, no limit",
         new CInternationalFilePathForm(0, 0, L"m", L"Saved {1}", 0, false, 0, 1, 0), 38, 10},
        {"tips", new CInternationalTips(0, 0, L"t", 300, 208, L""), 200, 128},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The two numbers are the pixel size of 1024 units across and down, so a width is pixels *
        // 1024 / 1536 and a height pixels * 1024 / 1664: 24 pixels give 16 units, 13 pixels give
        // 8.
        c.control->Measure(1536, 1664, true);
        // EXPECT and not ASSERT, so that a wrong size still reaches the delete below and the
        // remaining rows are measured too.
        EXPECT_EQ(c.control->GetWidth(), c.cx);
        EXPECT_EQ(c.control->GetHeight(), c.cy);
        delete c.control;
    }
}

TEST(DialogControls, NamesAndColoursOfTheDescription)
{
    CFakeDialogMeasurer measurer;
    CTestDialog dialog;
    // The eight controls cover a full hex colour, one with too few digits, a colour name and no
    // colour at all. A divider falls back to the face colour for "#1020" just as it does without
    // the attribute.
    dialog.CreateFromString(
        Box(L"<ui:divider color=\"#102030\"/><ui:divider color=\"#1020\"/>"
            L"<ui:divider color=\"gray\"/><ui:divider/>"
            L"<ui:pathmsg id=\"p1\" stringid=\"x\" color=\"#ff0000\"/>"
            L"<ui:pathmsg id=\"p2\" stringid=\"x\" color=\"blue\"/>"
            L"<ui:hyperlink stringid=\"a\" color=\"#00ff00\"/><ui:hyperlink stringid=\"b\"/>")
            .c_str());
    std::vector<COLORREF> dividers;
    // A set, so that two controls sharing a name would make it smaller than the number of
    // controls.
    std::set<std::wstring> names;
    std::vector<std::wstring> links;
    // The first GetFirstChild reaches the vertical container made by Box, the second its first
    // control; siblings then follow in the order of the description.
    for (CInternationalControlContainer* node = dialog.GetRoot().GetFirstChild()->GetFirstChild(); node;
         node = node->GetNextSibling())
    {
        auto* control = dynamic_cast<CInternationalControl*>(node);
        ASSERT_NE(control, nullptr);
        names.insert(control->GetName());
        if (auto* divider = dynamic_cast<CInternationalDivider*>(control))
            dividers.push_back(divider->GetColor());
        if (dynamic_cast<CInternationalHyperLink*>(control))
            links.push_back(control->GetName());
    }
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    EXPECT_EQ(dividers, (std::vector<COLORREF>{RGB(0x10, 0x20, 0x30), face, RGB(128, 128, 128), face}));
    // Dividers and links left without a name are found by their own "0x%08lx" names.
    EXPECT_EQ(names.size(), 8u);
    ASSERT_EQ(links.size(), 2u);
    for (const std::wstring& name : links)
    {
        // rfind with position 0 can match at the start only, so this tests for the prefix "0x".
        EXPECT_EQ(name.rfind(L"0x", 0), 0u);
        EXPECT_EQ(dialog.GetRoot().FindByName(name.c_str())->GetName(), name);
    }
    // A path message takes the name "blue" but stays black for "#ff0000", whereas a hyperlink
    // below does take its hex colour.
    EXPECT_EQ(dialog.GetRoot().FindByName(L"p1")->GetTextColor(), RGB(0, 0, 0));
    EXPECT_EQ(dialog.GetRoot().FindByName(L"p2")->GetTextColor(), RGB(0, 0, 255));
    // The sum does not depend on which link comes first: the one without a colour must contribute
    // 0 for the total to be exactly the green of the other.
    EXPECT_EQ(dialog.GetRoot().FindByName(links[0].c_str())->GetTextColor() +
                  dialog.GetRoot().FindByName(links[1].c_str())->GetTextColor(),
              RGB(0, 255, 0));
}

TEST(DialogControls, RichEditLoadsItsLibraryAsAKnownModule)
{
    {
        // The inner scope ends the control's life before the module count is tested below; its
        // destructor has to give back the load made by the constructor.
        CInternationalRichEdit rich(0, 0, L"r", L"", 40, 1, false);
        EXPECT_TRUE(rich.IsLibraryLoaded());
        // A load of its own on top of the control's. It is freed at once, so that the control's
        // load is the one left when the scope ends.
        const HMODULE again = LoadLibraryW(L"riched20.dll");
        ASSERT_NE(again, nullptr);
        EXPECT_TRUE(FreeLibrary(again));
    }
    // Every load was given back: one more free is refused.
    const HMODULE once = LoadLibraryW(L"RICHED20.DLL");
    // This free matches the load just above. If the control had kept its load, the second free
    // would succeed as well. The two spellings of the name also show that case does not matter.
    EXPECT_TRUE(FreeLibrary(once));
    EXPECT_FALSE(FreeLibrary(once));
    EXPECT_EQ(LoadLibraryW(L"OLEACC.DLL"), nullptr);
    // The error code is read directly after the failed load, before another call could replace it.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
}

TEST(DialogControls, LongTextsAreShortenedToTheirWidth)
{
    CFakeDialogMeasurer measurer;
    LOGFONTW font{};
    const std::wstring path = L"/home/user/pictures/2026/capture.png";
    // The message keeps its text and one line: "Saved to " + path + " now" in 40 characters.
    EXPECT_EQ(CFilePathMsg::Compose(L"Saved to {1} now", path, font, 6 * 40),
              L"Saved to /home/user/p.../capture.png now");
    // The whole message has 9 + 36 + 4 = 49 characters and fits into 60, so the path is left
    // whole.
    EXPECT_EQ(CFilePathMsg::Compose(L"Saved to {1} now", path, font, 6 * 60), L"Saved to " + path + L" now");
    // Without "{1}" the path stands alone.
    EXPECT_EQ(CFilePathMsg::Compose(L"No placeholder", path, font, 6 * 20), L"/home.../capture.png");
    // Nothing fits: the limit goes down to one character (the terminator alone).
    EXPECT_EQ(CFilePathMsg::Compose(L"{1}", path, font, 0), L"");
    // A button: start, "..." and end of the path.
    EXPECT_EQ(CTruncatedButton::ShortCaption(L"/home/user/pictures/capture.png", font, 6 * 20),
              L"/home.../capture.png");
    // A caption that fits is returned unchanged, without dots.
    EXPECT_EQ(CTruncatedButton::ShortCaption(L"OK", font, 6 * 20), L"OK");
}

// Each row gives a screen size, the variants on offer, the path to be chosen and the size class
// reported with it.
TEST(DialogControls, ChoosePathFollowsTheScreenSize)
{
    struct Case
    {
        int width;
        int height;
        bool small;
        bool medium;
        const wchar_t* expected;
        int sizeClass;
    };
    // The limits include their own value: 800 x 600 is still small and 801 x 601 is medium, 1152 x
    // 864 is still medium and 1153 x 865 takes the plain path. In the last row the small variant
    // is on offer, but it does not stand in for the missing medium one.
    const Case cases[] = {
        {1024, 768, true, true, L"medium.png", 2},
        {800, 600, true, true, L"small.png", 1},
        {1280, 1024, true, true, L"any.png", 0},
        {1152, 864, true, true, L"medium.png", 2},
        {1153, 865, true, true, L"any.png", 0},
        {801, 601, true, true, L"medium.png", 2},
        // A variant that is not given falls back to path.
        {1024, 768, true, false, L"any.png", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        CScreenMeasurer measurer(c.width, c.height);
        CInternationalBitmap bitmap(0, 0, L"b", L"any.png");
        if (c.small)
            bitmap.AddScreenPath(1, L"small.png");
        if (c.medium)
            bitmap.AddScreenPath(2, L"medium.png");
        // Starts at a value no row expects, so a match proves that ChoosePath wrote the class.
        // When it falls back to the plain path it reports 0, not the class of the screen.
        int used = -1;
        EXPECT_EQ(bitmap.ChoosePath(&used), c.expected);
        EXPECT_EQ(used, c.sizeClass);
        EXPECT_GT(measurer.screenReads, 0);
    }
    // One path: the screen is never read.
    CScreenMeasurer measurer(800, 600);
    CInternationalBitmap single(0, 0, L"b", L"any.png");
    EXPECT_EQ(single.ChoosePath(), L"any.png");
    EXPECT_EQ(measurer.screenReads, 0);
    // An empty path stores nothing; a stored class stays as it was.
    CInternationalBitmap empty(0, 0, L"b", L"");
    EXPECT_EQ(empty.ChoosePath(), L"");
    // Both calls return true although class 1 is taken by the time of the second, so the result
    // does not tell whether the path was stored. With no plain path, ChoosePath still answers with
    // an empty string.
    EXPECT_TRUE(empty.AddScreenPath(1, L"first.png"));
    EXPECT_TRUE(empty.AddScreenPath(1, L"second.png"));
    EXPECT_EQ(empty.ChoosePath(), L"");
}

TEST_F(Pictures, DataFolderComesBeforeProgramFolder)
{
    Write("data", "both.png", 3, 2);
    Write("program", "both.png", 5, 4);
    Write("program", "program.png", 7, 6);
    std::unique_ptr<CxImage> image;
    // The first argument is searched first: the width of 3 belongs to the copy in the data folder,
    // 5 would be the one in the program folder.
    ASSERT_TRUE(LoadImageFile(Folder("data"), Folder("program"), L"both.png", image));
    EXPECT_EQ(image->GetWidth(), 3u);
    ASSERT_TRUE(LoadImageFile(Folder("data"), Folder("program"), L"program.png", image));
    EXPECT_EQ(image->GetWidth(), 7u);
    // Emptied first, so the null check below shows that a failed search puts no picture there.
    image.reset();
    EXPECT_FALSE(LoadImageFile(Folder("data"), Folder("program"), L"missing.png", image));
    EXPECT_EQ(image, nullptr);
    // A file that is there but no picture: found, without pixels.
    std::ofstream(m_root / "program" / "broken.png") << "not a picture";
    // True means that a file was found, not that it could be decoded. A caller has to ask IsValid
    // before using the pixels.
    ASSERT_TRUE(LoadImageFile(Folder("data"), Folder("program"), L"broken.png", image));
    ASSERT_NE(image, nullptr);
    EXPECT_FALSE(image->IsValid());
}

// A dialog finds its pictures and tips in the folders its maker gives, with no application:
// the data folder before the program folder, and none of the folder the process would use.
TEST_F(Pictures, DescribedDialogUsesTheFoldersItIsGiven)
{
    CFakeDialogMeasurer measurer;
    std::filesystem::create_directories(m_root / "given");
    std::filesystem::create_directories(m_root / "help/tips");
    // The temporary stream is closed at the end of the statement, so the file is complete before a
    // dialog reads the folder.
    std::ofstream(m_root / "help/tips/first.html") << "<p>one</p>";
    std::ofstream(m_root / "help/tips/second.html") << "<p>two</p>";
    Write("data", "face.png", 30, 26);
    Write("given", "face.png", 60, 52);
    Write("given", "step0.png", 15, 13);
    Write("given", "mask.png", 45, 39);
    Write("program", "only.png", 30, 26); // the process's program folder: not the dialog's
    const std::wstring body = L"<ui:bitmap id=\"face\" path=\"face.png\"/>"
                              L"<ui:bitmap id=\"only\" path=\"only.png\"/>"
                              L"<ui:previewbitmap id=\"steps\" path=\"step{1}.png\"/>"
                              L"<ui:compositbitmap id=\"composit\" path=\"step{1}.png\" mask=\"mask.png\"/>"
                              L"<ui:tips id=\"tips\" maxWidth=\"300\" maxHeight=\"200\"/>";

    CTestDialog given;
    // Set before CreateFromString, because the controls are made in that call. The order is data
    // folder, program folder, help folder and product name; the tips are found in the "tips"
    // folder below the help folder.
    given.SetFolders({Folder("data"), Folder("given"), (m_root / "help").wstring(), L"Product"});
    given.CreateFromString(Box(body).c_str());
    auto* face = dynamic_cast<CInternationalBitmap*>(given.GetRoot().FindByName(L"face"));
    ASSERT_NE(face, nullptr);
    ASSERT_NE(face->GetImage(), nullptr);
    EXPECT_EQ(face->GetImage()->GetWidth(), 30u) << "the data folder comes first";
    auto* only = dynamic_cast<CInternationalBitmap*>(given.GetRoot().FindByName(L"only"));
    ASSERT_NE(only, nullptr);
    // The file does exist in the process's program folder, so a picture here would mean that the
    // dialog had looked beyond the folders it was given.
    EXPECT_EQ(only->GetImage(), nullptr);
    auto* steps = dynamic_cast<CInternationalPreviewBitmap*>(given.GetRoot().FindByName(L"steps"));
    ASSERT_NE(steps, nullptr);
    ASSERT_NE(steps->GetPicture(0), nullptr);
    // The series starts at number 0: "step{1}.png" becomes "step0.png", which is 15 pixels wide.
    EXPECT_EQ(steps->GetPicture(0)->GetWidth(), 15u);
    auto* composit = dynamic_cast<CInternationalCompositBitmap*>(given.GetRoot().FindByName(L"composit"));
    ASSERT_NE(composit, nullptr);
    ASSERT_NE(composit->GetMask(), nullptr);
    EXPECT_EQ(composit->GetMask()->GetWidth(), 45u);
    ASSERT_NE(composit->GetFirstPicture(), nullptr);
    auto* tips = dynamic_cast<CInternationalTips*>(given.GetRoot().FindByName(L"tips"));
    ASSERT_NE(tips, nullptr);
    EXPECT_EQ(tips->GetTips().size(), 2u);

    // Given nothing: the program folder alone, and no tips.
    CTestDialog plain;
    plain.CreateFromString(Box(body).c_str());
    only = dynamic_cast<CInternationalBitmap*>(plain.GetRoot().FindByName(L"only"));
    ASSERT_NE(only, nullptr);
    ASSERT_NE(only->GetImage(), nullptr);
    EXPECT_EQ(dynamic_cast<CInternationalBitmap*>(plain.GetRoot().FindByName(L"face"))->GetImage(), nullptr);
    tips = dynamic_cast<CInternationalTips*>(plain.GetRoot().FindByName(L"tips"));
    ASSERT_NE(tips, nullptr);
    EXPECT_TRUE(tips->GetTips().empty());
}

TEST_F(Pictures, BitmapMeasuresItsPictureAndNothingWithoutOne)
{
    CFakeDialogMeasurer measurer;
    Write("program", "shown.png", 30, 26);
    CInternationalBitmap bitmap(0, 0, L"b", L"shown.png");
    bitmap.Measure(1536, 1664, true);
    // 30 pixels * 1024 / 1536 are 20 units, and 26 * 1024 / 1664 are 16.
    EXPECT_EQ(bitmap.GetWidth(), 20);
    EXPECT_EQ(bitmap.GetHeight(), 16);
    EXPECT_TRUE(bitmap.IsLoaded());
    EXPECT_EQ(bitmap.GetMarginX(), 0);
    CInternationalBitmap missing(0, 0, L"b", L"missing.png");
    missing.Measure(1536, 1664, true);
    // A picture that cannot be found takes no room in the layout and is no error for Measure.
    EXPECT_EQ(missing.GetWidth(), 0);
    EXPECT_EQ(missing.GetHeight(), 0);
    EXPECT_FALSE(missing.IsLoaded());
}

TEST_F(Pictures, PreviewSeriesIsAsLargeAsItsLargestPicture)
{
    CFakeDialogMeasurer measurer;
    Write("program", "step0.png", 30, 20);
    Write("program", "step1.png", 60, 10);
    Write("program", "step2.png", 15, 45);
    // Larger than the others on purpose: step 3 is absent, the search ends there, and counting
    // this picture would give a far larger series.
    Write("program", "step4.png", 300, 300);
    CInternationalPreviewBitmap series(0, 0, L"p", L"step{1}.png");
    series.Measure(1536, 1664, true);
    // Widths 20, 40, 10 units; heights 12, 6, 28 (rounded): picture 4 is never reached.
    EXPECT_EQ(series.GetWidth(), 40);
    EXPECT_EQ(series.GetHeight(), 28);
    for (int n = 0; n < 3; ++n)
        EXPECT_NE(series.GetPicture(n), nullptr) << n;
    EXPECT_EQ(series.GetPicture(3), nullptr);
    EXPECT_EQ(series.GetPicture(4), nullptr);
    EXPECT_EQ(series.GetCurrentPicture(), 0);

    Write("program", "tiny0.png", 4, 4);
    CInternationalPreviewBitmap tiny(0, 0, L"p", L"tiny{1}.png");
    tiny.Measure(1536, 1664, true);
    // A 4 x 4 picture would be about 3 x 2 units. The series is raised to 20 x 20, the size it
    // also has with no picture at all.
    EXPECT_EQ(tiny.GetWidth(), 20);
    EXPECT_EQ(tiny.GetHeight(), 20);
    CInternationalPreviewBitmap none(0, 0, L"p", L"none{1}.png");
    none.Measure(1536, 1664, true);
    EXPECT_EQ(none.GetWidth(), 20);
    EXPECT_EQ(none.GetHeight(), 20);
}

TEST(DialogPictures, BlendOverTheBackgroundIsExact)
{
    struct Case
    {
        const char* name;
        // With no value the face colour is used. That differs from naming a colour: a given
        // background also replaces pixels with alpha 0, as pixel 0 of the second row shows.
        std::optional<COLORREF> background;
        // Blue, green, red of the two pixels after blending.
        BYTE first[3];
        BYTE second[3];
    };
    // Pixel 0: (r 30, g 20, b 10) with alpha 0; pixel 1: (r 200, g 100, b 50) with alpha 128.
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    // The expected bytes of the first row are worked out for this face colour, so the test stops
    // if it is another one.
    ASSERT_EQ(face, RGB(0xF0, 0xF0, 0xF0));
    // Each channel is (colour * alpha + background * (255 - alpha)) / 255, truncated. For red of
    // pixel 1 over the face that is (200 * 128 + 240 * 127) / 255 = 219; for blue over the blue
    // background it is (50 * 128 + 255 * 127) / 255 = 152.
    const Case cases[] = {
        // No colour given: the face colour, and a fully transparent pixel stays as it is.
        {"face", std::nullopt, {10, 20, 30}, {144, 169, 219}},
        {"blue", RGB(0, 0, 255), {255, 0, 0}, {152, 50, 100}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CxImage image;
        ASSERT_TRUE(image.Create(2, 1, 24));
        ASSERT_TRUE(image.AlphaCreate());
        image.SetPixelColor(0, 0, RGB(30, 20, 10));
        image.SetPixelColor(1, 0, RGB(200, 100, 50));
        image.AlphaSet(0, 0, 0);
        image.AlphaSet(1, 0, 128);
        HBITMAP bitmap = nullptr;
        ASSERT_TRUE(BlendImageToBitmap(&bitmap, image, c.background));
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = 2;
        // A negative height asks for rows from the top down. At 32 bits a pixel the row needs no
        // padding, so two pixels fill the 8 bytes exactly.
        info.bmiHeader.biHeight = -1;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        BYTE bits[8] = {};
        ASSERT_EQ(GetDIBits(nullptr, bitmap, 0, 1, bits, &info, DIB_RGB_COLORS), 1);
        const std::vector<BYTE> got(bits, bits + 8);
        const std::vector<BYTE> expected = {c.first[0],  c.first[1],  c.first[2],  0,
                                            c.second[0], c.second[1], c.second[2], 0};
        EXPECT_EQ(got, expected);
        // The bitmap belongs to the caller once the blend has succeeded.
        DeleteObject(bitmap);
    }
    // A picture without alpha keeps its colours; one without pixels makes no bitmap.
    CxImage plain;
    ASSERT_TRUE(plain.Create(1, 1, 24));
    plain.SetPixelColor(0, 0, RGB(1, 2, 3));
    HBITMAP bitmap = nullptr;
    ASSERT_TRUE(BlendImageToBitmap(&bitmap, plain, RGB(255, 255, 255)));
    DeleteObject(bitmap);
    // The source picture is read again here: without alpha, the white background must not have
    // reached its pixels.
    EXPECT_EQ(plain.GetPixelColor(0, 0).rgbRed, 1);
    CxImage empty;
    EXPECT_FALSE(BlendImageToBitmap(&bitmap, empty, std::nullopt));
    // The variable still held the handle deleted above, so null here shows that a failed blend
    // clears its output.
    EXPECT_EQ(bitmap, nullptr);
}

TEST(MouseTracer, TheFirstRegionHoldingThePointWins)
{
    // The regions are there from construction on; the tracer needs no window or further setup
    // before it is asked.
    const CMouseTracer tracer;
    struct Case
    {
        POINT point;
        // A negative command is a mark of this table for a point that lies in no region.
        int command;
        const wchar_t* text;
    };
    const Case cases[] = {
        {{300, 200}, 1, L"PreviewTarget"}, {{50, 30}, 0, L"PreviewSource"}, {{200, 140}, 1, L"PreviewTarget"},
        {{140, 118}, 1, L"PreviewTarget"}, {{325, 243}, -1, nullptr},       {{10, 10}, -1, nullptr},
        {{230, 100}, -1, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.point.x << "," << c.point.y);
        const HoverRegion* region = tracer.FindRegion(c.point);
        if (c.command < 0)
        {
            EXPECT_EQ(region, nullptr);
            // Leaves before the fields are read, since there is no region to read them from.
            continue;
        }
        ASSERT_NE(region, nullptr);
        EXPECT_EQ(region->command, c.command);
        EXPECT_EQ(region->toolTip, c.text);
    }
}

TEST(DialogTips, ListLeavesOutHiddenFilesAndFoldersAndCycles)
{
    const std::wstring three = kFixtures + L"/framework/tips/three-pages";
    const CInternationalTips::TipList list = CInternationalTips::LoadTips(three);
    std::vector<std::wstring> names;
    // Each entry pairs the full path of a page with its running number; just the file name is
    // compared here.
    for (const auto& [path, number] : list)
        names.push_back(std::filesystem::path(path).filename().wstring());
    // Sorted so that the test does not depend on the order in which LoadTips lists the pages.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::wstring>{L"first.html", L"second.html", L"third.html"}));
    // Numbers count on across lists.
    ASSERT_EQ(list.size(), 3u);
    const CInternationalTips::TipList again = CInternationalTips::LoadTips(three);
    // The numbering lives longer than one call: loading the same folder again gives higher
    // numbers, so no fixed values can be expected.
    EXPECT_GT(again[0].second, list[2].second);

    // The constructor takes the folder with the pages itself, unlike SetFolders, which gets the
    // folder above "tips".
    CInternationalTips tips(0, 0, L"t", 100, 100, three);
    std::set<std::wstring> seen;
    const std::wstring first = tips.GetNextTip();
    seen.insert(first);
    seen.insert(tips.GetNextTip());
    seen.insert(tips.GetNextTip());
    EXPECT_EQ(seen.size(), 3u);
    // The fourth call returns the first page again, so the list is walked round in a fixed order
    // and not drawn anew for each tip.
    EXPECT_EQ(tips.GetNextTip(), first);
    // A click on anything but "NextTips" changes nothing.
    const size_t at = tips.GetPosition();
    EXPECT_EQ(tips.OnClick(L"Other"), -1);
    EXPECT_EQ(tips.GetPosition(), at);
    // The result is -1 for the recognised name too, so the change shows in the position alone.
    EXPECT_EQ(tips.OnClick(L"NextTips"), -1);
    EXPECT_NE(tips.GetPosition(), at);

    CInternationalTips one(0, 0, L"t", 100, 100, kFixtures + L"/framework/tips/one-page");
    const std::wstring only = one.GetNextTip();
    EXPECT_EQ(std::filesystem::path(only).filename(), L"only.html");
    EXPECT_EQ(one.GetNextTip(), only);
    CInternationalTips none(0, 0, L"t", 100, 100, kFixtures + L"/framework/tips/missing");
    // A folder that does not exist gives an empty path, not an error.
    EXPECT_EQ(none.GetNextTip(), L"");
}

// Draws one after the other are not all alike: the generator is seeded once, not before
// every draw (which within one second would give the same draw each time).
TEST(DialogTips, ShuffleDrawsDifferentOrders)
{
    CInternationalTips::TipList base;
    for (int i = 0; i < 8; ++i)
        base.emplace_back(std::to_wstring(i), i);
    std::set<std::vector<std::wstring>> orders;
    for (int round = 0; round < 20; ++round)
    {
        // Each round starts from the same order, so differing results come from the generator and
        // not from shuffling a list that is already mixed.
        CInternationalTips::TipList list = base;
        CInternationalTips::Shuffle(list);
        std::vector<std::wstring> order;
        for (const auto& entry : list)
            order.push_back(entry.first);
        std::vector<std::wstring> sorted = order;
        std::sort(sorted.begin(), sorted.end());
        ASSERT_EQ(sorted.size(), 8u);
        // Eight entries that are all different: the shuffle has moved them without losing or
        // doubling one.
        EXPECT_EQ(std::set<std::wstring>(sorted.begin(), sorted.end()).size(), 8u);
        orders.insert(order);
    }
    // Eight entries have 40320 orders, so 20 draws are nearly always all different. Asking for
    // more than 10 leaves room for chance but fails if the draws repeat.
    EXPECT_GT(orders.size(), 10u);
}
