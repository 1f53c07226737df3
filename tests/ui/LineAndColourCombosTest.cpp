// The drawn combos of the options pages: the border-lines combo with its popup list, and
// the colour picker with its colour popup. The arithmetic first, without a window; then
// the real controls under Xvfb, clicked and typed at as a person would.
#include "TestPaths.h"
#include "ui/controls/BorderLinesCombo.h"
#include "ui/controls/ColourPicker.h"
#include "ui/controls/ColourPopup.h"

#include "tests/ui/ToolBarWorld.h"

#include "platform/msxml/XmlDom.h"
#include "platform/win32/display/Window.h"
#include "platform/win32/display/WxWindowHandle.h"

#include <filesystem>

#include <wx/display.h>
#include <wx/frame.h>
#include <wx/panel.h>
// Last: X11's macros (None, Bool, Status) would break the headers above.
#include "tests/support/ForeignWindows.h"

namespace
{
// This runs during static initialisation, before main, so the variable is in place before the
// toolkit can look for icon themes. The bool exists to give the call a place at namespace scope;
// the last argument 1 replaces a value already in the environment.
const bool g_iconThemes = setenv("XDG_DATA_DIRS", "/usr/share", 1) == 0;

TEST(LineComboArithmetic, PopupHeightAndBestSize)
{
    // Five rows of 16 are 80 pixels and the full popup is 10 more. The third argument is the room
    // available: with 60 the height is cut to 60. No rows give -1, not a small height, so a caller
    // can tell that there is nothing to open.
    EXPECT_EQ(snap::LinePopupHeight(16, 5, 1000), 90);
    EXPECT_EQ(snap::LinePopupHeight(16, 5, 60), 60);
    EXPECT_EQ(snap::LinePopupHeight(16, 0, 1000), -1);
    struct Case
    {
        // The expected sizes follow one sum. Width is text plus line length plus 8 when there is
        // text: 40 + 50 + 8 = 98. Height is the larger of text height and value, plus the 5 passed
        // last, but not under 21: 15 + 5 = 20 becomes 21, 20 + 5 = 25, 18 + 5 = 23.
        int textWidth, textHeight, lineLength, value;
        wxSize best;
    } cases[] = {
        {40, 15, 50, 5, wxSize(98, 21)},  // at least 21 high
        {40, 15, 50, 20, wxSize(98, 25)}, // the thickest bar decides
        {0, 0, 50, 3, wxSize(50, 21)},    // no text: no 8 pixels of space
        {30, 18, 10, 2, wxSize(48, 23)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(snap::LineComboBestSize(c.textWidth, c.textHeight, c.lineLength, c.value, 5), c.best);
}

TEST(LineComboArithmetic, LabelKeysWrapListKeysStop)
{
    struct Case
    {
        // A start of -1 means nothing is selected. Forward, both functions then give 0; backward
        // they differ, as the label wraps to the last entry, 4, while the list stops at row 0.
        int from;
        bool forward;
        int label; // SelectAdjacent
        int list;  // the popup's Up or Down
    } cases[] = {
        {4, true, 0, 4},  {0, false, 4, 0}, {2, true, 3, 3},
        {2, false, 1, 1}, {-1, true, 0, 0}, {-1, false, 4, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.from << (c.forward ? " down" : " up"));
        EXPECT_EQ(snap::AdjacentLine(c.from, 5, c.forward), c.label);
        EXPECT_EQ(snap::StepListRow(c.from, c.forward ? 1 : -1, 5), c.list);
    }
    // With no entries there is no neighbour, hence -1. FindLineValue gives the first of equal
    // values (index 2, not 3), and 0 for a value it lacks, so a result of 0 does not prove a
    // match.
    EXPECT_EQ(snap::AdjacentLine(0, 0, true), -1);
    EXPECT_EQ(snap::FindLineValue({{10, 0}, {10, 1}, {10, 3}, {10, 3}}, 3), 2);
    EXPECT_EQ(snap::FindLineValue({{10, 0}, {10, 1}}, 7), 0);
}

TEST(ColourArithmetic, NamesAndTextColour)
{
    // The number is read as 0xRRGGBB, with red in the highest byte. That is the reverse of a
    // COLORREF, where 0x00FFFF would be yellow instead of aqua, so a COLORREF needs its bytes
    // swapped before it is passed here.
    EXPECT_EQ(snap::ColourToText(0x00FFFF), L"Aqua");
    EXPECT_EQ(snap::ColourToText(0xFF00FF), L"Fuchsia");
    EXPECT_EQ(snap::ColourToText(0x000000), L"Black");
    EXPECT_EQ(snap::ColourToText(0x1A2B3C), L"#1A2B3C");
    struct Case
    {
        // Here the number is a COLORREF, compared as a plain integer. The neighbouring values pin
        // both sides of each switch: black text from 40000 to 66000, from 12000001 to 16499999,
        // and again from 16730000 up to white. Pure red is 255, below the first range, so its text
        // is not black.
        COLORREF face;
        bool black;
    } cases[] = {
        {39999, false},    {40000, true},    {66000, true},    {66001, false},
        {12000000, false}, {12000001, true}, {16499999, true}, {16500000, false},
        {16729999, false}, {16730000, true}, {16777215, true}, {0x0000FF, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(snap::PickerTextIsBlack(c.face), c.black) << c.face;
}

TEST(ColourArithmetic, CellsAndHitTests)
{
    // Without texts: exactly columns x 18 + 2 x margin wide, no extra rows.
    const snap::ColourPopupLayout plain = snap::ColourPopupLayout::Make(150, 2, 80, 13, false, false);
    // Eight cells of 18 and two margins of 2 take 148 pixels, which fits into 150; a ninth column
    // would need 166. The palette's forty cells over 8 columns make 5 rows.
    EXPECT_EQ(plain.columns, 8);
    EXPECT_EQ(plain.rows, 5);
    EXPECT_EQ(plain.width, 8 * 18 + 4);
    EXPECT_EQ(plain.height, 5 * 18 + 4);
    // Narrower than one cell: one column, forty rows, no division by zero.
    const snap::ColourPopupLayout narrow = snap::ColourPopupLayout::Make(10, 2, 0, 0, false, false);
    EXPECT_EQ(narrow.columns, 1);
    EXPECT_EQ(narrow.rows, 40);
    // With both texts: the text box is the extent plus margins; the cells move down.
    const snap::ColourPopupLayout both = snap::ColourPopupLayout::Make(150, 2, 80, 13, true, true);
    EXPECT_EQ(both.autoRect.left, 2);
    EXPECT_EQ(both.autoRect.top, 2);
    EXPECT_EQ(both.autoRect.right, 2 + 144);
    EXPECT_EQ(both.autoRect.bottom, 4 + 13 + 8 + 2);
    snap::CellBox cell{};
    ASSERT_TRUE(both.CellRect(9, cell));
    // Cell 9 is row 1, column 1 of 8 columns, so it starts at 2 + 18 = 20 in both directions. The
    // automatic box pushes it down by its own height and a gap of 2, which is why the layout
    // without the box has its top at 20.
    EXPECT_EQ(cell.left, 20);
    EXPECT_EQ(cell.top, 20 + both.autoRect.Height() + 2);
    ASSERT_TRUE(plain.CellRect(9, cell));
    EXPECT_EQ(cell.top, 20);
    // A special cell that the layout was made without has no rectangle, and the false return is
    // the sign; the box passed in must not be used then.
    EXPECT_FALSE(plain.CellRect(snap::kMoreCell, cell));
    struct Hit
    {
        // Points are relative to the popup, 5 pixels inside a cell. The cells end at x = 2 + 8 *
        // 18 = 146 and y = 2 + 5 * 18 = 92, so x = 151 and y = 97 in the last two rows lie just
        // past them.
        int x, y, cell;
    } hits[] = {{2 + 5, 2 + 5, 0},
                {2 + 18 + 5, 2 + 18 + 5, 9},
                {2 + 7 * 18 + 5, 2 + 4 * 18 + 5, 39},
                {2 + 8 * 18 + 5, 7, snap::kNoCell},
                {7, 2 + 5 * 18 + 5, snap::kNoCell}};
    for (const Hit& h : hits)
        EXPECT_EQ(plain.HitTest(h.x, h.y), h.cell) << h.x << "," << h.y;
    EXPECT_EQ(both.HitTest(2 + 10, 2 + 5), snap::kAutoCell);
    EXPECT_EQ(both.HitTest(2 + 10, both.moreRect.top + 2 + 3), snap::kMoreCell);
    EXPECT_EQ(both.HitTest(2 + 5, 2 + both.autoRect.Height() + 5), 0);
    // CellAt takes a row and a column. Column 8 is one past the last, so there is no cell. The
    // more-colours cell is addressed by passing its own number as the row, and is found if the
    // layout has it.
    EXPECT_EQ(plain.CellAt(0, 8), snap::kNoCell);
    EXPECT_EQ(plain.CellAt(snap::kMoreCell, 0), snap::kNoCell);
    EXPECT_EQ(both.CellAt(snap::kMoreCell, 0), snap::kMoreCell);
    // A palette colour gives its index. Another colour belongs to the more-colours cell if there
    // is one, otherwise to no cell; the default colour belongs to the automatic cell.
    EXPECT_EQ(plain.ChosenFor(RGB(255, 0, 0)), 16);
    EXPECT_EQ(plain.ChosenFor(RGB(1, 2, 3)), snap::kNoCell);
    EXPECT_EQ(both.ChosenFor(RGB(1, 2, 3)), snap::kMoreCell);
    EXPECT_EQ(both.ChosenFor(kColourDefault), snap::kAutoCell);
}

TEST(ColourArithmetic, KeyTable)
{
    const int A = snap::kAutoCell, M = snap::kMoreCell, N = snap::kNoCell;
    struct Case
    {
        // The keys walk a ring: automatic cell, palette, more-colours cell, with absent special
        // cells skipped. Down from 35 would reach 43, past 39, so it goes to the more-colours
        // cell, else to the automatic one, else to 0. Up from 3 with neither gives 39, the last
        // cell, not 35 in the same column. With no cell highlighted, Down goes to the more-colours
        // cell if present.
        bool autoCell, moreCell;
        int from, key, to;
    } cases[] = {
        // 8 columns, 5 rows; the last cell is 39 at (4, 7).
        {true, true, A, WXK_DOWN, 0},     {true, true, M, WXK_DOWN, A},    {false, true, M, WXK_DOWN, 0},
        {true, true, 3, WXK_DOWN, 11},    {true, true, 35, WXK_DOWN, M},   {true, false, 35, WXK_DOWN, A},
        {false, false, 35, WXK_DOWN, 0},  {true, true, N, WXK_DOWN, M},    {false, false, N, WXK_DOWN, 0},
        {true, true, A, WXK_UP, M},       {true, false, A, WXK_UP, 39},    {true, true, M, WXK_UP, 39},
        {true, true, 11, WXK_UP, 3},      {true, true, 3, WXK_UP, A},      {false, true, 3, WXK_UP, M},
        {false, false, 3, WXK_UP, 39},    {true, true, A, WXK_RIGHT, 0},   {true, true, M, WXK_RIGHT, A},
        {true, true, 3, WXK_RIGHT, 4},    {true, true, 7, WXK_RIGHT, 8},   {true, true, 39, WXK_RIGHT, M},
        {false, false, 39, WXK_RIGHT, 0}, {true, true, A, WXK_LEFT, M},    {false, true, M, WXK_LEFT, 39},
        {true, true, 4, WXK_LEFT, 3},     {true, true, 8, WXK_LEFT, 7},    {true, true, 0, WXK_LEFT, A},
        {false, true, 0, WXK_LEFT, M},    {false, false, 0, WXK_LEFT, 39},
    };
    for (const Case& c : cases)
    {
        // The layout is made anew for each row because the special cells are fixed when it is
        // made. The width of 150 must stay, since the expected targets assume 8 columns.
        const snap::ColourPopupLayout layout =
            snap::ColourPopupLayout::Make(150, 2, 80, 13, c.autoCell, c.moreCell);
        EXPECT_EQ(layout.KeyTarget(c.from, c.key), c.to)
            << "auto " << c.autoCell << " more " << c.moreCell << " from " << c.from << " key " << c.key;
    }
}

using snaptest::ToolBarWorld;

// The popup's window on the screen.
wxRect PopupRect(CColourPopup* popup)
{
    // The popup must still have its window. GetWindowRect gives edges, with right and bottom just
    // outside the window, while wxRect wants a size, hence the subtractions. The result is in
    // screen coordinates.
    RECT r{};
    GetWindowRect(popup->m_hWnd, &r);
    return wxRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

// Gives each test the fixture's options, the shipped English texts and a frame with an empty
// panel. The frame is left hidden: a test first adds its controls and then calls ShowAndWait, if
// it needs clicks or keys.
class DrawnCombos : public ToolBarWorld
{
protected:
    void SetUp() override
    {
        ToolBarWorld::SetUp();
        const std::filesystem::path fixtures = std::filesystem::path(SNAP_TEST_FIXTURES) / "options-dialog";
        // Both file steps come before StartOptions, so that the options start from the fixture's
        // file and not from one left at the path of GetOptionsFilePath. Removing a file that does
        // not exist is no error.
        std::filesystem::copy_file(fixtures / "options.xml", m_program / "options.xml",
                                   std::filesystem::copy_options::overwrite_existing);
        std::filesystem::remove(std::filesystem::path(m_app->GetOptionsFilePath(0).GetString()));
        StartOptions();
        // The texts the program ships in English: every entry name these combos show is there.
        MSXML2::IXMLDOMDocumentPtr english;
        // A failed ASSERT leaves SetUp at once and googletest then skips the test body, so no test
        // runs with m_frame still null.
        ASSERT_EQ(MSXML2::CreateDOMDocument(&english), S_OK);
        ASSERT_TRUE(
            english->load(_variant_t((std::filesystem::path(SNAP_RESOURCE_DIR) / "english.xml").c_str())));
        const MSXML2::IXMLDOMNodeListPtr items = english->selectNodes(L"//ItemForTranslation");
        for (long i = 0; i < items->Getlength(); ++i)
        {
            const MSXML2::IXMLDOMNamedNodeMapPtr a = items->Getitem(i)->Getattributes();
            m_app->translations.texts[std::wstring(a->getNamedItem(L"ItemName")->Gettext().view())] =
                std::wstring(a->getNamedItem(L"ItemTranslation")->Gettext().view());
        }
        // A name that is gone from the shipped texts is reported here by name, instead of showing
        // up later as a wrong label in some combo.
        for (const wchar_t* name : {L"<ByDefault>", L"<None>", L"Border1Pixel", L"Border2Pixels",
                                    L"Border3Pixels", L"Border5Pixels"})
            EXPECT_TRUE(m_app->translations.texts.count(name)) << wxString(name).utf8_string();
        m_frame = new wxFrame(nullptr, wxID_ANY, wxT("combos"), wxPoint(40, 40), wxSize(360, 300));
        m_panel = new wxPanel(m_frame);
        // Command events travel from a control up to its parents, so one handler on the panel
        // hears whichever combo a test puts there.
        m_panel->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent& e) { m_heard.push_back(e.GetInt()); });
    }

    std::wstring Saved(const wchar_t* path)
    {
        // Reads the options held in memory, not a file. The text is copied into the wstring within
        // the one expression, so no pointer into a temporary leaves the function.
        return std::wstring(static_cast<const wchar_t*>(OptionText(m_options->GetAttribute(path, L"Value"))));
    }

    wxFrame* m_frame = nullptr;
    wxPanel* m_panel = nullptr;
    // The entry index of each combo event that reached the panel, in order of arrival. It is not
    // cleared between the steps of a test.
    std::vector<int> m_heard;
};

// Each step starts from the selection left by the one before: 3 as loaded, 4 after Return, still 4
// after Esc, 1 after the click, 0 set by code, and 4 again by the wrap. Moving or removing a step
// changes what the later ones must expect.
TEST_F(DrawnCombos, BorderLinesListOpensChoosesAndCloses)
{
    auto* combo =
        new wxBorderLinesCombo(m_panel, wxID_HIGHEST + 40, wxEmptyString, wxPoint(20, 20), wxSize(200, -1));
    combo->LoadItems(L"//ToolOptions/Fixture/Weight");
    ASSERT_EQ(combo->GetCount(), 5u);
    EXPECT_EQ(combo->GetString(3), wxT("3 pixels"));
    // An index past the end is allowed: it gives an empty text and a null record.
    EXPECT_EQ(combo->GetString(9), wxT(""));
    EXPECT_EQ(combo->GetRecord(9), nullptr);
    EXPECT_EQ(combo->GetSelection(), 3);
    // Loading selects the stored entry, but counts neither as a change nor as a choice: m_heard
    // must still be empty below.
    EXPECT_FALSE(combo->IsSelectionChanged());
    EXPECT_EQ(combo->FindByValue(5), 4);
    EXPECT_EQ(combo->FindByValue(9), 0);
    EXPECT_TRUE(m_heard.empty());
    // An empty text counts in no extent.
    const wxSize best = combo->GetBestSize();
    combo->Append(wxEmptyString, 0);
    EXPECT_EQ(combo->GetBestSize(), best);
    // Loading again must replace the entries, including the empty one just added. Otherwise the
    // last row would be 5, and the two Down keys below would not stop at 4.
    combo->LoadItems(L"//ToolOptions/Fixture/Weight");
    ShowAndWait(m_frame);

    // A click anywhere opens our list; Down twice stops at the last entry; Return chooses it.
    Click(combo, wxPoint(20, combo->GetClientSize().y / 2));
    ASSERT_TRUE(PumpUntil([&] { return combo->IsPopupShown(); }));
    ASSERT_NE(combo->GetList(), nullptr);
    Screenshot(m_frame, "options-border-lines-closed");
    {
        // The picture is cut from the root window so that the combo and the list below it are both
        // in it. Asking for the height with 1000 pixels of room gives the uncut list. The pump
        // lets pending drawing finish before the outside program reads the screen.
        wxRect shot = combo->GetScreenRect();
        shot.height += combo->GetPopupHeight(1000) + 4;
        Pump(200);
        const std::string folder = std::string(SNAP_TEST_BINARY_DIR) + "/screenshots";
        const std::string command = "import -window root -crop " + std::to_string(shot.width) + "x" +
                                    std::to_string(shot.height) + "+" + std::to_string(shot.x) + "+" +
                                    std::to_string(shot.y) + " " + folder + "/options-border-lines-open.png";
        EXPECT_EQ(std::system(command.c_str()), 0);
    }
    Xdo("key --delay 40 Down Down");
    Pump(100);
    EXPECT_EQ(combo->GetList()->GetKeyboardRow(), 4);
    // The keys move the pointer row along with the keyboard row, so that a single row is marked.
    EXPECT_EQ(combo->GetList()->GetPointerRow(), 4);
    Xdo("key Return");
    ASSERT_TRUE(PumpUntil([&] { return !combo->IsPopupShown(); }));
    EXPECT_EQ(combo->GetSelection(), 4);
    // Exactly one event: opening the list and moving through it with Down tell the panel nothing,
    // only the choice does.
    EXPECT_EQ(m_heard, (std::vector<int>{4}));
    EXPECT_TRUE(combo->IsSelectionChanged());

    // Esc closes without a choice.
    Click(combo, wxPoint(20, combo->GetClientSize().y / 2));
    ASSERT_TRUE(PumpUntil([&] { return combo->IsPopupShown(); }));
    // Up first moves the list's row away from the selected entry, so that Esc has something to
    // discard; Esc alone would prove little.
    Xdo("key Up Escape");
    ASSERT_TRUE(PumpUntil([&] { return !combo->IsPopupShown(); }));
    EXPECT_EQ(combo->GetSelection(), 4);

    // A click on an entry of the list chooses it.
    Click(combo, wxPoint(20, combo->GetClientSize().y / 2));
    ASSERT_TRUE(PumpUntil([&] { return combo->IsPopupShown(); }));
    // One and a half item heights down is the middle of row 1.
    Click(combo->GetList(), wxPoint(30, combo->GetItemHeight() + combo->GetItemHeight() / 2));
    ASSERT_TRUE(PumpUntil([&] { return !combo->IsPopupShown(); }));
    EXPECT_EQ(combo->GetSelection(), 1);

    // The closed combo's keys wrap: Up from the first entry chooses the last.
    combo->Select(0, false);
    // There is no click here, so the key reaches the combo only if the focus came back to it when
    // the list closed.
    Xdo("key Up");
    Pump(100);
    EXPECT_EQ(combo->GetSelection(), 4);
    combo->SaveValue(L"//ToolOptions/Fixture/Weight");
    // What is saved is the entry's value, not its index: entry 4 has the value 5. Saving also
    // makes this selection the one that later changes are measured against.
    EXPECT_EQ(Saved(L"//ToolOptions/Fixture/Weight"), L"5");
    EXPECT_FALSE(combo->IsSelectionChanged());
    // A press outside the list dismisses it.
    Click(combo, wxPoint(20, combo->GetClientSize().y / 2));
    ASSERT_TRUE(PumpUntil([&] { return combo->IsPopupShown(); }));
    Click(m_panel, wxPoint(300, 250));
    EXPECT_TRUE(PumpUntil([&] { return !combo->IsPopupShown(); }));
}

TEST_F(DrawnCombos, BorderLinesWithoutItemsOrRoom)
{
    auto* combo = new wxBorderLinesCombo(m_panel, wxID_ANY, wxEmptyString, wxPoint(20, 20), wxSize(200, -1));
    combo->LoadItems(L"//ToolOptions/Fixture/Nowhere");
    EXPECT_EQ(combo->GetCount(), 0u);
    // With no entry to take a value from, saving writes 0 over what the option held.
    combo->SaveValue(L"//ToolOptions/Fixture/Weight");
    EXPECT_EQ(Saved(L"//ToolOptions/Fixture/Weight"), L"0");
    ShowAndWait(m_frame);
    Click(combo, wxPoint(20, 10));
    // Nothing is expected to happen, so there is no state to wait for; a fixed pump gives a popup
    // the time to appear if it wrongly would.
    Pump(100);
    EXPECT_FALSE(combo->IsPopupShown());
}
TEST_F(DrawnCombos, ColourPickerLoadsAndSavesAutomaticAndBlack)
{
    auto* automatic = new wxColourPicker(m_panel, wxID_ANY, wxEmptyString, wxPoint(20, 20), wxSize(150, -1));
    auto* black = new wxColourPicker(m_panel, wxID_ANY, wxEmptyString, wxPoint(20, 60), wxSize(150, -1));
    automatic->LoadItems(L"//ToolOptions/Fixture/AutoColour");
    black->LoadItems(L"//ToolOptions/Fixture/PlainColour");
    EXPECT_TRUE(automatic->IsAutomatic());
    // An automatic picker reports white as its colour, so the colour alone cannot tell it from a
    // picker set to white; callers must ask IsAutomatic. The saved form does differ, as it is -1.
    EXPECT_EQ(automatic->GetColour(), 0x00FFFFFFu);
    EXPECT_EQ(automatic->GetDisplayName(), L"<By default>");
    EXPECT_FALSE(black->IsAutomatic());
    // Black is the number 0 and must load as a real colour, not as a missing one.
    EXPECT_EQ(black->GetColour(), 0u);
    EXPECT_EQ(black->GetDisplayName(), L"Black");
    automatic->SaveValue(L"//ToolOptions/Fixture/AutoColour");
    black->SaveValue(L"//ToolOptions/Fixture/PlainColour");
    EXPECT_EQ(Saved(L"//ToolOptions/Fixture/AutoColour"), L"-1");
    EXPECT_EQ(Saved(L"//ToolOptions/Fixture/PlainColour"), L"0");
    // Both read back as they were.
    automatic->LoadItems(L"//ToolOptions/Fixture/AutoColour");
    black->LoadItems(L"//ToolOptions/Fixture/PlainColour");
    EXPECT_TRUE(automatic->IsAutomatic());
    EXPECT_FALSE(black->IsAutomatic());
    EXPECT_EQ(black->GetColour(), 0u);
    // A colour that is no palette cell is named from the named colours.
    black->SetColour(RGB(0x1A, 0x2B, 0x3C), L"");
    EXPECT_EQ(black->GetDisplayName(), L"#1A2B3C");
    black->SetColour(RGB(0, 0xFF, 0xFF), L"");
    EXPECT_EQ(black->GetDisplayName(), L"Aqua");
}

TEST_F(DrawnCombos, ColourPopupChoosesRestoresAndRunsTheDialog)
{
    auto* picker = new wxColourPicker(m_panel, wxID_ANY, wxEmptyString, wxPoint(20, 20), wxSize(150, -1));
    picker->LoadItems(L"//ToolOptions/Fixture/AutoColour");
    ShowAndWait(m_frame);
    Screenshot(m_frame, "options-colour-picker");
    // A click opens the popup below the picker.
    Click(picker->GetColourLabel(), wxPoint(30, 8));
    // GetPopup is null while no popup is open, so it is tested before its window is. The waits
    // below use the same null as the sign that a popup has ended.
    ASSERT_TRUE(PumpUntil([&] { return picker->GetPopup() && IsWindowVisible(picker->GetPopup()->m_hWnd); }));
    // Use this pointer only until the choice below closes the popup; each later opening has to ask
    // the picker again.
    CColourPopup* popup = picker->GetPopup();
    EXPECT_GE(PopupRect(popup).GetPosition().y, picker->GetScreenRect().GetBottom());
    EXPECT_EQ(PopupRect(popup).GetPosition().x, picker->GetScreenPosition().x);
    {
        wxRect shot = picker->GetScreenRect().Union(PopupRect(popup));
        Pump(200);
        const std::string folder = std::string(SNAP_TEST_BINARY_DIR) + "/screenshots";
        const std::string command = "import -window root -crop " + std::to_string(shot.width) + "x" +
                                    std::to_string(shot.height) + "+" + std::to_string(shot.x) + "+" +
                                    std::to_string(shot.y) + " " + folder + "/options-colour-popup.png";
        EXPECT_EQ(std::system(command.c_str()), 0);
    }
    // Red, cell 16: the third row, first column.
    snap::CellBox red{};
    ASSERT_TRUE(popup->GetLayout().CellRect(16, red));
    // CellRect counts from the popup's corner, and 8 pixels in is well inside a cell of 18. The
    // simulated move needs screen coordinates, so the popup's position is added there, while Click
    // takes the point relative to its window.
    const wxPoint at(red.left + 8, red.top + 8);
    wxUIActionSimulator input;
    input.MouseMove(PopupRect(popup).GetPosition() + at);
    Pump(150);
    EXPECT_EQ(popup->GetHighlighted(), 16);
    EXPECT_EQ(popup->GetTipText(), L"Red");
    Click(snap::GetWxWindow(popup->m_hWnd), at);
    ASSERT_TRUE(PumpUntil([&] { return picker->GetPopup() == nullptr; }));
    EXPECT_FALSE(picker->IsAutomatic());
    EXPECT_EQ(picker->GetColour(), RGB(255, 0, 0));
    EXPECT_EQ(picker->GetDisplayName(), L"Red");
    EXPECT_FALSE(snap::PickerTextIsBlack(picker->GetColour()));
    Screenshot(m_frame, "options-colour-picker-red");

    // Arrow keys move the highlight; Esc restores the colour.
    Click(picker->GetColourLabel(), wxPoint(30, 8));
    ASSERT_TRUE(PumpUntil([&] { return picker->GetPopup() != nullptr; }));
    Xdo("key --delay 40 Down Down Escape");
    ASSERT_TRUE(PumpUntil([&] { return picker->GetPopup() == nullptr; }));
    EXPECT_EQ(picker->GetColour(), RGB(255, 0, 0));

    // The more-colours cell runs the colour dialog: Cancel changes nothing, OK takes its colour.
    for (int answer : {IDCANCEL, IDOK})
    {
        // Cancel has to come before OK: both rounds expect the dialog to start with red, which is
        // true of the second only because Cancel left the colour alone. The handler fills in a
        // colour in both rounds, so the first also shows that the picker ignores it on Cancel.
        SCOPED_TRACE(answer);
        int runs = 0;
        snap::SetColorDialogHandler(
            [&](COLORREF initial, COLORREF& chosen)
            {
                ++runs;
                EXPECT_EQ(initial, RGB(255, 0, 0));
                chosen = RGB(1, 2, 3);
                return answer;
            });
        Click(picker->GetColourLabel(), wxPoint(30, 8));
        ASSERT_TRUE(PumpUntil([&] { return picker->GetPopup() != nullptr; }));
        // Up from the first cell goes to the automatic cell, Up again to the more-colours cell.
        Xdo("key --delay 40 Up Up Return");
        ASSERT_TRUE(PumpUntil([&] { return picker->GetPopup() == nullptr; }));
        EXPECT_EQ(runs, 1);
        EXPECT_EQ(picker->GetColour(), answer == IDOK ? RGB(1, 2, 3) : RGB(255, 0, 0));
        // The handler refers to this round's runs and answer, so it must be taken out before they
        // go.
        snap::SetColorDialogHandler(nullptr);
    }
    EXPECT_EQ(picker->GetDisplayName(), L"#010203");

    // The automatic cell makes the picker automatic, saved as the option's own Value.
    Click(picker->GetColourLabel(), wxPoint(30, 8));
    ASSERT_TRUE(PumpUntil([&] { return picker->GetPopup() != nullptr; }));
    Xdo("key --delay 40 Up Return");
    ASSERT_TRUE(PumpUntil([&] { return picker->GetPopup() == nullptr; }));
    EXPECT_TRUE(picker->IsAutomatic());
    picker->SaveValue(L"//ToolOptions/Fixture/AutoColour");
    EXPECT_EQ(Saved(L"//ToolOptions/Fixture/AutoColour"), L"-1");

    // A press outside ends the popup without a choice.
    Click(picker->GetColourLabel(), wxPoint(30, 8));
    ASSERT_TRUE(PumpUntil([&] { return picker->GetPopup() != nullptr; }));
    Click(m_panel, wxPoint(330, 270));
    EXPECT_TRUE(PumpUntil([&] { return picker->GetPopup() == nullptr; }));
    EXPECT_TRUE(picker->IsAutomatic());
}

TEST_F(DrawnCombos, ColourPopupOpensAboveNearTheScreensBottom)
{
    const wxRect work = wxDisplay(0u).GetGeometry();
    // The frame ends 20 pixels above the bottom of the screen and the picker sits 20 pixels inside
    // it. The five rows of cells alone need 90 pixels, more than is left below the picker, so the
    // popup has to go above.
    m_frame->SetSize(40, work.height - 120, 360, 100);
    auto* picker = new wxColourPicker(m_panel, wxID_ANY, wxEmptyString, wxPoint(20, 20), wxSize(150, -1));
    picker->LoadItems(L"//ToolOptions/Fixture/PlainColour");
    ShowAndWait(m_frame);
    Click(picker->GetColourLabel(), wxPoint(30, 8));
    ASSERT_TRUE(PumpUntil([&] { return picker->GetPopup() && IsWindowVisible(picker->GetPopup()->m_hWnd); }));
    EXPECT_LT(PopupRect(picker->GetPopup()).GetBottom(), picker->GetScreenRect().GetTop());
    Xdo("key Escape");
    EXPECT_TRUE(PumpUntil([&] { return picker->GetPopup() == nullptr; }));
    // No automatic entry in this option: no automatic cell.
    Click(picker->GetColourLabel(), wxPoint(30, 8));
    ASSERT_TRUE(PumpUntil([&] { return picker->GetPopup() != nullptr; }));
    // Which special cells exist depends on the option loaded: this one has no automatic entry,
    // while the more-colours cell is there all the same.
    EXPECT_FALSE(picker->GetPopup()->GetLayout().hasAuto);
    EXPECT_TRUE(picker->GetPopup()->GetLayout().hasMore);
    Xdo("key Escape");
    EXPECT_TRUE(PumpUntil([&] { return picker->GetPopup() == nullptr; }));
}
TEST_F(DrawnCombos, ColourPopupEndsWhenTheProgramLosesTheFocus)
{
    auto* picker = new wxColourPicker(m_panel, wxID_ANY, wxEmptyString, wxPoint(20, 20), wxSize(150, -1));
    picker->LoadItems(L"//ToolOptions/Fixture/PlainColour");
    ShowAndWait(m_frame);
    Click(picker->GetColourLabel(), wxPoint(30, 8));
    ASSERT_TRUE(PumpUntil([&] { return picker->GetPopup() && IsWindowVisible(picker->GetPopup()->m_hWnd); }));
    Xdo("key --delay 40 Down Down");
    // Waiting for a highlighted cell shows that the popup had the keyboard and took the keys
    // before the focus is moved away.
    ASSERT_TRUE(PumpUntil([&] { return picker->GetPopup() && picker->GetPopup()->GetHighlighted() >= 0; }));
    // Another program's window takes the keyboard focus.
    snaptest::ForeignWindows others;
    const wxRect work = wxDisplay(0u).GetGeometry();
    // The other window goes into the far corner of the screen, away from the picker, so that it is
    // the loss of focus that ends the popup and not a press or a covered window.
    const unsigned long other =
        others.Make(0, work.GetRight() - 120, work.GetBottom() - 120, 100, 100, "other");
    Xdo("windowfocus --sync " + std::to_string(other));
    EXPECT_TRUE(PumpUntil([&] { return picker->GetPopup() == nullptr; }, 8000));
    // The Down keys had moved the highlight, but a highlight is no choice: the colour stays black
    // until a cell is chosen.
    EXPECT_EQ(picker->GetColour(), 0u) << "no choice was made";
    EXPECT_FALSE(picker->IsAutomatic());

    // A popup whose window is closed from outside is forgotten by its picker; a picker that
    // goes while its popup is open takes the popup along.
    Click(picker->GetColourLabel(), wxPoint(30, 8));
    ASSERT_TRUE(PumpUntil([&] { return picker->GetPopup() != nullptr; }));
    DestroyWindow(picker->GetPopup()->m_hWnd);
    // Checked without pumping: the picker must drop its pointer while DestroyWindow runs, not at
    // some later event.
    EXPECT_EQ(picker->GetPopup(), nullptr);
    Click(picker->GetColourLabel(), wxPoint(30, 8));
    ASSERT_TRUE(PumpUntil([&] { return picker->GetPopup() != nullptr; }));
    // The handle is kept instead of the popup's pointer, since after Destroy neither picker nor
    // popup may be touched, while IsWindow can still be asked about a handle whose window is gone.
    const HWND open = picker->GetPopup()->m_hWnd;
    picker->Destroy();
    Pump(100);
    EXPECT_FALSE(IsWindow(open));
}
} // namespace
