#include "capture/HandOverBlock.h"

#include <gtest/gtest.h>

TEST(HandOverBlock, TextIsUtf16LittleEndianThenZerosToTheBlocksEnd)
{
    const std::wstring text = BuildHandOverText({L"/tmp/a.png", L"/tmp/\u00e9\U0001F600.png"});
    EXPECT_EQ(text, L"/tmp/a.png,/tmp/\u00e9\U0001F600.png,");
    const std::vector<BYTE> block = BuildHandOverBlock(text);
    ASSERT_EQ(block.size(), 0x20800u);
    const BYTE head[] = {'/',  0, 't',  0,    'm',  0,    'p', 0, '/', 0, 'a', 0, '.', 0, 'p', 0,
                         'n',  0, 'g',  0,    ',',  0,    '/', 0, 't', 0, 'm', 0, 'p', 0, '/', 0,
                         0xE9, 0, 0x3D, 0xD8, 0x00, 0xDE, '.', 0, 'p', 0, 'n', 0, 'g', 0, ',', 0};
    ASSERT_EQ(std::vector<BYTE>(block.begin(), block.begin() + sizeof(head)),
              std::vector<BYTE>(head, head + sizeof(head)));
    for (size_t i = sizeof(head); i < block.size(); ++i)
        ASSERT_EQ(block[i], 0) << i;
}

TEST(HandOverBlock, LongTextIsCutSoItsZeroIsTheLastCharacter)
{
    const std::vector<BYTE> block = BuildHandOverBlock(std::wstring(70000, L'x'));
    ASSERT_EQ(block.size(), 0x20800u);
    EXPECT_EQ(block[0x20800 - 4], 'x');
    EXPECT_EQ(block[0x20800 - 2], 0);
    EXPECT_EQ(block[0x20800 - 1], 0);
    COPYDATASTRUCT data{0, 0x20800, const_cast<BYTE*>(block.data())};
    EXPECT_EQ(ReadHandOverBlock(&data), std::wstring(66559, L'x'));

    // A surrogate pair that would straddle the end is left out whole.
    const std::vector<BYTE> cut = BuildHandOverBlock(std::wstring(66558, L'x') + L"\U0001F600");
    EXPECT_EQ(cut[2 * 66558], 0);
    EXPECT_EQ(cut[2 * 66558 + 1], 0);
}

TEST(HandOverBlock, ReceiverTrustsNeitherTheSizeNorTheBlock)
{
    // A block without any zero character, and a size larger than the block.
    std::vector<BYTE> full(0x30000, 'y');
    for (size_t i = 1; i < full.size(); i += 2)
        full[i] = 0;
    COPYDATASTRUCT oversized{0, static_cast<DWORD>(full.size()), full.data()};
    EXPECT_EQ(ReadHandOverBlock(&oversized).size(), 0x20800u / 2);

    // A size shorter than the text: only that much is read.
    const std::vector<BYTE> block = BuildHandOverBlock(L"/a.png,/b.png,");
    COPYDATASTRUCT shorter{0, 6, const_cast<BYTE*>(block.data())};
    EXPECT_EQ(ReadHandOverBlock(&shorter), L"/a.");
    // An odd size keeps the low byte of the last unit: the byte after cbData is never read.
    COPYDATASTRUCT odd{0, 7, const_cast<BYTE*>(block.data())};
    EXPECT_EQ(ReadHandOverBlock(&odd), L"/a.p");

    COPYDATASTRUCT none{0, 100, nullptr};
    EXPECT_EQ(ReadHandOverBlock(&none), L"");
    EXPECT_EQ(ReadHandOverBlock(nullptr), L"");
}

TEST(HandOverBlock, PathsWithCommasAndPercentSignsComeBackAsTheyWere)
{
    const struct
    {
        std::vector<std::wstring> paths;
        const wchar_t* text;
    } cases[] = {
        {{L"/p/a,b.png"}, L"/p/a%2Cb.png,"},
        {{L"/p/100%.png", L"/p/%2C.png"}, L"/p/100%25.png,/p/%252C.png,"},
        {{L"/p/a b.png", L"/p/\u00e9,\U0001F600.png"}, L"/p/a b.png,/p/\u00e9%2C\U0001F600.png,"},
        {{}, L""},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(BuildHandOverText(c.paths), c.text);
        EXPECT_EQ(SplitHandOverText(c.text), c.paths) << BuildHandOverText(c.paths).size();
    }
}

TEST(HandOverBlock, SplittingSkipsEmptyPartsAndKeepsOtherPercentSigns)
{
    const struct
    {
        const wchar_t* text;
        std::vector<std::wstring> paths;
    } cases[] = {
        {L",,/a.png,,", {L"/a.png"}},
        {L"/a%2c.png", {L"/a,.png"}},
        {L"/a%41.png,/b%2", {L"/a%41.png", L"/b%2"}},
        {L"/a%", {L"/a%"}},
        {L",", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitHandOverText(c.text), c.paths);
}
