// The notification-area window's pieces without a display: the double-click timing, the icon's
// state machine when the tray refuses it, the menu holder's errors and the translation of a
// menu; and the table between virtual keys and keysyms.
#include "capture/ShellIcon.h"
#include "capture/ShellIconWnd.h"
#include "capture/TrackMenu.h"

#include "platform/win32/display/HotKey.h"
#include "platform/win32/display/Menu.h"

#include <gtest/gtest.h>
#include <string>

namespace
{
// The third field of SYSTEMTIME is the weekday, so 2 is Tuesday and 15 is the day of the month.
// The date is fixed, so two times made here differ by the clock alone.
SYSTEMTIME At(WORD hour, WORD minute, WORD second, WORD ms)
{
    return SYSTEMTIME{2026, 12, 2, 15, hour, minute, second, ms};
}

// Reads by position, since a separator or a submenu has no id of its own to look up. The zeroed
// buffer makes an item without text come back as an empty string; longer texts are cut at 63
// characters.
std::wstring TextAt(HMENU menu, UINT position)
{
    wchar_t buffer[64] = {};
    GetMenuStringW(menu, position, buffer, 64, MF_BYPOSITION);
    return buffer;
}
} // namespace

TEST(TrayDoubleClick, ReleasesCountAsADoubleClickOnlyWithinTheTimeAndTheSameMinute)
{
    struct Case
    {
        SYSTEMTIME previous, now;
        bool second;
        const char* what;
    };
    const Case cases[] = {
        {At(10, 5, 20, 100), At(10, 5, 20, 400), true, "300 ms apart"},
        {At(10, 5, 20, 900), At(10, 5, 21, 200), true, "300 ms across a second"},
        {At(10, 5, 20, 100), At(10, 5, 22, 100), false, "2 s apart"},
        {At(10, 5, 20, 100), At(10, 5, 20, 600), false, "exactly the double-click time"},
        {At(10, 5, 59, 900), At(10, 6, 0, 100), false, "200 ms straddling a minute"},
        {At(10, 5, 20, 100), At(11, 5, 20, 200), false, "an hour later"},
        {SYSTEMTIME{}, At(10, 5, 20, 100), false, "no release before"},
    };
    // The time window excludes its end: with 500 ms allowed, 20.900 to 21.200 is 300 ms and
    // counts, while exactly 500 ms does not. The cases also expect the same hour and minute, so
    // 200 ms across the change of minute are refused.
    for (const Case& c : cases)
        EXPECT_EQ(IsSecondClickInTime(c.previous, c.now, 500), c.second) << c.what;
}

TEST(TrayIcon, ARefusedAddStillCountsAsShownUntilModifyFails)
{
    // No X server here: Shell_NotifyIconW refuses every request.
    CShellIcon icon;
    EXPECT_FALSE(icon.IsCreated());
    EXPECT_EQ(icon.GetData().cbSize, 936u);
    EXPECT_EQ(icon.GetData().uID, CShellIcon::kNoId);
    EXPECT_FALSE(icon.Add()) << "no NIF_ICON yet";
    icon.SetAutoUpdate(false);
    icon.SetIcon(reinterpret_cast<HICON>(0x1234), false);
    // Add reports success and sets the shown state although the shell refuses the request, so only
    // a later Modify can reveal the refusal.
    EXPECT_TRUE(icon.Add());
    EXPECT_TRUE(icon.IsShown());
    EXPECT_FALSE(icon.Add()) << "shown already";
    EXPECT_FALSE(icon.Remove()) << "not created: no window, no id";
    EXPECT_TRUE(icon.SetId(128));
    // A new window updates the icon, which modifies it; the refusal marks it not shown.
    EXPECT_FALSE(icon.SetWindow(reinterpret_cast<HWND>(0x10000)));
    EXPECT_FALSE(icon.IsShown()) << "the failed modify marks the icon not shown";
    EXPECT_FALSE(icon.Modify()) << "not shown";
    // The failed modify cleared the shown state, which is what lets this Add through; while the
    // state was set, the same call returned FALSE above.
    EXPECT_TRUE(icon.Add()) << "so that TaskbarCreated can add it again";
    EXPECT_TRUE(icon.Remove());
    EXPECT_FALSE(icon.IsShown());
    icon.SetIcon(reinterpret_cast<HICON>(-1), false);
    EXPECT_EQ(icon.GetData().hIcon, nullptr) << "-1 counts as no icon";
}

