// The main program's resources (resources/program/resources.txt) as the program looks them up.
#include "platform/win32/Resource.h"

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
