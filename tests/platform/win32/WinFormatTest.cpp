/*
 * Tests FormatWin and the bounded print functions against Windows' format rules on a platform with
 * a 64-bit long. Plain %s and %c take wide arguments, floats keep a decimal point in any locale,
 * and output that does not fit is cut and reported.
 */
#include "platform/win32/headless/WinFormat.h"

#include <clocale>
#include <gtest/gtest.h>

using snap::FormatWin;

TEST(WinFormat, StringAndCharacterConversionsFollowWindows)
{
    // %s and %ls read wide text, %S and %hs narrow text. Narrow bytes are decoded as UTF-8: C3 A9
    // becomes one character.
    EXPECT_EQ(FormatWin(L"%s|%ls|%S|%hs", L"wide", L"wide2", "narrow", "n\xC3\xA9"),
              L"wide|wide2|narrow|n\u00E9");
    EXPECT_EQ(FormatWin(L"%c%C%hc%lc", L'\u00E9', 'x', 'y', L'z'), L"\u00E9xyz");
    EXPECT_EQ(FormatWin(L"[%5s][%-5s][%.2s]", L"ab", L"ab", L"abcdef"), L"[   ab][ab   ][ab]");
    EXPECT_EQ(FormatWin(L"%s", static_cast<const wchar_t*>(nullptr)), L"(null)");
    // An unknown conversion is copied through as it stands.
    EXPECT_EQ(FormatWin(L"100%% %q"), L"100% %q");
}

TEST(WinFormat, IntegerArgumentsAreReadAsTheirConversionNames)
{
    // %ld takes a long, 64-bit here: values past 2^31 come out whole and the arguments after
    // them stay in step.
    EXPECT_EQ(FormatWin(L"%ld:%ld:%ld", 1L, 2L, 3L), L"1:2:3");
    EXPECT_EQ(FormatWin(L"%ld|%lu|%lx|%05lX|%s", -5000000000L, 18446744073709551615UL, 0x123456789AL,
                        0xABCDEF012L, L"next"),
              L"-5000000000|18446744073709551615|123456789a|ABCDEF012|next");
    EXPECT_EQ(FormatWin(L"%li %d", 2147483648L, 7), L"2147483648 7");
    EXPECT_EQ(FormatWin(L"%d %u %x %X %o", -5, 4294967295u, 255, 255, 8), L"-5 4294967295 ff FF 10");
    EXPECT_EQ(FormatWin(L"%I64d %lld %I64u", -1234567890123LL, 9876543210LL, 18446744073709551615ULL),
              L"-1234567890123 9876543210 18446744073709551615");
    // The star takes its width, 5, from the arguments ahead of the value 42.
    EXPECT_EQ(FormatWin(L"%03d|%-4d|%+d|%*d", 7, 7, 7, 5, 42), L"007|7   |+7|   42");
    // The h sizes cut the value: 70000 - 65536 is 4464, and 300 - 256 is 44.
    EXPECT_EQ(FormatWin(L"%hd %hhu", 70000, 300), L"4464 44");
}

TEST(WinFormat, FloatsIgnoreTheUserLocale)
{
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    // Copied, because a later setlocale call may overwrite the string it returned.
    const std::string saved = old ? old : "C";
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") || std::localeconv()->decimal_point != std::string(","))
    {
        std::setlocale(LC_NUMERIC, saved.c_str());
        GTEST_SKIP() << "de_DE.UTF-8 with its decimal comma is not installed (scripts/install-deps makes it)";
    }
    EXPECT_EQ(FormatWin(L"%f (seconds) : %s\n", 0.25, L"op"), L"0.250000 (seconds) : op\n");
    EXPECT_EQ(FormatWin(L"%.2f %g %e", 3.14159, 0.5, 1500.0), L"3.14 0.5 1.500000e+03");
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(WinFormat, BoundedFormsCutAndTerminate)
{
    wchar_t buf[6];
    EXPECT_EQ(swprintf_s(buf, 6, L"%s", L"abc"), 3);
    EXPECT_STREQ(buf, L"abc");
    // A cut returns -1 but still leaves five characters and the terminator.
    EXPECT_EQ(swprintf_s(buf, 6, L"%s", L"abcdefgh"), -1);
    EXPECT_STREQ(buf, L"abcde");
    // Here the count of 2 cuts before the buffer is full.
    EXPECT_EQ(_snwprintf_s(buf, 6, 2, L"%d", 12345), -1);
    EXPECT_STREQ(buf, L"12");
}
