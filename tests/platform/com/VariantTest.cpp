/*
 * Checks how variants convert between text, numbers, booleans and dates, and how the string and
 * variant wrappers build, copy, compare and throw. Most conversions go through Change, which
 * empties the target and returns the HRESULT, or through AsText, which builds on Change and
 * returns the resulting text. Tables of cases pair each input with its expected code and value.
 * One test switches the locale of the whole process to show that results do not depend on it.
 */
#include "platform/com/Variant.h"
#include "platform/com/ComUtil.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>

namespace
{
_variant_t Text(const wchar_t* s)
{
    return _variant_t(s);
}

// Converts and returns the HRESULT; the result lands in out.
HRESULT Change(const VARIANT& in, VARTYPE vt, _variant_t& out, USHORT flags = 0)
{
    // Starting from an empty target frees any earlier string, so one variable can serve several
    // calls, and lets a test see that a failed conversion wrote nothing. For this reason in and
    // out must not be the same variant.
    out.Clear();
    return VariantChangeType(&out, &in, flags, vt);
}

std::wstring AsText(const VARIANT& in, USHORT flags = 0)
{
    _variant_t out;
    EXPECT_EQ(Change(in, VT_BSTR, out, flags), S_OK);
    // Taking the length from the BSTR keeps zeros inside the text, which a plain pointer
    // constructor would stop at.
    return std::wstring(out.bstrVal, SysStringLen(out.bstrVal));
}

TEST(BstrTest, KeepsLengthAndEmbeddedZeros)
{
    // The length counts the zero in the middle, while the terminator at index 3 lies beyond it.
    BSTR s = SysAllocStringLen(L"a\0b", 3);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(SysStringLen(s), 3u);
    EXPECT_EQ(s[1], L'\0');
    EXPECT_EQ(s[3], L'\0');
    // Takes the address of s because the old string is released and the pointer replaced; the new
    // text is measured up to its terminator.
    EXPECT_TRUE(SysReAllocString(&s, L"longer text"));
    EXPECT_EQ(SysStringLen(s), 11u);
    SysFreeString(s);
    SysFreeString(nullptr);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
}

TEST(VariantChangeTypeTest, TextToInteger)
{
    // The value counts only where hr is S_OK. Limits are tested on both sides: 2147483647 fits
    // VT_I4 and 2147483648 overflows. Text that is not wholly a number is a type mismatch rather
    // than an overflow.
    struct Case
    {
        const wchar_t* text;
        VARTYPE vt;
        HRESULT hr;
        long long value;
    } cases[] = {
        {L"42", VT_I4, S_OK, 42},
        {L" -7 ", VT_I4, S_OK, -7},
        {L"+5", VT_I4, S_OK, 5},
        {L"3.5", VT_I4, S_OK, 4}, // half to even
        {L"2.5", VT_I4, S_OK, 2}, // half to even
        {L"-2.5", VT_I4, S_OK, -2},
        {L"1e3", VT_I4, S_OK, 1000},
        {L"2147483647", VT_I4, S_OK, 2147483647},
        {L"2147483648", VT_I4, DISP_E_OVERFLOW, 0},
        {L"-2147483649", VT_INT, DISP_E_OVERFLOW, 0},
        {L"4294967295", VT_UI4, S_OK, 4294967295LL},
        {L"-1", VT_UI4, DISP_E_OVERFLOW, 0},
        {L"9223372036854775807", VT_I8, S_OK, 9223372036854775807LL},
        {L"99999999999999999999999", VT_I8, DISP_E_OVERFLOW, 0},
        {L"256", VT_UI1, DISP_E_OVERFLOW, 0},
        {L"", VT_I4, DISP_E_TYPEMISMATCH, 0},
        {L"   ", VT_I4, DISP_E_TYPEMISMATCH, 0},
        {L"abc", VT_I4, DISP_E_TYPEMISMATCH, 0},
        {L"12abc", VT_I4, DISP_E_TYPEMISMATCH, 0},
        {L"1,5", VT_I4, DISP_E_TYPEMISMATCH, 0},
        {L"0x10", VT_I4, DISP_E_TYPEMISMATCH, 0},
        {L"1e", VT_I4, DISP_E_TYPEMISMATCH, 0},
        {L".", VT_I4, DISP_E_TYPEMISMATCH, 0},
    };
    for (const Case& c : cases)
    {
        _variant_t out;
        EXPECT_EQ(Change(Text(c.text), c.vt, out), c.hr) << std::string(c.text, c.text + wcslen(c.text));
        if (c.hr == S_OK)
        {
            EXPECT_EQ(out.vt, c.vt);
            // Each type is read through its own union member. Read as signed, 4294967295 would
            // come back as -1.
            const long long got = c.vt == VT_I8    ? out.llVal
                                  : c.vt == VT_UI4 ? static_cast<long long>(out.ulVal)
                                                   : static_cast<long long>(out.lVal);
            EXPECT_EQ(got, c.value);
        }
        else
            EXPECT_EQ(out.vt, VT_EMPTY) << "a failed conversion leaves the target alone";
    }
}

TEST(VariantChangeTypeTest, ValuesToText)
{
    EXPECT_EQ(AsText(_variant_t(42)), L"42");
    EXPECT_EQ(AsText(_variant_t(-42, VT_I4)), L"-42");
    EXPECT_EQ(AsText(_variant_t(4294967295u, VT_UI4)), L"4294967295");
    EXPECT_EQ(AsText(_variant_t(static_cast<long long>(INT64_MIN))), L"-9223372036854775808");
    EXPECT_EQ(AsText(_variant_t(0.1)), L"0.1");
    EXPECT_EQ(AsText(_variant_t(2.5)), L"2.5");
    // Doubles are written with at most 15 significant digits, which also lets 0.1 come out as 0.1
    // and not as its longer binary expansion.
    EXPECT_EQ(AsText(_variant_t(1.0 / 3)), L"0.333333333333333");
    EXPECT_EQ(AsText(_variant_t(1e20)), L"1E+20");
    EXPECT_EQ(AsText(_variant_t(-1.5e-7)), L"-1.5E-07");
    // The sign of a negative zero is dropped.
    EXPECT_EQ(AsText(_variant_t(-0.0)), L"0");
    // A float needs its own, shorter precision: widened to double and written with 15 digits it
    // would read 0.100000001490116.
    EXPECT_EQ(AsText(_variant_t(0.1f)), L"0.1");
    // True is stored as -1, and that number is what the text shows unless VARIANT_ALPHABOOL asks
    // for words.
    EXPECT_EQ(AsText(_variant_t(true)), L"-1");
    EXPECT_EQ(AsText(_variant_t(false)), L"0");
    EXPECT_EQ(AsText(_variant_t(true), VARIANT_ALPHABOOL), L"True");
    EXPECT_EQ(AsText(_variant_t(false), VARIANT_ALPHABOOL), L"False");
    EXPECT_EQ(AsText(_variant_t()), L"");
    // Null is not the same as empty: an empty variant becomes empty text, while a null one is
    // refused.
    VARIANT null;
    VariantInit(&null);
    null.vt = VT_NULL;
    _variant_t out;
    EXPECT_EQ(Change(null, VT_BSTR, out), DISP_E_TYPEMISMATCH);
}

TEST(VariantChangeTypeTest, TextToBoolean)
{
    // Words match in any case and with spaces around them, but only as a whole, so "truely" fails.
    // Other text must be a number, and any value except zero counts as true.
    struct Case
    {
        const wchar_t* text;
        HRESULT hr;
        bool value;
    } cases[] = {
        {L"true", S_OK, true},
        {L"FALSE", S_OK, false},
        {L" True ", S_OK, true},
        {L"1", S_OK, true},
        {L"-1", S_OK, true},
        {L"0", S_OK, false},
        {L"0.0", S_OK, false},
        {L"2.5", S_OK, true},
        {L"yes", DISP_E_TYPEMISMATCH, false},
        {L"", DISP_E_TYPEMISMATCH, false},
        {L"truely", DISP_E_TYPEMISMATCH, false},
    };
    for (const Case& c : cases)
    {
        _variant_t out;
        EXPECT_EQ(Change(Text(c.text), VT_BOOL, out), c.hr) << std::string(c.text, c.text + wcslen(c.text));
        if (c.hr == S_OK)
        {
            // The result must be exactly VARIANT_TRUE, so "2.5" has to end up as -1 and not as a
            // truncated 2.
            EXPECT_EQ(out.boolVal, c.value ? VARIANT_TRUE : VARIANT_FALSE);
        }
    }
    _variant_t out;
    // An empty variant is false, although empty text is refused in the table above.
    EXPECT_EQ(Change(_variant_t(), VT_BOOL, out), S_OK);
    EXPECT_EQ(out.boolVal, VARIANT_FALSE);
}

TEST(VariantChangeTypeTest, DatesBothWays)
{
    // A date counts days from 1899-12-30 with the time as a fraction, and back is the text
    // expected on the return trip. Midnight is written without a time, and a time on day zero
    // without a date. Before day zero the fraction still counts forward: -1.25 is one day back,
    // then a quarter day on, giving 1899-12-29 06:00.
    struct Case
    {
        const wchar_t* text;
        double date;
        const wchar_t* back;
    } cases[] = {
        {L"1899-12-30", 0.0, L"1899-12-30"},
        {L"1900-01-01", 2.0, L"1900-01-01"},
        {L"2024-02-29 13:05:09", 45351.0 + (13 * 3600 + 5 * 60 + 9) / 86400.0, L"2024-02-29 13:05:09"},
        {L"2024-02-29T12:00", 45351.5, L"2024-02-29 12:00:00"},
        {L"06:30", 6.5 / 24, L"06:30:00"},
        {L"1899-12-29 06:00:00", -1.25, L"1899-12-29 06:00:00"},
        {L"9999-12-31", 2958465.0, L"9999-12-31"},
    };
    for (const Case& c : cases)
    {
        _variant_t out;
        ASSERT_EQ(Change(Text(c.text), VT_DATE, out), S_OK) << std::string(c.text, c.text + wcslen(c.text));
        // A tolerance of 1e-9 days is less than a tenth of a millisecond.
        EXPECT_NEAR(out.date, c.date, 1e-9);
        EXPECT_EQ(AsText(out), c.back);
    }
    // Covers a leap day in a common year, month 13, a year below 100, hour 24, minute 60, trailing
    // text, a word and empty text.
    for (const wchar_t* bad : {L"2023-02-29", L"2024-13-01", L"0099-01-01", L"2024-01-01 24:00", L"noon",
                               L"2024-01-01x", L"12:60", L""})
    {
        _variant_t out;
        EXPECT_EQ(Change(Text(bad), VT_DATE, out), DISP_E_TYPEMISMATCH)
            << std::string(bad, bad + wcslen(bad));
    }
    _variant_t out;
    // Ten million days lies past 2958465, the number of 9999-12-31, so this is an overflow and not
    // a type mismatch.
    EXPECT_EQ(Change(_variant_t(1e7), VT_DATE, out), DISP_E_OVERFLOW);

    SYSTEMTIME st{};
    ASSERT_TRUE(VariantTimeToSystemTime(45351.5, &st));
    EXPECT_EQ(st.wYear, 2024);
    EXPECT_EQ(st.wMonth, 2);
    EXPECT_EQ(st.wDay, 29);
    EXPECT_EQ(st.wDayOfWeek, 4); // a Thursday
    EXPECT_EQ(st.wHour, 12);
    DATE d = 0;
    ASSERT_TRUE(SystemTimeToVariantTime(&st, &d));
    // Half a day is exact in binary, so the round trip has to return the same number.
    EXPECT_DOUBLE_EQ(d, 45351.5);
}

TEST(VariantChangeTypeTest, TextToDoubleAndBetweenNumbers)
{
    _variant_t out;
    ASSERT_EQ(Change(Text(L" 1.5e3 "), VT_R8, out), S_OK);
    EXPECT_DOUBLE_EQ(out.dblVal, 1500);
    EXPECT_EQ(Change(Text(L"1,5"), VT_R8, out), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(Change(Text(L"1e999"), VT_R8, out), DISP_E_OVERFLOW);
    ASSERT_EQ(Change(_variant_t(true), VT_I4, out), S_OK);
    // The stored -1 of a true value carries over as it is, while in the other direction 7 is
    // reduced to VARIANT_TRUE.
    EXPECT_EQ(out.lVal, -1);
    ASSERT_EQ(Change(_variant_t(7, VT_I4), VT_BOOL, out), S_OK);
    EXPECT_EQ(out.boolVal, VARIANT_TRUE);
    EXPECT_EQ(Change(_variant_t(1e10), VT_I4, out), DISP_E_OVERFLOW);
    // 1e300 is far above the largest float, about 3.4e38, and must be reported instead of turning
    // into infinity.
    EXPECT_EQ(Change(_variant_t(1e300), VT_R4, out), DISP_E_OVERFLOW);
    ASSERT_EQ(Change(_variant_t(), VT_I4, out), S_OK);
    EXPECT_EQ(out.lVal, 0);
}

TEST(VariantChangeTypeTest, ChangesInPlaceAndCopiesDeeply)
{
    _variant_t v(L"123");
    // Source and target are the same variant, so the text must be read before the result replaces
    // it.
    ASSERT_EQ(VariantChangeType(&v, &v, 0, VT_I4), S_OK);
    EXPECT_EQ(v.vt, VT_I4);
    EXPECT_EQ(v.lVal, 123);

    _variant_t a(L"text");
    // A plain VARIANT has no destructor, so its string must be released with VariantClear, unlike
    // that of a _variant_t.
    VARIANT b;
    VariantInit(&b);
    ASSERT_EQ(VariantCopy(&b, &a), S_OK);
    // Different pointers show that the text was duplicated, which is why b can still be read after
    // a is cleared.
    EXPECT_NE(b.bstrVal, a.bstrVal);
    a.Clear();
    EXPECT_EQ(std::wstring(b.bstrVal), L"text");
    VariantClear(&b);
    EXPECT_EQ(b.vt, VT_EMPTY);

    VARIANT odd;
    VariantInit(&odd);
    odd.vt = 9; // an object: not supported here
    _variant_t out;
    EXPECT_EQ(VariantChangeType(&out, &odd, 0, VT_BSTR), DISP_E_BADVARTYPE);
    EXPECT_EQ(VariantCopy(&out, &odd), DISP_E_BADVARTYPE);
}

TEST(VariantChangeTypeTest, SameResultInAnyLocale)
{
    // A locale with a decimal comma must not change what goes into files.
    const char* tmp = std::getenv("TMPDIR");
    const std::string dir = std::string(tmp ? tmp : "/tmp") + "/locales";
    // Builds the German locale in a scratch folder, so the test does not depend on it being
    // installed. Where localedef is missing or fails, the test is skipped.
    const std::string make =
        "mkdir -p " + dir + " && localedef -i de_DE -f UTF-8 " + dir + "/de_DE.UTF-8 >/dev/null 2>&1";
    if (std::system(make.c_str()) != 0)
        GTEST_SKIP() << "no locale with a decimal comma can be made here";
    // The C library looks in LOCPATH when a locale is loaded, so it must be set before setlocale.
    setenv("LOCPATH", dir.c_str(), 1);
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "the locale could not be switched on";
    char buf[16];
    // Proves that the decimal comma is active; otherwise the checks below would pass without
    // testing anything.
    std::snprintf(buf, sizeof buf, "%.1f", 0.5);
    EXPECT_STREQ(buf, "0,5") << "the locale is really in effect";

    EXPECT_EQ(AsText(_variant_t(0.5)), L"0.5");
    _variant_t out;
    EXPECT_EQ(Change(Text(L"0.5"), VT_R8, out), S_OK);
    EXPECT_DOUBLE_EQ(out.dblVal, 0.5);
    EXPECT_EQ(Change(Text(L"0,5"), VT_R8, out), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(Change(Text(L"2024-02-29"), VT_DATE, out), S_OK);
    // The locale belongs to the whole process, so it is switched back for the tests that follow.
    // The checks above do not leave the function when they fail, so this line is still reached.
    std::setlocale(LC_ALL, "C.UTF-8");
}

TEST(ComUtilTest, ConversionsThrowComErrors)
{
    const _variant_t number(L"17");
    EXPECT_EQ(static_cast<int>(number), 17);
    EXPECT_DOUBLE_EQ(static_cast<double>(number), 17.0);
    EXPECT_TRUE(static_cast<bool>(number));
    const _variant_t word(L"seventeen");
    try
    {
        (void)static_cast<int>(word);
        FAIL() << "no exception";
    }
    catch (const _com_error& e)
    {
        // The exception carries the same code that the plain conversion returns for such text.
        EXPECT_EQ(e.Error(), DISP_E_TYPEMISMATCH);
        EXPECT_STREQ(e.ErrorMessage(), L"Type mismatch.");
    }
    _variant_t v(L"5");
    v.ChangeType(VT_UI1);
    EXPECT_EQ(v.vt, VT_UI1);
    EXPECT_EQ(v.bVal, 5);
    // With a second argument the value comes from that variant instead of v itself; "seventeen" is
    // no number, so v keeps its 5.
    EXPECT_THROW(v.ChangeType(VT_I4, &word), _com_error);
    EXPECT_EQ(v.vt, VT_UI1) << "a failed ChangeType keeps the value";
}

TEST(ComUtilTest, TypesOfConstructedValues)
{
    // A plain int becomes VT_INT, so a caller that needs VT_I4 has to name it, as the next check
    // does.
    EXPECT_EQ(_variant_t(1).vt, VT_INT);
    EXPECT_EQ(_variant_t(133, VT_I4).vt, VT_I4);
    EXPECT_EQ(_variant_t(1u).vt, VT_UINT);
    // Expects long to be 64 bits wide.
    EXPECT_EQ(_variant_t(1L).vt, VT_I8);
    EXPECT_EQ(_variant_t(1.0).vt, VT_R8);
    EXPECT_EQ(_variant_t(1.0, VT_DATE).vt, VT_DATE);
    EXPECT_EQ(_variant_t(true).vt, VT_BOOL);
    EXPECT_EQ(_variant_t("ü").vt, VT_BSTR);
    // Equality with the wide literal shows that the narrow bytes were decoded into one character
    // and not widened one by one.
    EXPECT_EQ(_bstr_t(_variant_t("ü")), _bstr_t(L"ü"));
    // A number cannot be labelled as a string, so the constructor throws.
    EXPECT_THROW(_variant_t(1, VT_BSTR), _com_error);
}

TEST(ComUtilTest, BstrWrapperCopiesAndCompares)
{
    _bstr_t empty;
    EXPECT_STREQ(static_cast<const wchar_t*>(empty), L"") << "a null text reads as empty";
    EXPECT_EQ(empty.length(), 0u);
    EXPECT_TRUE(!empty);
    _bstr_t a(L"abc");
    _bstr_t b = a;
    // Each wrapper owns its own string, so appending to b leaves a unchanged.
    EXPECT_NE(a.GetBSTR(), b.GetBSTR());
    b += L"def";
    EXPECT_EQ(b, L"abcdef");
    EXPECT_EQ(a, L"abc");
    EXPECT_TRUE(a < b);
    // The view passes its length along, so the zero in the middle is kept; a plain pointer would
    // give length 1.
    EXPECT_EQ(_bstr_t(std::wstring_view(L"x\0y", 3)).length(), 3u);
    EXPECT_EQ(_bstr_t(_variant_t(12, VT_I4)), L"12");
}
} // namespace
