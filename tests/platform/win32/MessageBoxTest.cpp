/*
 * Checks MessageBoxW without showing a window: an installed handler receives each request and its
 * return value becomes the answer, and with neither handler nor GUI the call fails.
 */
#include "platform/win32/display/MessageBox.h"

#include <gtest/gtest.h>
#include <vector>

TEST(MessageBox, HandlerTakesTheBoxAndGivesTheAnswer)
{
    std::vector<snap::MessageBoxRequest> seen;
    snap::SetMessageBoxHandler(
        [&](const snap::MessageBoxRequest& r)
        {
            seen.push_back(r);
            return IDNO;
        });
    EXPECT_EQ(MessageBoxW(nullptr, L"Replace the file?", L"Snapcrest", MB_YESNO | MB_ICONQUESTION), IDNO);
    EXPECT_EQ(MessageBoxW(nullptr, nullptr, nullptr, MB_OK), IDNO);
    // The handler refers to the local list and would outlive it; the next test also needs none
    // installed.
    snap::SetMessageBoxHandler(nullptr);

    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].text, L"Replace the file?");
    EXPECT_EQ(seen[0].caption, L"Snapcrest");
    EXPECT_EQ(seen[0].type, MB_YESNO | MB_ICONQUESTION);
    EXPECT_EQ(seen[1].text, L"");
    EXPECT_EQ(seen[1].caption, L"Error");
}

TEST(MessageBox, WithoutAGuiTheBoxFails)
{
    // No button has the identifier 0.
    EXPECT_EQ(MessageBoxW(nullptr, L"text", L"caption", MB_OK), 0);
    EXPECT_EQ(GetLastError(), ERROR_NOT_READY);
}
