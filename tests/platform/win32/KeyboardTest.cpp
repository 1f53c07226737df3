/*
 * Checks the display names of virtual keys against a table, where the extended flag separates keys
 * that share one code.
 */
#include "platform/win32/headless/Keyboard.h"

#include <gtest/gtest.h>

TEST(Keyboard, KeyNamesOfAnEnglishKeyboard)
{
    struct Case
    {
        UINT vk;
        bool extended;
        const wchar_t* name;
    } cases[] = {
        {'A', false, L"A"},
        {'7', false, L"7"},
        {VK_CONTROL, false, L"Ctrl"},
        {VK_SHIFT, false, L"Shift"},
        {VK_MENU, false, L"Alt"},
        {VK_PRIOR, true, L"Page Up"},
        {VK_PRIOR, false, L"Num 9"},
        {VK_DELETE, true, L"Delete"},
        {VK_DELETE, false, L"Num Del"},
        {VK_LEFT, true, L"Left"},
        {VK_INSERT, true, L"Insert"},
        {VK_F1 + 11, false, L"F12"},
        {VK_NUMPAD0 + 5, false, L"Num 5"},
        {VK_RETURN, false, L"Enter"},
        {VK_RETURN, true, L"Num Enter"},
        {VK_OEM_2, false, L"/"},
        {VK_SPACE, false, L"Space"},
        {0x07, false, L""},
        {0, false, L""},
    };
    // VK_PRIOR is "Page Up" when extended and "Num 9" when not. Codes without a name, such as 0x07
    // and 0, give an empty string. A failure prints the code in hex.
    for (const Case& c : cases)
        EXPECT_EQ(snap::GetVirtualKeyName(c.vk, c.extended), c.name) << std::hex << c.vk;
}
