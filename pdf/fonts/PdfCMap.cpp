#include "pdf/fonts/PdfCMap.h"

#include "pdf/fonts/UnicodeRanges.h"

#include <algorithm>

namespace PDFExport
{
namespace
{
constexpr size_t kEntriesPerBlock = 100;

void PutHex(std::string& out, uint32_t value, size_t bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    out += '<';
    for (size_t i = bytes; i-- > 0;)
    {
        const uint32_t byte = (value >> (8 * i)) & 0xFF;
        out += digits[byte >> 4];
        out += digits[byte & 15];
    }
    out += '>';
}

// The range's bounds as numbers of its byte count.
void Bounds(const CMapCodespaceRange& range, uint32_t& low, uint32_t& high)
{
    low = high = 0;
    for (const auto& [l, h] : range)
    {
        low = (low << 8) | l;
        high = (high << 8) | h;
    }
}
} // namespace

bool CPdfCMap::AddCodespaceRange(const CMapCodespaceRange& range)
{
    if (range.empty() || range.size() > 4)
        return false;
    m_ranges.push_back(range);
    std::stable_sort(m_ranges.begin(), m_ranges.end(),
                     [](const CMapCodespaceRange& a, const CMapCodespaceRange& b)
                     { return a.front().first < b.front().first; });
    return true;
}

bool CPdfToUnicodeCMap::GetMappingFlag(bool recompute)
{
    if (!recompute)
        return m_flag;
    m_flag = true;
    for (const Entry& entry : m_entries)
        if (entry.text.size() != 1 || entry.first == m_entries.front().text.front())
        {
            m_flag = false;
            break;
        }
    return m_flag;
}

void CPdfToUnicodeCMap::AddMapping(uint32_t first, uint32_t last, const std::u16string& text, bool replace)
{
    if (text.empty())
        return;
    auto position = [&] {
        return std::find_if(m_entries.begin(), m_entries.end(),
                            [&](const Entry& e) { return e.last >= first; });
    };
    if (replace)
        std::erase_if(m_entries, [&](const Entry& e) { return e.first == first && e.last == last; });
    m_entries.insert(position(), Entry{first, last, text});
}

int CPdfToUnicodeCMap::WriteCMapText(std::string& out) const
{
    if (m_entries.empty())
        return 0;
    std::string text = "/CIDInit /ProcSet findresource begin\n"
                       "12 dict begin\n"
                       "begincmap\n"
                       "/CIDSystemInfo 3 dict dup begin\n"
                       "/Registry (Adobe) def\n"
                       "/Ordering (UCS) def\n"
                       "/Supplement 0 def\n"
                       "end def\n"
                       "/CMapName /Adobe-Identity-UCS def\n"
                       "/CMapType 2 def\n";
    text += std::to_string(m_ranges.size()) + " begincodespacerange\n";
    for (const CMapCodespaceRange& range : m_ranges)
    {
        uint32_t low, high;
        Bounds(range, low, high);
        PutHex(text, low, range.size());
        text += ' ';
        PutHex(text, high, range.size());
        text += '\n';
    }
    text += "endcodespacerange\n";

    // Every code its own bfchar line: Ghostscript garbles one-code ranges and ranges whose
    // texts lie above U+00FF, so only an entry that is a range itself goes into bfrange.
    // No form of the map lets Ghostscript 10 read a text of two units right: it takes the
    // second unit's high byte from the first unit's low byte (<0938094D> reads as U+0938
    // U+384D), in bfchar as in bfrange, with or without an array or blanks, whatever the
    // codes' length, the codespace or the entries' order; texts of more units come back
    // as two units.
    std::vector<std::string> chars, ranges;
    for (const Entry& entry : m_entries)
    {
        auto holder = std::find_if(m_ranges.begin(), m_ranges.end(),
                                   [&](const CMapCodespaceRange& range)
                                   {
                                       uint32_t low, high;
                                       Bounds(range, low, high);
                                       return low <= entry.first && entry.last <= high;
                                   });
        if (holder == m_ranges.end())
            return 0;
        const size_t bytes = holder->size();
        const bool range = entry.first != entry.last;
        std::string line;
        PutHex(line, entry.first, bytes);
        line += ' ';
        if (range)
        {
            PutHex(line, entry.last, bytes);
            line += ' ';
        }
        line += '<';
        static const char digits[] = "0123456789ABCDEF";
        for (char16_t unit : entry.text)
            for (int shift = 12; shift >= 0; shift -= 4)
                line += digits[(unit >> shift) & 15];
        line += ">\n";
        (range ? ranges : chars).push_back(std::move(line));
    }
    const auto block = [&](const std::vector<std::string>& lines, const char* kind)
    {
        for (size_t start = 0; start < lines.size(); start += kEntriesPerBlock)
        {
            const size_t end = std::min(lines.size(), start + kEntriesPerBlock);
            text += std::to_string(end - start) + " begin" + kind + "\n";
            for (size_t i = start; i < end; ++i)
                text += lines[i];
            text += std::string("end") + kind + "\n";
        }
    };
    block(chars, "bfchar");
    block(ranges, "bfrange");
    text += "endcmap\n"
            "CMapName currentdict /CMap defineresource pop\n"
            "end\n"
            "end ";
    out += text;
    return 1;
}

uint8_t CPdfToUnicodeCMap::GetUsedCharset() const
{
    UnicodeRangeCollector collector;
    for (const Entry& entry : m_entries)
        if (entry.text.size() == 1)
        {
            const uint16_t u = entry.text.front();
            collector.AddRange(u, static_cast<uint16_t>(u + (entry.last - entry.first)));
        }
    return collector.ChooseCharset();
}
} // namespace PDFExport