TEST(TrayIcon, TheTipKeepsAtMost127Characters)
{
    CShellIcon icon;
    // szTip has room for 128 characters including the terminator, so 200 are cut to 127.
    icon.SetTip(std::wstring(200, L'x').c_str());
    EXPECT_EQ(std::wstring(icon.GetData().szTip), std::wstring(127, L'x'));
    EXPECT_NE(icon.GetData().uFlags & NIF_TIP, 0u);
    icon.SetTip(nullptr);
    EXPECT_EQ(std::wstring(icon.GetData().szTip), L"");
}

TEST(TrayMenu, TheHolderReportsItsErrors)
{
    CTrackMenu holder;
    // Cleared first, so that the code read afterwards must come from the call under test.
    SetLastError(0);
    // The index is the error here: a null menu by itself is accepted further down, for index 1.
    EXPECT_FALSE(holder.SetMenu(2, nullptr, false));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(E_INVALIDARG));
    EXPECT_FALSE(holder.SetMenu(0, reinterpret_cast<HMENU>(0x99), false));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_MENU_HANDLE);
    EXPECT_FALSE(holder.SetOwner(reinterpret_cast<HWND>(0x99)));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    EXPECT_FALSE(holder.Track(0, POINT{0, 0}));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_FUNCTION) << "no menu, no owner";
    EXPECT_FALSE(holder.CheckRadioItem(0, 132, 137, 133));
    EXPECT_FALSE(holder.LoadMenu(0, nullptr, 130)) << "this test program has no menu resource";

    // The last argument hands over ownership: the holder destroys an owned menu when another takes
    // its place, but leaves a menu it does not own to the caller.
    const HMENU owned = CreatePopupMenu();
    EXPECT_TRUE(holder.SetMenu(1, owned, true));
    const HMENU other = CreatePopupMenu();
    EXPECT_TRUE(holder.SetMenu(1, other, false));
    EXPECT_FALSE(IsMenu(owned)) << "an owned menu is destroyed when replaced";
    EXPECT_TRUE(holder.SetMenu(1, nullptr, false));
    EXPECT_TRUE(IsMenu(other)) << "a menu that is not owned stays";
    DestroyMenu(other);
}

TEST(TrayMenu, TranslationReplacesTextsAndKeepsIdsSeparatorsAndPopups)
{
    const HMENU sub = CreatePopupMenu();
    AppendMenuW(sub, MF_STRING, 7, L"Inner");
    const HMENU menu = CreatePopupMenu();
    AppendMenuW(menu, MF_STRING, 141, L"Open $applicationname");
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING | MF_CHECKED, 142, L"Exit");
    AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), L"More");
    // The brackets show that a text went through the function once; a second pass would double
    // them. The submenu is translated as well, though only the outer menu is passed in.
    TranslateMenu(menu, [](const CString& item) { return L"<" + item + L">"; });
    EXPECT_EQ(TextAt(menu, 0), L"<Open $applicationname>");
    EXPECT_EQ(GetMenuItemID(menu, 0), 141u);
    EXPECT_NE(GetMenuState(menu, 1, MF_BYPOSITION) & MF_SEPARATOR, 0u);
    EXPECT_EQ(TextAt(menu, 1), L"");
    EXPECT_EQ(TextAt(menu, 2), L"<Exit>");
    EXPECT_NE(GetMenuState(menu, 2, MF_BYPOSITION) & MF_CHECKED, 0u) << "the check mark stays";
    EXPECT_EQ(TextAt(menu, 3), L"<More>");
    EXPECT_EQ(GetSubMenu(menu, 3), sub);
    EXPECT_EQ(TextAt(sub, 0), L"<Inner>");
    DestroyMenu(menu);
    EXPECT_FALSE(IsMenu(sub)) << "a menu takes its submenus with it";
}

