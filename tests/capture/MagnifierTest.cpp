// The colour picker's lens without a screen: where it places itself by its flags, the
// magnification of each zoom level and the wheel's steps, which stay within 1 to 5.
#include "capture/MagnificatorHelper.h"

#include <gtest/gtest.h>

namespace
{
// A magnifier without an owner window or image.
class Ownerless : public MagnificatorHelper
{
public:
    CWnd* GetWindow() override { return nullptr; }
    const CxImage* GetImage() override { return nullptr; }
    void GetOrigin(int& x, int& y) override
    {
        x = 0;
        y = 0;
    }
};
} // namespace

TEST(Magnifier, LensStartsCircularFramedCentredAtZoomOne)
{
    Ownerless helper;
    RatioAndColor& lens = helper.GetLens();
    EXPECT_EQ(lens.GetFlags(), 63);
    EXPECT_EQ(lens.GetZoom(), 1);
    EXPECT_EQ(lens.GetZoomSize().cx, 101);
    EXPECT_EQ(lens.GetPlacementOffset().x, -50);
    EXPECT_EQ(lens.GetPlacementOffset().y, -50);
    EXPECT_EQ(lens.PlaceFor(300, 200).x, 250);
    EXPECT_EQ(lens.PlaceFor(300, 200).y, 150);
    EXPECT_EQ(RatioAndColor::FramePictureId(63), 183);
    EXPECT_EQ(RatioAndColor::FramePictureId(0xEF), 182);
}

TEST(Magnifier, FlagsPlaceTheCursorOnTheZoomArea)
{
    const struct
    {
        int flags;
        int zoom;
        LONG x, y;
    } cases[] = {
        {0x0F, 101, -50, -50},   // both bits: the middle
        {0x0A, 101, -100, -100}, // the high bit alone: the right and bottom edges
        {0x05, 101, 0, 0},       // the low bit alone: the left and top edges, as with neither
        {0x00, 101, 0, 0},       {0x0B, 101, -50, -100}, {0x0E, 101, -100, -50},
        {0xFF, 60, -30, -30},    {0x8F, 0, 0, 0}, // text only: the lines' top-left at the cursor
    };
    for (const auto& c : cases)
    {
        Ownerless helper;
        RatioAndColor& lens = helper.GetLens();
        lens.SetZoomSize(c.zoom, c.zoom);
        lens.SetFlags(c.flags);
        EXPECT_EQ(lens.GetPlacementOffset().x, c.x) << std::hex << c.flags;
        EXPECT_EQ(lens.GetPlacementOffset().y, c.y) << std::hex << c.flags;
    }
}

TEST(Magnifier, ZoomLevelsMagnifyAndTheWheelStaysWithinOneToFive)
{
    const int factors[][2] = {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 8}, {0, 1}, {6, 1}, {-2, 1}};
    for (const auto& f : factors)
        EXPECT_EQ(RatioAndColor::ZoomFactor(f[0]), f[1]) << f[0];

    const struct
    {
        int level;
        short delta;
        int after;
    } steps[] = {
        {5, 120, 5}, {1, -120, 1}, {3, 120, 4}, {3, -120, 2},
        {3, 1, 4},   {3, 0, 2},    {2, 240, 3}, // one level a message, whatever its delta
        {8, 120, 5}, {0, -120, 1},
    };
    for (const auto& s : steps)
    {
        Ownerless helper;
        RatioAndColor& lens = helper.GetLens();
        lens.SetZoom(s.level);
        lens.OnMouseWheel(s.delta);
        EXPECT_EQ(lens.GetZoom(), s.after) << s.level << " " << s.delta;
    }
    // "+" and "-" reach the lens as wheel messages of +120 and -120.
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(WPARAM('+') + 0x780000), 120);
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(WPARAM('-') - 0x780000), -120);
}
