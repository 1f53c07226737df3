#include "platform/win32/headless/TextConv.h"

#include <gtest/gtest.h>

using namespace snap;

TEST(TextConv, RoundTripsThroughUtf8AndUtf16)
{
    const std::wstring samples[] = {L"", L"plain", L"Grüße", L"日本語", L"emoji \U0001F600 end", L"a\0b"};
    for (const std::wstring& s : samples)
    {
        EXPECT_EQ(WideFromUtf8(Utf8FromWide(s)), s);
        EXPECT_EQ(WideFromUtf16(Utf16FromWide(s)), s);
        const auto bytes = Utf16LeBytesFromWide(s);
        EXPECT_EQ(WideFromUtf16LeBytes(bytes.data(), bytes.size()), s);
    }
}

TEST(TextConv, Utf16LeBytesAreExact)
{
    // "A", U+00E9 and U+1F600 as a surrogate pair, low byte first.
    const auto bytes = Utf16LeBytesFromWide(L"A\u00E9\U0001F600");
    const std::vector<uint8_t> expected{0x41, 0x00, 0xE9, 0x00, 0x3D, 0xD8, 0x00, 0xDE};
    EXPECT_EQ(bytes, expected);
    EXPECT_EQ(Utf8FromWide(L"\u00E9\U0001F600"), "\xC3\xA9\xF0\x9F\x98\x80");
}

TEST(TextConv, BadInputBecomesReplacementCharacters)
{
    struct Case
    {
        std::string utf8;
        std::wstring wide;
    } cases[] = {
        {"\xFF", L"\uFFFD"},             // never valid
        {"a\xC3", L"a\uFFFD"},           // cut sequence at the end
        {"\xC0\xAF", L"\uFFFD"},         // overlong "/" must not decode to "/"
        {"\xED\xA0\x80", L"\uFFFD"},     // encoded surrogate
        {"\xF4\x90\x80\x80", L"\uFFFD"}, // beyond U+10FFFF
        {"\xE2\x82x", L"\uFFFDx"},       // resynchronises on the next character
    };
    for (const Case& c : cases)
        EXPECT_EQ(WideFromUtf8(c.utf8), c.wide) << c.utf8;

    const uint8_t loneSurrogate[] = {0x00, 0xD8, 0x41, 0x00, 0x7A}; // odd trailing byte ignored
    EXPECT_EQ(WideFromUtf16LeBytes(loneSurrogate, sizeof loneSurrogate), L"\uFFFDA");
    EXPECT_EQ(Utf8FromWide(std::wstring(1, static_cast<wchar_t>(0xD800))), "\xEF\xBF\xBD");
}
