/*
 * Checks the two texts of a hot key: the stored one, written and read back with the virtual key as
 * a decimal number, and the displayed one, which names the key. Modifiers are MOD_ bits
 * throughout. Only the displayed text depends on a translator, so a stored text stays readable
 * when the language changes.
 */
#include "framework/HotKeyText.h"
#include "framework/LanguageManager.h"

#include <gtest/gtest.h>

#include <string_view>
#include <utility>

TEST(HotKeyText, StoredForm)
{
    // The names come out as Ctrl, Shift, Alt, whatever the order of the bits in the call.
    EXPECT_EQ(FormatHotKeyText(MOD_CONTROL | MOD_ALT, 65), L"Ctrl + Alt + 65");
    EXPECT_EQ(FormatHotKeyText(MOD_SHIFT | MOD_ALT, 65), L"Shift + Alt + 65");
    EXPECT_EQ(FormatHotKeyText(MOD_ALT | MOD_SHIFT | MOD_CONTROL, 44), L"Ctrl + Shift + Alt + 44");
    EXPECT_EQ(FormatHotKeyText(0, 0), L"0");
}

TEST(HotKeyText, ReadingTheStoredForm)
{
    // Modifier names count in any order and with or without spaces, but only in their exact case:
    // "ctrl + 65" is valid and yields key 65 with no modifier. Text after the number is ignored.
    struct Case
    {
        const wchar_t* text;
        bool valid;
        UINT modifiers;
        // 4294967361 is 2^32 + 65 and would wrap to 65, the letter A, in a 32-bit UINT; it has to
        // be refused instead.
        UINT key;
    } cases[] = {
        {L"Ctrl + Shift + 65", true, 6, 65},
        {L"65", true, 0, 65},
        {L"Ctrl + ", false, 0, 0},
        {L"Ctrl+65", true, MOD_CONTROL, 65},
        {L"Alt + Ctrl + 65", true, MOD_CONTROL | MOD_ALT, 65},
        {L"Ctrl + Alt + 65", true, MOD_CONTROL | MOD_ALT, 65},
        {L"ctrl + 65", true, 0, 65},
        {L"Ctrl + 0", true, MOD_CONTROL, 0},
        {L"Shift + Alt + 44 trailing", true, MOD_SHIFT | MOD_ALT, 44},
        {L"", false, 0, 0},
        {L"Ctrl + x", false, 0, 0},
        // Virtual keys are 1 to 254 (0: no key); anything larger is no key at all.
        {L"Ctrl + 254", true, MOD_CONTROL, 254},
        {L"Ctrl + 255", false, 0, 0},
        {L"4294967361", false, 0, 0},
        {L"Ctrl + 99999999999999999999999999999965", false, 0, 0},
        {L"Alt + 000044", true, MOD_ALT, 44},
    };
    for (const Case& c : cases)
    {
        // No row expects 99, so it shows whether the parser wrote to its outputs.
        UINT modifiers = 99, key = 99;
        EXPECT_EQ(ParseHotKeyText(c.text, modifiers, key), c.valid) << c.text;
        if (c.valid)
        {
            EXPECT_EQ(modifiers, c.modifiers) << c.text;
            EXPECT_EQ(key, c.key) << c.text;
        }
        else
        {
            // A failure writes nothing, not even a modifier already recognised, as in "Ctrl +
            // 255".
            EXPECT_EQ(modifiers, 99u) << c.text;
            EXPECT_EQ(key, 99u) << c.text;
        }
    }
    UINT m, k;
    // m and k are uninitialised, so only the result may be looked at here.
    EXPECT_FALSE(ParseHotKeyText(nullptr, m, k));
}

namespace
{
// "PrnScr", "None" and "Pause" in another language.
class KeyWords : public CLanguageManager
{
public:
    CString Translate(LPCWSTR item, bool) override
    {
        // The first entry spells out std::pair because nested braces alone would give the list no
        // element type.
        for (const auto& [name, text] :
             {std::pair{L"PrnScr", L"Druck"}, {L"None", L"Keine"}, {L"Pause", L"Pause-Taste"}})
            if (std::wstring_view(item) == name)
                return text;
        // Unknown items come back unchanged, so a text outside the three reads as it does without
        // a translator.
        return item;
    }
};
} // namespace

TEST(HotKeyText, DisplayForm)
{
    // Without translations the three texts read as their item names.
    const snap::Translator none;
    EXPECT_EQ(GetHotKeyDisplayText(0, 0, none), L"None");
    EXPECT_EQ(GetHotKeyDisplayText(0, VK_SNAPSHOT, none), L"PrnScr");
    EXPECT_EQ(GetHotKeyDisplayText(MOD_ALT, VK_PAUSE, none), L"Alt + Pause");
    EXPECT_EQ(GetHotKeyDisplayText(MOD_ALT | MOD_CONTROL | MOD_SHIFT, 'A', none), L"Ctrl + Shift + Alt + A");
    EXPECT_EQ(GetHotKeyDisplayText(MOD_CONTROL, VK_PRIOR, none), L"Ctrl + Page Up");
    EXPECT_EQ(GetHotKeyDisplayText(0, VK_DELETE, none), L"Delete");
    // "None" needs both values to be 0; a modifier without a key keeps its trailing separator.
    EXPECT_EQ(GetHotKeyDisplayText(MOD_SHIFT, 0, none), L"Shift + ");

    // With a translator the three texts are its own.
    KeyWords words;
    // words is declared first and so outlives the translator that points to it.
    const snap::Translator translate(&words);
    EXPECT_EQ(GetHotKeyDisplayText(0, 0, translate), L"Keine");
    EXPECT_EQ(GetHotKeyDisplayText(MOD_CONTROL, VK_SNAPSHOT, translate), L"Ctrl + Druck");
    EXPECT_EQ(GetHotKeyDisplayText(MOD_ALT, VK_PAUSE, translate), L"Alt + Pause-Taste");
    EXPECT_EQ(GetHotKeyDisplayText(MOD_SHIFT, 'A', translate), L"Shift + A");
}
