/*
 * Builds a code-to-glyph map and its inverse from a Windows format-4 subtable. Read picks the
 * subtable from the table's records, loads it whole into memory, and then looks up each code in
 * its segments. ReadFormat4Cmap wraps it so that the caller's maps hold either this font's result
 * or nothing.
 */
#include "pdf/fonts/detail/CmapFormat4.h"

#include <vector>

namespace PDFExport::detail
{
namespace
{
bool Read(const CmapReader& read, std::map<uint16_t, uint32_t>& codeGlyphs,
          std::map<uint32_t, std::set<uint16_t>>& glyphCodes)
{
    auto read16 = [&read](uint32_t offset, uint16_t& value)
    {
        uint8_t bytes[2];
        if (read(offset, bytes, 2) != 2)
            return false;
        value = static_cast<uint16_t>(bytes[0] << 8 | bytes[1]);
        return true;
    };
    uint16_t numTables = 0;
    if (!read16(2, numTables))
        return false;
    bool chosen = false;
    uint32_t subtable = 0;
    for (uint16_t i = 0; i < numTables; ++i)
    {
        uint8_t record[8];
        if (read(4 + 8 * uint32_t(i), record, 8) != 8)
            return false;
        const uint16_t platform = static_cast<uint16_t>(record[0] << 8 | record[1]);
        const uint16_t encoding = static_cast<uint16_t>(record[2] << 8 | record[3]);
        // There is no break, so a later matching record replaces an earlier one.
        if (platform == 3 && (encoding == 0 || encoding == 1))
        {
            chosen = true;
            subtable = static_cast<uint32_t>(record[4]) << 24 | static_cast<uint32_t>(record[5]) << 16 |
                       static_cast<uint32_t>(record[6]) << 8 | record[7];
        }
    }
    // The upper limit keeps the header offsets, up to subtable + 12, from wrapping past 32 bits.
    if (!chosen || subtable > 0xFFFFFFF0u)
        return false;
    uint16_t header[7];
    for (uint32_t i = 0; i < 7; ++i)
        if (!read16(subtable + 2 * i, header[i]))
            return false;
    const uint16_t format = header[0], length = header[1], segCountX2 = header[3];
    if (format != 4 || length < 14)
        return false;
    std::vector<uint8_t> table(length);
    if (read(subtable, table.data(), length) != length)
        return false;
    auto at = [&table](size_t offset) -> uint16_t {
        return offset + 2 <= table.size() ? static_cast<uint16_t>(table[offset] << 8 | table[offset + 1]) : 0;
    };
    const size_t segments = segCountX2 / 2;
    // Four parallel arrays of one word per segment, with a padding word after the end codes. Two
    // segments put them at 14, 20, 24 and 28, ending at byte 32.
    const size_t endCodes = 14, startCodes = 16 + 2 * segments, deltas = 16 + 4 * segments,
                 rangeOffsets = 16 + 6 * segments;
    if (16 + 8 * segments > table.size())
        return false;
    for (uint32_t code = 0; code < 0xFFFF; ++code)
    {
        // Takes the first segment whose end code reaches the code. If that segment starts later,
        // the code lies in a gap and gets no entry at all, unlike a code mapped to glyph 0.
        size_t segment = 0;
        while (segment < segments && at(endCodes + 2 * segment) < code)
            ++segment;
        if (segment == segments || at(startCodes + 2 * segment) > code)
            continue;
        const uint16_t delta = at(deltas + 2 * segment), rangeOffset = at(rangeOffsets + 2 * segment);
        uint32_t glyph = 0;
        // The sum is taken modulo 65536, so a large delta acts as a negative one: code 0x41 with
        // delta 0xFFC3 gives glyph 4.
        if (rangeOffset == 0)
            glyph = (delta + code) & 0xFFFF;
        else
        {
            // The entry lies rangeOffset bytes past this segment's idRangeOffset word; one
            // outside the subtable gives glyph 0.
            const size_t entry =
                rangeOffsets + 2 * segment + rangeOffset + 2 * size_t(code - at(startCodes + 2 * segment));
            // With two segments, range offset 4 in segment 0 and start code 0x20, code 0x22 reads
            // the word at 28 + 4 + 2 * 2 = 36. A stored 0 means no glyph, so delta is not added to
            // it.
            const uint16_t value = entry + 2 <= table.size() ? at(entry) : 0;
            glyph = value == 0 ? 0 : (delta + value) & 0xFFFF;
        }
        codeGlyphs[static_cast<uint16_t>(code)] = glyph;
        glyphCodes[glyph].insert(static_cast<uint16_t>(code));
    }
    return true;
}
} // namespace

bool ReadFormat4Cmap(const CmapReader& read, std::map<uint16_t, uint32_t>& codeGlyphs,
                     std::map<uint32_t, std::set<uint16_t>>& glyphCodes)
{
    // Read only adds entries, so codes left from an earlier font would otherwise mix with the new
    // ones.
    codeGlyphs.clear();
    glyphCodes.clear();
    if (!Read(read, codeGlyphs, glyphCodes))
    {
        codeGlyphs.clear();
        glyphCodes.clear();
        return false;
    }
    return true;
}
} // namespace PDFExport::detail
