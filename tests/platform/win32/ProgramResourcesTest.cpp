// The main program's resources (resources/program/resources.txt) as the program looks them up.
#include "platform/win32/headless/Resource.h"

#include <gtest/gtest.h>

TEST(ProgramResources, TrayMenuIsTheFirstPopupOfMenu130)
{
    std::vector<snap::MenuItemDescription> menu;
    ASSERT_TRUE(snap::LoadMenuDescription(nullptr, MAKEINTRESOURCEW(130), menu));
    ASSERT_EQ(menu.size(), 1u);
    ASSERT_TRUE(menu[0].IsPopup());
    const auto& items = menu[0].items;
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].id, 141u);
    EXPECT_EQ(items[0].text, L"Open $applicationname");
    EXPECT_EQ(items[1].id, 139u);
    EXPECT_EQ(items[1].text, L"$applicationname Options");
    EXPECT_TRUE(items[2].IsSeparator());
    EXPECT_EQ(items[3].id, 142u);
    EXPECT_EQ(items[3].text, L"Exit");
}

TEST(ProgramResources, ProgramIconsInTheSizesTheShellAsksFor)
{
    for (WORD id : {WORD(128), WORD(169)})
        for (int size : {16, 32, 48})
        {
            SCOPED_TRACE(testing::Message() << "icon " << id << " at " << size);
            snap::ResourcePicture p;
            ASSERT_TRUE(snap::LoadResourcePicture(nullptr, MAKEINTRESOURCEW(id), RT_GROUP_ICON, size, p));
            ASSERT_EQ(p.width, size);
            ASSERT_EQ(p.height, size);
            EXPECT_EQ(p.rgba[3], 0) << "the corner is clear";
            // The middle of the lens is its dark glass.
            const size_t at = (size_t(size) * 37 / 64 * size + size / 2) * 4;
            EXPECT_EQ(std::vector<BYTE>(p.rgba.begin() + at, p.rgba.begin() + at + 4),
                      (std::vector<BYTE>{0x0B, 0x25, 0x45, 0xFF}));
        }
    const HRSRC icon = FindResourceW(nullptr, MAKEINTRESOURCEW(128), RT_GROUP_ICON);
    ASSERT_NE(icon, nullptr);
    const auto* ico = static_cast<const BYTE*>(LockResource(LoadResource(nullptr, icon)));
    EXPECT_EQ(std::vector<BYTE>(ico, ico + 6), (std::vector<BYTE>{0, 0, 1, 0, 3, 0}))
        << "an .ico of three images";
}

// The rubber band's cursors: 32x32 with the hot spot at the centre of the cross, which is
// black on a white edge and clear around it; the .cur file's header says so too.
TEST(ProgramResources, RubberBandCursorsCrossAtTheHotSpot)
{
    for (WORD id : {WORD(159), WORD(160)})
    {
        SCOPED_TRACE(testing::Message() << "cursor " << id);
        snap::ResourcePicture p;
        ASSERT_TRUE(snap::LoadResourcePicture(nullptr, MAKEINTRESOURCEW(id), RT_GROUP_CURSOR, 0, p));
        ASSERT_EQ(p.width, 32);
        ASSERT_EQ(p.height, 32);
        EXPECT_EQ(p.hotX, 5);
        EXPECT_EQ(p.hotY, 13);
        auto pixel = [&p](int x, int y) {
            return std::vector<BYTE>(p.rgba.begin() + (y * 32 + x) * 4,
                                     p.rgba.begin() + (y * 32 + x) * 4 + 4);
        };
        const std::vector<BYTE> black{0, 0, 0, 0xFF}, white{0xFF, 0xFF, 0xFF, 0xFF};
        for (const auto& [x, y] : {std::pair{5, 13}, {1, 13}, {9, 13}, {5, 9}, {5, 17}})
            EXPECT_EQ(pixel(x, y), black) << x << "," << y;
        EXPECT_EQ(pixel(0, 13), white);
        EXPECT_EQ(pixel(5, 8), white);
        EXPECT_EQ(pixel(0, 0)[3], 0);
        EXPECT_EQ(pixel(2, 30)[3], 0);
    }
    snap::ResourcePicture cross, grip;
    ASSERT_TRUE(snap::LoadResourcePicture(nullptr, MAKEINTRESOURCEW(159), RT_GROUP_CURSOR, 0, cross));
    ASSERT_TRUE(snap::LoadResourcePicture(nullptr, MAKEINTRESOURCEW(160), RT_GROUP_CURSOR, 0, grip));
    EXPECT_NE(cross.rgba, grip.rgba) << "the hand is drawn over the cross";
}

// The colour picker's lens frames, 101 x 101 on white (drawn transparent): white in the
// corners and where the magnified view goes, the frame's blue between the lens's outer shape
// and the one inset by 6 (square, 182) or 7 pixels (circle, 183).
TEST(ProgramResources, LensFramesAreBlueOnWhite)
{
    const struct
    {
        WORD id;
        int frameX, frameY;
    } frames[] = {{182, 4, 51}, {183, 51, 4}};
    for (const auto& f : frames)
    {
        SCOPED_TRACE(testing::Message() << "bitmap " << f.id);
        snap::ResourcePicture p;
        ASSERT_TRUE(snap::LoadResourcePicture(nullptr, MAKEINTRESOURCEW(f.id), RT_BITMAP, 0, p));
        ASSERT_EQ(p.width, 101);
        ASSERT_EQ(p.height, 101);
        auto pixel = [&p](int x, int y) {
            return std::vector<BYTE>(p.rgba.begin() + (y * 101 + x) * 4,
                                     p.rgba.begin() + (y * 101 + x) * 4 + 3);
        };
        const std::vector<BYTE> white{0xFF, 0xFF, 0xFF};
        for (const auto& [x, y] : {std::pair{0, 0}, {100, 100}, {0, 100}, {51, 51}, {30, 60}})
            EXPECT_EQ(pixel(x, y), white) << x << "," << y;
        const std::vector<BYTE> frame = pixel(f.frameX, f.frameY);
        EXPECT_GT(frame[2], frame[0] + 60) << "blue";
    }
}
