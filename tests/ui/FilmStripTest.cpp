// The film strip and the preview bound to a collection: cells that follow the items, the
// clicks that check and choose them, the drag start, the events they raise, what the preview
// draws where, and that neither is told anything after it is gone.
#include "ui/window/VarnelPreview.h"
#include "ui/window/VarnelThumbnails.h"

#include "ui/controls/ToolTipCtrl.h"

#include "tests/ui/ToolBarWorld.h"

#include <wx/frame.h>
#include <wx/panel.h>

namespace
{
using snaptest::ToolBarWorld;

// Fixture for every test here: the collection is installed as the image cache, a frame with a
// panel holds the controls, and the frame logs the image events in arrival order so that tests can
// count them or look at the last one.
class FilmStrip : public ToolBarWorld
{
protected:
    void SetUp() override
    {
        ToolBarWorld::SetUp();
        // Comes after the base SetUp and is undone before the base TearDown, so the cache pointer
        // is set only while the base fixture is up.
        SetImageCache(&Collection());
        m_frame = new wxFrame(nullptr, wxID_ANY, "film strip", wxPoint(30, 30), wxSize(700, 420));
        // A frame makes its only child fill it: the controls sit on a panel instead.
        m_parent = new wxPanel(m_frame);
        // Command events climb from a control through its parents, so binding on the frame catches
        // those of any strip or preview on the panel. The handler copies the type because the list
        // being looped over is gone by the time an event arrives.
        for (const wxEventTypeTag<wxCommandEvent>& type :
             {wxEVT_IMAGE_DCLICK, wxEVT_IMAGE_CTRL_CLICK, wxEVT_IMAGE_SHIFT_CLICK, wxEVT_IMAGE_CONTEXT_MENU,
              wxEVT_IMAGE_SELECTION_CHANGED, wxEVT_IMAGE_BEGIN_DRAG})
            m_frame->Bind(type,
                          [this, type](wxCommandEvent& event) {
                              m_events.push_back({type, event.GetInt()});
                          });
    }
    void TearDown() override
    {
        SetImageCache(nullptr);
        ToolBarWorld::TearDown();
    }
    // Returns the bordered outer window, which the panel owns; tests reach the cells through its
    // GetStrip().
    wxVarnelThumbnailsWithBorder* MakeStrip(const wxSize& size = wxSize(640, 132))
    {
        auto* strip = new wxVarnelThumbnailsWithBorder(m_parent, wxID_ANY, wxPoint(10, 250), size,
                                                       wxCLIP_CHILDREN | wxCAPTION);
        strip->SetSize(size);
        return strip;
    }
    int Count(wxEventType type) const
    {
        return int(
            std::count_if(m_events.begin(), m_events.end(), [type](auto& e) { return e.first == type; }));
    }
    // One state per item in collection order, 1 for checked and 0 for not, so a whole selection
    // compares in a single expectation.
    std::vector<LONG> States()
    {
        std::vector<LONG> states;
        for (CImageItem* item : Collection().GetItems())
            states.push_back(item->GetState());
        return states;
    }

