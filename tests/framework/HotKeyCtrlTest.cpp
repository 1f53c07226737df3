// The hot-key fields' registering rules with a registrar of the test's own, and the stored
// texts of "ui:hotkey" as the field's combination.
#include "framework/BaseHotKeyCtrl.h"
#include "framework/HotKeyText.h"
#include "framework/InternationalControls.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

namespace
{
// Modifiers compare first, then the key, which gives std::set the strict order it needs to find an
// exact match.
struct Combination
{
    // MOD_ bits, as the registrar takes them, not the HOTKEYF_ flags that TryRegister is given.
    UINT modifiers;
    UINT key;
    bool operator<(const Combination& o) const
    {
        return std::pair(modifiers, key) < std::pair(o.modifiers, o.key);
    }
};

// Combinations that "another program" holds are refused; the field's registration is kept.
class FakeRegistrarField : public CBaseHotKeyCtrl
{
public:
    // Filled by a test before it calls TryRegister. Only the exact pair is refused: with
    // Ctrl+Shift+A in here, Ctrl+A is still free.
    std::set<Combination> heldElsewhere;
    // Successful registrations in order; a release removes nothing, so a combination taken again
    // appears twice.
    std::vector<Combination> registered;
    bool holding = false;
    // Keeps its value after a release, so it tells what is held only while holding is true.
    Combination current{};
    int beeps = 0;

protected:
    BOOL RegisterCombination(UINT modifiers, UINT key) override
    {
        // A refusal changes no member, so holding stays as the preceding UnregisterCombination
        // left it.
        if (key == 0 || heldElsewhere.count(Combination{modifiers, key}))
            return FALSE;
        registered.push_back(Combination{modifiers, key});
        holding = true;
        current = Combination{modifiers, key};
        return TRUE;
    }
    BOOL UnregisterCombination() override
    {
        // The answer is the state before the call: a second release in a row returns FALSE.
        const bool was = holding;
        holding = false;
        return was;
    }
    BOOL OnInvalidKey() override
    {
        // Counted in place of a sound, so that a test can tell one refusal from none or two.
        ++beeps;
        return TRUE;
    }
};
} // namespace

TEST(HotKeyFlags, ModifiersConvertBothWays)
{
    // Shift and Alt swap values between the two sets: MOD_SHIFT is 4 and HOTKEYF_SHIFT 1, MOD_ALT
    // is 1 and HOTKEYF_ALT 4. Control is 2 in both. Shift with Alt is 5 either way, so only the
    // rows with one of them alone show that the bits are really converted.
    const struct
    {
        UINT mod;
        WORD flags;
    } cases[] = {
        {0, 0},
        {MOD_SHIFT, HOTKEYF_SHIFT},
        {MOD_CONTROL, HOTKEYF_CONTROL},
        {MOD_ALT, HOTKEYF_ALT},
        {MOD_SHIFT | MOD_ALT, HOTKEYF_SHIFT | HOTKEYF_ALT},
        {MOD_CONTROL | MOD_SHIFT | MOD_ALT, HOTKEYF_CONTROL | HOTKEYF_SHIFT | HOTKEYF_ALT},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(CBaseHotKeyCtrl::ModToHotKeyFlags(c.mod), c.flags) << c.mod;
        EXPECT_EQ(CBaseHotKeyCtrl::HotKeyFlagsToMod(c.flags), c.mod) << c.flags;
    }
    // The Windows key and the extended-key flag have no counterpart.
    EXPECT_EQ(CBaseHotKeyCtrl::ModToHotKeyFlags(MOD_WIN), 0);
    EXPECT_EQ(CBaseHotKeyCtrl::HotKeyFlagsToMod(HOTKEYF_EXT), 0u);
}

TEST(HotKeyRegistering, F12AloneIsIgnoredShiftF12IsTaken)
{
    FakeRegistrarField field;
    field.TryRegister(VK_F1 + 11, 0);
    EXPECT_TRUE(field.registered.empty());
    EXPECT_EQ(field.GetRegisteredKey(), 0);
    field.TryRegister(VK_F1 + 11, HOTKEYF_SHIFT);
    // An assertion that ends the test, as the next line reads element 0.
    ASSERT_EQ(field.registered.size(), 1u);
    EXPECT_EQ(field.registered[0].modifiers, static_cast<UINT>(MOD_SHIFT));
    EXPECT_EQ(field.GetRegisteredKey(), VK_F1 + 11);
    EXPECT_EQ(field.GetRegisteredFlags(), HOTKEYF_SHIFT);
    // Key 0 is no combination: nothing is given up for it.
    field.TryRegister(0, HOTKEYF_CONTROL);
    EXPECT_TRUE(field.holding);
    EXPECT_EQ(field.GetRegisteredKey(), VK_F1 + 11);
}

