#include "capture/HandOverBlock.h"

#include <gtest/gtest.h>

#include <algorithm>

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

namespace
{
// A path that takes units UTF-16 units of the hand-over text with its ",": a smiley (two
// units) and a comma (written as three) in it, as the path and as its text.
std::wstring PathOfUnits(size_t units, wchar_t fill)
{
    return L"/\U0001F600," + std::wstring(units - 11, fill) + L".png";
}

std::u16string TextOfUnits(size_t units, char16_t fill)
{
    return u"/\U0001F600%2C" + std::u16string(units - 11, fill) + u".png,";
}

std::vector<BYTE> BlockOf(const std::u16string& text)
{
    std::vector<BYTE> block(0x20800, 0);
    for (size_t i = 0; i < text.size(); ++i)
    {
        block[2 * i] = BYTE(text[i] & 0xFF);
        block[2 * i + 1] = BYTE(text[i] >> 8);
    }
    return block;
}
} // namespace

// Only whole paths go: the block holds 66,559 units of text and its zero; a path that would
// run past that is left out with every path after it, and they are named.
TEST(HandOverBlock, PathsThatDoNotFitWholeAreLeftOutAndNamed)
{
    const struct
    {
        const char* name;
        std::vector<size_t> units;
        size_t kept;
    } cases[] = {
        {"the last path's comma is the last character", {30000, 30000, 6559}, 3},
        {"one unit more", {30000, 30000, 6560}, 2},
        {"the one after a path that did not fit", {30000, 30000, 6560, 12}, 2},
        {"a path of more than the block", {66560, 12}, 0},
        {"short paths", {12, 40}, 2},
    };
    for (const auto& c : cases)
    {
        std::vector<std::wstring> paths;
        std::u16string kept;
        std::vector<std::wstring> leftOut;
        for (size_t i = 0; i < c.units.size(); ++i)
        {
            paths.push_back(PathOfUnits(c.units[i], wchar_t(L'a' + i)));
            if (i < c.kept)
                kept += TextOfUnits(c.units[i], char16_t(u'a' + i));
            else
                leftOut.push_back(paths.back());
        }
        std::vector<std::wstring> named{L"left over from before"};
        const std::vector<BYTE> block = BuildHandOverBlock(BuildHandOverText(paths), &named);
        ASSERT_EQ(block.size(), 0x20800u) << c.name;
        const std::vector<BYTE> expected = BlockOf(kept);
        EXPECT_EQ(std::mismatch(block.begin(), block.end(), expected.begin()).first - block.begin(),
                  std::ptrdiff_t(block.size()))
            << c.name << ": the first byte that differs";
        // Compared whole, told by count: the paths are too long to print.
        EXPECT_EQ(named.size(), leftOut.size()) << c.name;
        EXPECT_TRUE(named == leftOut) << c.name << ": the paths named";
        COPYDATASTRUCT data{0, 0x20800, const_cast<BYTE*>(block.data())};
        EXPECT_TRUE(SplitHandOverText(ReadHandOverBlock(&data)) ==
                    std::vector<std::wstring>(paths.begin(), paths.begin() + long(c.kept)))
            << c.name << ": the paths the receiver reads";
    }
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