    wxFrame* m_frame = nullptr;
    wxPanel* m_parent = nullptr;
    std::vector<std::pair<wxEventType, int>> m_events;
};

TEST_F(FilmStrip, CellsFollowTheCollectionAndNeverShrink)
{
    SetOption(L"//ToolOptions/HidedSection/ImagesInFilmStrip", L"3");
    wxVarnelThumbnails* strip = MakeStrip()->GetStrip();
    ASSERT_NE(strip, nullptr);
    ShowAndWait(m_frame);
    ASSERT_EQ(strip->GetCells().size(), 3u) << "one cell per ImagesInFilmStrip";
    // Raised while the three cells already exist. Five captures later the strip must hold five
    // cells, not thirty: growth follows the items, not the new option value.
    SetOption(L"//ToolOptions/HidedSection/ImagesInFilmStrip", L"30");
    for (wxVarnelThumbnail* cell : strip->GetCells())
    {
        EXPECT_EQ(cell->GetItem(), nullptr);
        EXPECT_FALSE(cell->GetCheckBox()->IsShown()) << "an empty cell has no check box";
    }
    int rate = 0, unused = 0;
    strip->GetScrollPixelsPerUnit(&rate, &unused);
    EXPECT_EQ(rate, 1);
    // With no items the virtual width is one pixel more than the client width, so a single pixel
    // is left to scroll.
    EXPECT_EQ(strip->GetVirtualSize().x, strip->GetClientSize().x + 1);

    std::vector<CImageItem*> items;
    for (int i = 0; i < 5; ++i)
        items.push_back(AddCapture());
    ASSERT_EQ(strip->GetCells().size(), 5u) << "exactly the missing cells are added";
    for (size_t i = 0; i < items.size(); ++i)
        EXPECT_EQ(strip->GetCells()[i]->GetItem(), items[i]);
    EXPECT_TRUE(strip->GetCells()[0]->GetCheckBox()->IsShown());
    Pump(200);
    const int step = strip->GetStep();
    // The gap is a quarter of the cell width in integer division: a width of 102 gives 102 + 25 =
    // 127.
    EXPECT_EQ(step, strip->GetCellSize().x + strip->GetCellSize().x / 4);
    const int client = strip->GetClientSize().x;
    // The cells' total width counts once it comes within 10 pixels of the client width. With a
    // client width of 640, a step of 127 gives 635, which is above 630 and is used as it is; a
    // step of 120 gives 600, so the width becomes 641.
    EXPECT_EQ(strip->GetVirtualSize().x, 5 * step > client - 10 ? 5 * step : client + 1);

    // The last item is removed, so no later item moves up and cell 4 must stay behind empty.
    Collection().SetCurrentItem(items[4]);
    Collection().RemoveCurrent(true);
    EXPECT_EQ(strip->GetCells().size(), 5u) << "removing never removes cells";
    EXPECT_EQ(strip->GetCells()[4]->GetItem(), nullptr);
}

TEST_F(FilmStrip, CellSizeFollowsTheLook)
{
    wxVarnelThumbnails* strip = MakeStrip()->GetStrip();
    ShowAndWait(m_frame);
    const int h = strip->GetClientSize().y;
    // Sizes are truncated, not rounded. For h = 120 the cell is 96 by 80 (from 96.48 and 80.4) and
    // the top margin is 24 (from 24.8).
    EXPECT_EQ(strip->GetCellSize(), wxSize(int(0.67 * h + 16.08), int(0.67 * h)));
    EXPECT_EQ(strip->GetTopMargin(), int((h - 0.67 * h) * 0.5 + 5));
    strip->SetExpanded(false);
    // The same height of 120 now gives 81 by 69 (from 81.66 and 69.6) and a top margin of 25 (from
    // 25.2), without the extra 5.
    EXPECT_EQ(strip->GetCellSize(), wxSize(int(0.58 * h + 12.06), int(0.58 * h)));
    EXPECT_EQ(strip->GetTopMargin(), int((h - 0.58 * h) * 0.5));
}

TEST_F(FilmStrip, CtrlAndShiftClicksCheckItems)
{
    SetOption(L"//ToolOptions/HidedSection/ImagesInFilmStrip", L"4");
    std::vector<CImageItem*> items;
    for (int i = 0; i < 4; ++i)
        items.push_back(AddCapture());
    wxVarnelThumbnails* strip = MakeStrip()->GetStrip();
    ShowAndWait(m_frame);
    const auto& cells = strip->GetCells();
    auto image = [&](int i)
    { return wxPoint(cells[size_t(i)]->GetSize().x / 2, cells[size_t(i)]->GetSize().y / 2); };

    Collection().SetCurrentItem(items[1]);
    Click(cells[2], image(2), wxMOD_CONTROL);
    EXPECT_EQ(States(), (std::vector<LONG>{0, 0, 1, 0}));
    EXPECT_EQ(Collection().GetCurrentItem(), items[1]) << "Ctrl+click keeps the current item";
    EXPECT_TRUE(cells[2]->GetCheckBox()->GetValue());
    Click(cells[2], image(2), wxMOD_CONTROL);
    EXPECT_EQ(States(), (std::vector<LONG>{0, 0, 0, 0})) << "twice: as before";

    // Shift+click checks the range from the current to the clicked item, both ends included and in
    // either direction. The rows share one collection: the third leaves all four checked, so the 0
    // in the fourth shows that an item outside the range ends up unchecked.
    const struct
    {
        int current, clicked;
        std::vector<LONG> states;
    } shift[] = {{1, 1, {0, 1, 0, 0}}, {1, 3, {0, 1, 1, 1}}, {3, 0, {1, 1, 1, 1}}, {2, 0, {1, 1, 1, 0}}};
    for (const auto& c : shift)
    {
        Collection().SetCurrentItem(items[size_t(c.current)]);
        Click(cells[size_t(c.clicked)], image(c.clicked), wxMOD_SHIFT);
        EXPECT_EQ(States(), c.states) << "current " << c.current << ", Shift+click on " << c.clicked;
    }
    // The log has not been cleared since the test began, so the zero below also covers the two
    // Ctrl clicks at the top.
    EXPECT_GE(Count(wxEVT_IMAGE_SHIFT_CLICK), 4) << "Shift clicks are passed on";
    EXPECT_EQ(Count(wxEVT_IMAGE_CTRL_CLICK), 0) << "Ctrl clicks end in the strip";

    // A plain click makes the item current; the check box stores the state and says how many.
    m_events.clear();
    Click(cells[3], image(3));
    EXPECT_EQ(Collection().GetCurrentItem(), items[3]);
    EXPECT_EQ(Count(wxEVT_IMAGE_SELECTION_CHANGED), 1);
    // All states go back to 0 so that the one box clicked next brings the number of checked items
    // to exactly 1.
    for (CImageItem* item : items)
        Collection().SetItemState(item, 0);
    strip->SyncCells();
    m_events.clear();
    wxCheckBox* box = cells[0]->GetCheckBox();
    Centre(box);
    EXPECT_EQ(items[0]->GetState(), 1);
    ASSERT_FALSE(m_events.empty());
    EXPECT_EQ(m_events.back(), std::make_pair(wxEventType(wxEVT_IMAGE_SELECTION_CHANGED), 1));
}

TEST_F(FilmStrip, DragStartsAtThreePixels)
{
    AddCapture();
    wxVarnelThumbnails* strip = MakeStrip()->GetStrip();
    ShowAndWait(m_frame);
    wxVarnelThumbnail* cell = strip->GetCells()[0];
    const wxPoint start(cell->GetSize().x / 2, cell->GetSize().y / 2);
    // Three pixels along either axis start a drag, two along both do not, and with Ctrl held even
    // six along both do not.
    const struct
    {
        wxPoint moved;
        int modifiers;
        int drags;
    } cases[] = {{{2, 2}, 0, 0}, {{3, 0}, 0, 1}, {{0, 3}, 0, 1}, {{6, 6}, wxMOD_CONTROL, 0}};
    for (const auto& c : cases)
    {
        // A press within the double-click time of the last one would be the second half of a
        // double click.
        const int doubleClick = wxSystemSettings::GetMetric(wxSYS_DCLICK_MSEC);
        // GetMetric gives -1 when the system does not know the time; 600 ms is used then.
        Pump(doubleClick > 0 ? doubleClick + 100 : 600);
        m_events.clear();
        // The pointer is moved in screen coordinates, while the cases are given relative to the
        // cell.
        auto moveTo = [cell](const wxPoint& point)
        {
            const wxPoint at = cell->ClientToScreen(point);
            Xdo("mousemove " + std::to_string(at.x) + " " + std::to_string(at.y));
            Pump(30);
        };
        moveTo(start);
        // Ctrl goes down before the button and up after it, so the press and every move carry the
        // modifier.
        if (c.modifiers)
            Xdo("keydown ctrl");
        Xdo("mousedown 1");
        Pump(50);
        // The pointer travels in three steps, as a hand would move it. Multiplying before dividing
        // makes the last step land exactly: a move of 2 passes through 0, 1 and 2.
        for (int step = 1; step <= 3; ++step)
            moveTo(start + wxPoint(c.moved.x * step / 3, c.moved.y * step / 3));
        Xdo("mouseup 1");
        if (c.modifiers)
            Xdo("keyup ctrl");
        // A loaded machine delivers the pointer's events late: wait for the drag expected,
        // then a little more for one that is not.
        PumpUntil([&] { return Count(wxEVT_IMAGE_BEGIN_DRAG) >= c.drags && cell->GetMouseState() == 0; });
        Pump(150);
        EXPECT_EQ(Count(wxEVT_IMAGE_BEGIN_DRAG), c.drags)
            << c.moved.x << "," << c.moved.y << " modifiers " << c.modifiers;
        // The press must be over whether or not it became a drag; a state left behind would leak
        // into the next case.
        EXPECT_EQ(cell->GetMouseState(), 0);
    }
}

TEST_F(FilmStrip, NothingReachesADestroyedStripOrPreview)
{
    wxVarnelThumbnailsWithBorder* strip = MakeStrip();
    auto* preview = new wxVarnelPreview(m_parent, wxID_ANY, wxNullBitmap, wxPoint(10, 10), wxSize(390, 174));
    AddCapture();
    // Destroy() deletes a child window at once, unlike a frame; the pump afterwards runs whatever
    // was still queued.
    strip->Destroy();
    preview->Destroy();
    Pump(50);
    // Each of these tells every listener; a destroyed one would be called here.
    CImageItem* item = AddCapture();
    Collection().SetItemState(item, 1);
    Collection().SetCurrentItem(item);
    // Only the second capture was checked, so the first one remains.
    Collection().RemoveChecked();
    EXPECT_EQ(Collection().GetItems().size(), 1u);
}

TEST_F(FilmStrip, PreviewCentresFitsAndCaptions)
{
    auto* preview = new wxVarnelPreview(m_parent, wxID_ANY, wxNullBitmap, wxPoint(10, 10), wxSize(390, 174));
    ShowAndWait(m_frame);
    preview->Update();
    EXPECT_TRUE(preview->GetPictureRect().IsEmpty()) << "nothing but the background when empty";
    EXPECT_TRUE(preview->GetToolTipCtrl()->GetText().empty());

    CImageItem* item = AddCapture(740, 308);
    item->SetText(L"shot.png");
    // Refresh() only marks the window as stale and Update() paints it. The rectangle, tooltip and
    // caption are read after a paint, so each change below needs this call first.
    auto paint = [preview]
    {
        preview->Refresh(false);
        preview->Update();
        Pump(50);
    };
    paint();
    // A margin of 10 on each side of 390 by 174 leaves 370 by 154, which has the proportions of
    // the 740 by 308 capture.
    EXPECT_EQ(preview->GetPictureRect(), wxRect(10, 10, 370, 154)) << "unscaled and centred";
    EXPECT_EQ(preview->GetToolTipCtrl()->GetText(), "shot.png");

    preview->SetSize(300, 174);
    paint();
    const wxRect scaled = preview->GetPictureRect();
    // 300 less the two margins of 10. The height would be about 116.5, and the tolerance below
    // allows for rounding it to a whole pixel.
    EXPECT_EQ(scaled.width, 280) << "scaled down";
    EXPECT_NEAR(double(scaled.width) / scaled.height, 370.0 / 154.0, 0.02) << "aspect kept";

    preview->SetSize(390, 174);
    preview->SetExpanded(true);
    // The limit is 50 characters: 50 are shown whole, while 51 are cut to 50 followed by three
    // dots.
    const struct
    {
        std::wstring caption;
        wxString shown;
    } captions[] = {{std::wstring(50, L'a'), wxString(50, 'a')},
                    {std::wstring(51, L'b'), wxString(50, 'b') + "..."}};
    for (const auto& c : captions)
    {
        item->SetDescription(c.caption.c_str());
        paint();
        EXPECT_EQ(preview->GetShownCaption(), c.shown);
    }
    // Fifty characters are not cut, so here the width of the text alone decides where the caption
    // starts.
    item->SetDescription(std::wstring(50, L'W').c_str());
    paint();
    EXPECT_EQ(preview->GetCaptionPosition().x, 10) << "a very wide caption starts at 10";
    EXPECT_LT(preview->GetPictureRect().GetBottom(), preview->GetCaptionPosition().y);
}
} // namespace