TEST(HotKeyRegistering, ARefusalBeepsAndRestoresThePreviousCombination)
{
    FakeRegistrarField field;
    // Ctrl+Shift is 6 here but 3 in the HOTKEYF_ flags passed below, so the refusal comes about
    // only if the field converts them before registering.
    field.heldElsewhere.insert(Combination{MOD_CONTROL | MOD_SHIFT, 'A'});
    // Taken first, so that the refusal of A has a combination to go back to.
    field.TryRegister('B', HOTKEYF_CONTROL);
    field.TryRegister('A', HOTKEYF_CONTROL | HOTKEYF_SHIFT);
    EXPECT_EQ(field.beeps, 1);
    EXPECT_TRUE(field.holding) << "the previous combination is registered again";
    EXPECT_EQ(field.current.key, static_cast<UINT>('B'));
    EXPECT_EQ(field.current.modifiers, static_cast<UINT>(MOD_CONTROL));
    EXPECT_EQ(field.GetRegisteredKey(), 'B');
    EXPECT_EQ(field.GetRegisteredFlags(), HOTKEYF_CONTROL);
}

TEST(HotKeyRegistering, ARefusalWithoutAPreviousCombinationKeepsWhatWasTyped)
{
    FakeRegistrarField field;
    field.heldElsewhere.insert(Combination{MOD_ALT, 'Q'});
    field.TryRegister('Q', HOTKEYF_ALT);
    EXPECT_EQ(field.beeps, 1);
    EXPECT_FALSE(field.holding);
    // With nothing registered earlier there is nothing to restore, and the refused Q does not
    // count as registered.
    EXPECT_EQ(field.GetRegisteredKey(), 0);
}

TEST(HotKeyRegistering, FieldsHaveIdsOfTheirOwn)
{
    // Both are alive at once, so the ids must differ between fields that exist together.
    FakeRegistrarField first, second;
    EXPECT_NE(first.GetId(), 0);
    EXPECT_NE(first.GetId(), second.GetId());
}

TEST(HotKeyValue, StoredTextsBecomeTheFieldsCombination)
{
    // The stored number is the decimal virtual key: 65 is A, 123 is VK_F1 + 11. Without a usable
    // number the modifiers are dropped too, so "Ctrl + " gives no flags.
    const struct
    {
        const wchar_t* value;
        WORD key;
        WORD flags;
        const wchar_t* shown;
    } cases[] = {
        {L"Ctrl + Alt + 65", 'A', HOTKEYF_CONTROL | HOTKEYF_ALT, L"Ctrl + Alt + A"},
        {L"Shift + 123", VK_F1 + 11, HOTKEYF_SHIFT, L"Shift + F12"},
        {L"44", VK_SNAPSHOT, 0, L"PrnScr"},
        {L"Ctrl + Shift + Alt + 80", 'P', HOTKEYF_CONTROL | HOTKEYF_SHIFT | HOTKEYF_ALT,
         L"Ctrl + Shift + Alt + P"},
        {L"0", 0, 0, L"None"},
        {L"Ctrl + ", 0, 0, L"None"},
        {L"", 0, 0, L"None"},
    };
    for (const auto& c : cases)
    {
        // Starting from 1 shows that ReadValue writes zeros for an unusable text instead of
        // leaving its outputs alone.
        WORD key = 1, flags = 1;
        CInternationalHotKey::ReadValue(c.value, key, flags);
        EXPECT_EQ(key, c.key) << c.value;
        EXPECT_EQ(flags, c.flags) << c.value;
        // ReadValue gives HOTKEYF_ flags while the display text takes MOD_ bits, hence the
        // conversion.
        EXPECT_EQ(GetHotKeyDisplayText(CBaseHotKeyCtrl::HotKeyFlagsToMod(flags), key, {}), c.shown)
            << c.value;
        const CInternationalHotKey control(0, 0, L"key", c.value, 0);
        EXPECT_EQ(control.GetVirtualKey(), c.key) << c.value;
        // GetModifiers answers in HOTKEYF_ flags as well, the same as ReadValue.
        EXPECT_EQ(control.GetModifiers(), c.flags) << c.value;
    }
}

TEST(HotKeyValue, TheElementIsAHotKeyFieldWithABorder)
{
    const CInternationalHotKey control(0, 0, L"key", L"Ctrl + 65", 80);
    EXPECT_EQ(control.GetClassName(), L"msctls_hotkey32");
    EXPECT_EQ(control.GetClassAtom(), 0);
    // 0x50000000 is WS_CHILD | WS_VISIBLE.
    EXPECT_EQ(control.GetStyle(), 0x50000000u | WS_BORDER);
}
