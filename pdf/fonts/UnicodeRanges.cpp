/*
 * Turns ranges of UTF-16 codes into block numbers, and those into a character set and its code
 * page. AddRange looks ranges up in BlockTable and stores the numbers it finds; ChooseCharset
 * counts how many of them each CharsetTable row holds and settles ties through GetAnsiCodePage and
 * CharsetToCodePage. The tables never change once built. The state that can change is
 * g_codePageSource, which is read without a lock and so must be set before other threads use it.
 */
#include "pdf/fonts/UnicodeRanges.h"

#include "platform/win32/headless/Locale.h"

#include <algorithm>
#include <map>
#include <vector>

namespace PDFExport
{
namespace
{
// Both bounds are inclusive. The number is the block's position in kBlockBounds, which
// CharsetTable refers to, so it has to survive the sorting by first code.
struct UnicodeBlock
{
    uint16_t first;
    uint16_t last;
    uint32_t number;
};

// In block-number order; BlockTable sorts it by first code (block 64 then follows 66).
constexpr uint16_t kBlockBounds[84][2] = {
    {0x20, 0x7E},     {0xA0, 0xFF},     {0x100, 0x17F},   {0x180, 0x24F},   {0x250, 0x2AF},
    {0x2B0, 0x2FF},   {0x300, 0x36F},   {0x370, 0x3FF},   {0x400, 0x4FF},   {0x530, 0x58F},
    {0x590, 0x5FF},   {0x600, 0x6FF},   {0x700, 0x74F},   {0x780, 0x7BF},   {0x900, 0x97F},
    {0x980, 0x9FF},   {0xA00, 0xA7F},   {0xA80, 0xAFF},   {0xB00, 0xB7F},   {0xB80, 0xBFF},
    {0xC00, 0xC7F},   {0xC80, 0xCFF},   {0xD00, 0xD7F},   {0xD80, 0xDFF},   {0xE00, 0xE7F},
    {0xE80, 0xEFF},   {0xF00, 0xFCF},   {0x1000, 0x109F}, {0x10A0, 0x10FF}, {0x1100, 0x11FF},
    {0x1200, 0x12BF}, {0x13A0, 0x13FF}, {0x1400, 0x14DF}, {0x1680, 0x169F}, {0x16A0, 0x16FF},
    {0x1780, 0x17FF}, {0x1800, 0x18AF}, {0x1E00, 0x1EFF}, {0x1F00, 0x1FFF}, {0x2000, 0x206F},
    {0x2070, 0x209F}, {0x20A0, 0x20CF}, {0x20D0, 0x20FF}, {0x2100, 0x214F}, {0x2150, 0x218F},
    {0x2190, 0x21FF}, {0x2200, 0x22FF}, {0x2300, 0x23FF}, {0x2400, 0x243F}, {0x2440, 0x245F},
    {0x2460, 0x24FF}, {0x2500, 0x257F}, {0x2580, 0x259F}, {0x25A0, 0x25FF}, {0x2600, 0x26FF},
    {0x2700, 0x27BF}, {0x2800, 0x28FF}, {0x2E80, 0x2EFF}, {0x2F00, 0x2FDF}, {0x2FF0, 0x2FFF},
    {0x3000, 0x303F}, {0x3040, 0x309F}, {0x30A0, 0x30FF}, {0x3100, 0x312F}, {0x31A0, 0x31BF},
    {0x3130, 0x318F}, {0x3190, 0x319F}, {0x3200, 0x32FF}, {0x3300, 0x33FF}, {0x3400, 0x4DBF},
    {0x4E00, 0x9FFF}, {0xA000, 0xA48C}, {0xAC00, 0xD7A3}, {0xD800, 0xDFFF}, {0xE000, 0xF8FF},
    {0xF900, 0xFAFF}, {0xFB00, 0xFB4F}, {0xFB50, 0xFDFF}, {0xFE20, 0xFE2F}, {0xFE30, 0xFE4F},
    {0xFE50, 0xFE6F}, {0xFE70, 0xFEFE}, {0xFF00, 0xFFEF}, {0xFFF0, 0xFFFD}};

const std::vector<UnicodeBlock>& BlockTable()
{
    static const std::vector<UnicodeBlock> table = []
    {
        std::vector<UnicodeBlock> rows;
        for (uint32_t i = 0; i < 84; ++i)
            rows.push_back({kBlockBounds[i][0], kBlockBounds[i][1], i});
        // AddRange searches this table by last code although it is sorted by first code. That
        // works because the blocks do not overlap, so both bounds ascend together; an overlapping
        // row would break the search.
        std::stable_sort(rows.begin(), rows.end(),
                         [](const UnicodeBlock& a, const UnicodeBlock& b) { return a.first < b.first; });
        return rows;
    }();
    return table;
}

struct CharsetRow
{
    uint32_t codePage;
    std::set<uint32_t> blocks;
};

// Block 0 is in every row, so Basic Latin raises all scores alike and never decides between sets.
// The other blocks do: Hangul syllables (block 72) appear only under 129.
const std::map<uint32_t, CharsetRow>& CharsetTable()
{
    static const std::map<uint32_t, CharsetRow> table = {
        {0, {1252, {0, 1}}},
        {128, {932, {0, 57, 58, 59, 60, 61, 62, 68, 69, 70}}},
        {129, {949, {0, 57, 58, 59, 61, 67, 68, 69, 70, 72, 75}}},
        {134, {936, {0, 57, 58, 59, 61, 62, 63, 64, 69, 70}}},
        {136, {950, {0, 57, 58, 59, 60, 63, 64, 69, 70, 82}}},
        {161, {1253, {0, 7}}},
        {162, {1254, {0, 1, 2}}},
        {163, {1258, {0, 1, 2}}},
        {177, {1255, {0, 1, 10}}},
        {178, {1256, {0, 1, 11}}},
        {186, {1257, {0, 1, 2}}},
        {204, {1251, {0, 8}}},
        {222, {874, {0, 24}}},
        {238, {1250, {0, 2}}},
    };
    return table;
}

// Built by the program's start-up initialisers, before any thread starts.
[[maybe_unused]] const bool g_tablesBuilt = (BlockTable(), CharsetTable(), true);

uint32_t CodePageOfUserLocale()
{
    // A LANGID holds the primary language in its low 10 bits and the sublanguage above them:
    // 0x0804 splits into 4 and 2 and gives 936, while 0x0404 splits into 4 and 1 and gives 950.
    const LANGID lang = LANGIDFROMLCID(GetUserDefaultLCID());
    switch (PRIMARYLANGID(lang))
    {
    case 0x19:
        return 1251; // Russian
    case 0x11:
        return 932; // Japanese
    case 0x12:
        return 949; // Korean
    case 0x1F:
        return 1254; // Turkish
    case 0x04:
    {
        // Chinese: simplified in China (2) and Singapore (4), traditional elsewhere.
        const WORD sub = SUBLANGID(lang);
        return sub == 2 || sub == 4 ? 936 : 950;
    }
    default:
        return 1252;
    }
}

AnsiCodePageSource g_codePageSource = nullptr;
} // namespace

uint32_t GetAnsiCodePage()
{
    // The source is asked on every call and nothing is cached, so a replacement takes effect at
    // once. A source must not call GetAnsiCodePage itself, or it would recurse without end.
    return g_codePageSource ? g_codePageSource() : CodePageOfUserLocale();
}

void SetAnsiCodePageSource(AnsiCodePageSource source)
{
    g_codePageSource = source;
}

void UnicodeRangeCollector::AddRange(uint16_t first, uint16_t last)
{
    const std::vector<UnicodeBlock>& table = BlockTable();
    // Wider than the arguments, so that stepping past a block's last code cannot wrap round to 0.
    uint32_t p = first;
    while (p <= 0xFFFF)
    {
        // Finds the first block that ends at or after p. It either contains p or is the next one
        // after a gap; if it starts beyond last, the rest of the range lies between blocks.
        auto it = std::lower_bound(table.begin(), table.end(), p,
                                   [](const UnicodeBlock& row, uint32_t code) { return row.last < code; });
        if (it == table.end() || last < it->first)
            return;
        m_blocks.insert(it->number);
        if (last <= it->last)
            return;
        // Continues just behind the block. For 0x70 to 0x110, p goes from 0x70 to 0x7F to 0x100
        // and blocks 0, 1 and 2 are recorded.
        p = static_cast<uint32_t>(it->last) + 1;
    }
}

uint8_t UnicodeRangeCollector::ChooseCharset() const
{
    if (m_blocks.size() == 1 && *m_blocks.begin() == 0)
        return 1;
    if (m_blocks.size() == BlockTable().size())
        return 1;
    std::vector<std::pair<size_t, uint32_t>> scored; // score, character set
    for (const auto& [charset, row] : CharsetTable())
    {
        // The score is the number of recorded blocks that the set covers, however many characters
        // fell into each. Blocks {0, 8} give 204 a score of 2 and the other sets 1.
        size_t score = 0;
        for (uint32_t block : m_blocks)
            score += row.blocks.count(block);
        if (score)
            scored.emplace_back(score, charset);
    }
    if (scored.empty())
        return 1;
    // The sort is stable and the map is walked in ascending order, so sets with equal scores stay
    // ordered by number and the lowest one is the fallback below.
    std::stable_sort(scored.begin(), scored.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    const uint32_t acp = GetAnsiCodePage();
    // Only sets tied for the best score are compared with the ANSI code page. Blocks {0, 1} tie
    // six sets at 2: code page 1254 picks 162, and 1251, which none of the six has, leaves the
    // first, 0.
    for (const auto& [score, charset] : scored)
    {
        if (score != scored.front().first)
            break;
        if (CharsetToCodePage(static_cast<uint8_t>(charset)) == acp)
            return static_cast<uint8_t>(charset);
    }
    return static_cast<uint8_t>(scored.front().second);
}

// Each set in CharsetTable needs a case here with the same code page; without one it would give 0
// and could not win a tie in ChooseCharset. The results 42, 2 and 1 are the Windows identifiers
// CP_SYMBOL, CP_MACCP and CP_OEMCP.
uint32_t CharsetToCodePage(uint8_t charset)
{
    switch (charset)
    {
    case 0:
        return 1252;
    case 1:
        return GetAnsiCodePage();
    case 2:
        return 42;
    case 77:
        return 2;
    case 128:
        return 932;
    case 129:
        return 949;
    case 130:
        return 1361;
    case 134:
        return 936;
    case 136:
        return 950;
    case 161:
        return 1253;
    case 162:
        return 1254;
    case 163:
        return 1258;
    case 177:
        return 1255;
    case 178:
        return 1256;
    case 186:
        return 1257;
    case 204:
        return 1251;
    case 222:
        return 874;
    case 238:
        return 1250;
    case 255:
        return 1;
    default:
        return 0;
    }
}
} // namespace PDFExport