TEST(TrayMenu, TheRadioMarkMovesWithinTheRange)
{
    const HMENU menu = CreatePopupMenu();
    // Ids 131 and 138 lie just outside the range 132 to 137 used below, so an item that exists can
    // be asked for and still be refused.
    for (UINT id = 131; id <= 138; ++id)
        AppendMenuW(menu, MF_STRING, id, L"mode");
    const auto checked = [&](UINT id) { return (GetMenuState(menu, id, MF_BYCOMMAND) & MF_CHECKED) != 0; };
    ASSERT_TRUE(CheckMenuRadioItem(menu, 132, 137, 133, MF_BYCOMMAND));
    EXPECT_TRUE(checked(133));
    ASSERT_TRUE(CheckMenuRadioItem(menu, 132, 137, 136, MF_BYCOMMAND));
    EXPECT_FALSE(checked(133));
    EXPECT_TRUE(checked(136));
    EXPECT_NE(GetMenuState(menu, 136, MF_BYCOMMAND) & MFT_RADIOCHECK, 0u);
    EXPECT_FALSE(CheckMenuRadioItem(menu, 132, 137, 138, MF_BYCOMMAND)) << "outside the range";
    EXPECT_TRUE(checked(136));

    // The tray's own menu has none of the capture modes: nothing to mark, nothing changed.
    const HMENU tray = CreatePopupMenu();
    AppendMenuW(tray, MF_STRING, 141, L"Open");
    EXPECT_FALSE(CheckMenuRadioItem(tray, 132, 137, 133, MF_BYCOMMAND));
    EXPECT_EQ(GetMenuState(tray, 141, MF_BYCOMMAND) & MF_CHECKED, 0u);
    DestroyMenu(menu);
    DestroyMenu(tray);
}

TEST(HotKeyTable, VirtualKeysAndKeysymsMapBothWays)
{
    struct Case
    {
        UINT vk;
        unsigned long keysym;
    };
    // Keysym values from the X protocol's keysym table.
    const Case cases[] = {
        {'A', 0x61},          {'Z', 0x7a},        {'0', 0x30},           {'9', 0x39},
        {VK_F1, 0xffbe},      {VK_F24, 0xffd5},   {VK_SNAPSHOT, 0xff61}, {VK_PAUSE, 0xff13},
        {VK_NUMPAD0, 0xffb0}, {VK_PRIOR, 0xff55}, {VK_DELETE, 0xffff},   {VK_OEM_PLUS, 0x3d},
        {VK_OEM_102, 0x3c},   {VK_SPACE, 0x20},   {VK_ESCAPE, 0xff1b},
    };
    // Both directions are checked from one table. Letters use the lower-case keysym: 'A' is 0x41
    // as a virtual key, gives 0x61, and 0x61 leads back to 'A'.
    for (const Case& c : cases)
    {
        EXPECT_EQ(snap::KeysymFromVirtualKey(c.vk), c.keysym) << c.vk;
        EXPECT_EQ(snap::VirtualKeyFromKeysym(c.keysym), c.vk) << c.vk;
    }
    // Two keysyms lead to the same key, so this one cannot stand in the table: 'A' gives 0x61, not
    // 0x41.
    EXPECT_EQ(snap::VirtualKeyFromKeysym(0x41), static_cast<UINT>('A')) << "upper-case keysym";
    // Zero means no mapping, in either direction.
    EXPECT_EQ(snap::KeysymFromVirtualKey(0xFF), 0u);
    EXPECT_EQ(snap::VirtualKeyFromKeysym(0x12345678), 0u);
}

TEST(HotKeyTable, RegistrationWithoutAnXServerFails)
{
    SetLastError(0);
    EXPECT_FALSE(RegisterHotKey(nullptr, 1, MOD_CONTROL, 'A'));
    EXPECT_EQ(GetLastError(), ERROR_NOT_READY);
    // The unmapped key is reported as a bad parameter even without an X server, so the key is
    // judged before the server is needed.
    EXPECT_FALSE(RegisterHotKey(nullptr, 2, 0, 0xFF));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // The failed registration of id 1 left nothing behind to unregister.
    EXPECT_FALSE(UnregisterHotKey(nullptr, 1));
    EXPECT_EQ(GetLastError(), ERROR_HOTKEY_NOT_REGISTERED);
}
