/*
 * Decides whether a TrueType font's licence lets a PDF carry it, and builds the bytes to carry.
 * PrepareEmbeddedFontData is the main path: CanEmbedAsSubset parses the font and checks its
 * tables, GetEmbeddingPermission picks the route, and the output is a plain copy or comes from
 * KeepEmbeddingTables or BuildSubsetFontData. A subset passes through KeepEmbeddingTables too, so
 * both builders end in the same nine-table layout. Reads go through FontBytes, whose failed checks
 * leave by exception; the exported functions that use it catch everything and answer 0, -1 or
 * null.
 */
#include "pdf/fonts/FontEmbedding.h"

#include "pdf/fonts/TrueTypeSubset.h"
#include "pdf/fonts/detail/FontBytes.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace PDFExport
{
using detail::AppendU16;
using detail::AppendU32;
using detail::FontBytes;
using detail::PutU32;

namespace
{
// In ascending tag order, as a font's table directory must be; KeepEmbeddingTables writes its
// entries in this order.
const char* const kEmbeddingTables[9] = {"cvt ", "fpgm", "glyf", "head", "hhea",
                                         "hmtx", "loca", "maxp", "prep"};

bool IsCollection(const FontBytes& bytes)
{
    return bytes.Has(0, 4) && std::memcmp(bytes.Data(), "ttcf", 4) == 0;
}

// The directory entry of tag: offset of the entry, or -1.
long FindEntry(const FontBytes& bytes, size_t directory, const char* tag)
{
    const uint16_t count = bytes.U16(directory + 4);
    for (uint16_t i = 0; i < count; ++i)
    {
        // A directory is a 12-byte header followed by 16 bytes per entry: tag, checksum, offset,
        // length. The result is the entry's index, so callers repeat this sum: entry 2 of a
        // directory at 0 starts at 12 + 32 = 44.
        const size_t entry = directory + 12 + 16 * size_t(i);
        bytes.Need(entry, 16);
        if (std::memcmp(bytes.Data() + entry, tag, 4) == 0)
            return static_cast<long>(i);
    }
    return -1;
}
} // namespace

size_t GetFontDirectoryOffset(const uint8_t* data, size_t length)
{
    try
    {
        const FontBytes bytes(data, data ? length : 0);
        // A collection's offset table names where each face's directory lies; face 0's
        // need not follow the header.
        return IsCollection(bytes) && bytes.U32(8) > 0 ? bytes.U32(12) : 0;
    }
    catch (...)
    {
        // 0 is also the answer for a plain font, so callers cannot tell the two apart and depend
        // on their own checked reads afterwards.
        return 0;
    }
}

int FindTrueTypeTableIndex(const uint8_t* data, size_t length, size_t directory, const char* tag)
{
    try
    {
        return tag ? static_cast<int>(FindEntry(FontBytes(data, data ? length : 0), directory, tag)) : -1;
    }
    catch (...)
    {
        return -1;
    }
}

const uint8_t* FindTrueTypeTable(const uint8_t* data, size_t length, size_t directory, const char* tag,
                                 size_t* tableLength)
{
    try
    {
        const FontBytes bytes(data, data ? length : 0);
        const long index = tag ? FindEntry(bytes, directory, tag) : -1;
        if (index < 0)
            return nullptr;
        const size_t entry = directory + 12 + 16 * size_t(index);
        // The offset counts from the start of the data, not from the directory, so it also holds
        // for a face inside a collection.
        const uint32_t offset = bytes.U32(entry + 8), size = bytes.U32(entry + 12);
        bytes.Need(offset, size);
        if (tableLength)
            *tableLength = size;
        return data + offset;
    }
    catch (...)
    {
        return nullptr;
    }
}

int GetEmbeddingPermission(const uint8_t* data, size_t length)
{
    size_t os2Length = 0;
    const uint8_t* os2 =
        FindTrueTypeTable(data, length, GetFontDirectoryOffset(data, length), "OS/2", &os2Length);
    // fsType occupies bytes 8 and 9, hence the minimum of 10. Without it the licence is unknown
    // and the strictest answer is given.
    if (!os2 || os2Length < 10)
        return EmbedNever;
    const uint16_t fsType = static_cast<uint16_t>(os2[8] << 8 | os2[9]);
    // The restricted bit counts only when it stands alone in the low byte: 0x0002 refuses, 0x0006
    // does not. 0x0200 refuses whatever the other bits are; 0x0104 passes here and becomes
    // EmbedWholeOnly below.
    if ((fsType & 0xFF) == 2 || (fsType & 0x0200))
        return EmbedNever;
    if (fsType & 0x0100)
        return EmbedWholeOnly;
    return EmbedSubset;
}

int CanParseTrueType(const uint8_t* data, size_t length)
{
    TrueTypeFont* font = nullptr;
    if (ParseTrueTypeFont(data, length, 0, &font) != TrueTypeOk)
        return 0;
    FreeTrueTypeFont(font);
    return 1;
}

int CanEmbedAsSubset(const uint8_t* data, size_t length)
{
    if (!CanParseTrueType(data, length))
        return 0;
    const int permission = GetEmbeddingPermission(data, length);
    if (permission == EmbedNever)
        return 0;
    const size_t directory = GetFontDirectoryOffset(data, length);
    for (const char* tag : kEmbeddingTables)
    {
        // These three may be absent from a font that can be subset. A whole-only font needs all
        // nine, because KeepEmbeddingTables, the route for a whole-only collection, fails when one
        // is missing.
        const bool optional =
            std::strcmp(tag, "cvt ") == 0 || std::strcmp(tag, "fpgm") == 0 || std::strcmp(tag, "prep") == 0;
        if (!FindTrueTypeTable(data, length, directory, tag) && (permission == EmbedWholeOnly || !optional))
            return 0;
    }
    return 1;
}

int KeepEmbeddingTables(const uint8_t* data, size_t length, std::vector<uint8_t>& output)
{
    output.clear();
    try
    {
        const FontBytes bytes(data, data ? length : 0);
        const size_t directory = GetFontDirectoryOffset(data, length);
        std::vector<uint8_t> out;
        AppendU32(out, bytes.U32(directory));
        AppendU16(out, 9);
        // The search fields follow from nine entries: the largest power of two within 9 is 8, so 8
        // * 16 = 128, log2(8) = 3 and 9 * 16 - 128 = 16.
        AppendU16(out, 128);
        AppendU16(out, 3);
        AppendU16(out, 16);
        // The first pass writes the directory with offsets worked out in advance, the first being
        // 156; the second appends the tables. Both must round lengths up to 4 in the same way (10
        // becomes 12), or the offsets would miss their tables.
        size_t offset = 12 + 16 * 9;
        struct Table
        {
            const uint8_t* data;
            size_t length;
        } tables[9];
        for (int i = 0; i < 9; ++i)
        {
            const long index = FindEntry(bytes, directory, kEmbeddingTables[i]);
            if (index < 0)
                return 0;
            const size_t entry = directory + 12 + 16 * size_t(index);
            const uint32_t at = bytes.U32(entry + 8), size = bytes.U32(entry + 12);
            bytes.Need(at, size);
            tables[i] = {data + at, size};
            out.insert(out.end(), data + entry, data + entry + 4); // tag
            AppendU32(out, 0);                                     // checksum, below
            AppendU32(out, static_cast<uint32_t>(offset));
            AppendU32(out, size);
            offset += (size_t(size) + 3) & ~size_t(3);
        }
        // The checksums are made again: a copied head's checkSumAdjustment is the source
        // font's, and the checksum of head counts that field as 0.
        size_t headAt = 0;
        for (int i = 0; i < 9; ++i)
        {
            const size_t at = out.size();
            out.insert(out.end(), tables[i].data, tables[i].data + tables[i].length);
            if (std::string_view(kEmbeddingTables[i]) == "head")
            {
                // checkSumAdjustment is the four bytes at offset 8, so a shorter head has no room
                // for it.
                if (tables[i].length < 12)
                    return 0;
                headAt = at;
                PutU32(out, headAt + 8, 0);
            }
            PutU32(out, 12 + 16 * size_t(i) + 4, detail::TableChecksum(out.data() + at, tables[i].length));
            out.resize((out.size() + 3) & ~size_t(3), 0);
        }
        // Must come last: the sum covers the whole font, including the table checksums just
        // written, with the adjustment still 0. The subtraction wraps in 32 bits as intended.
        PutU32(out, headAt + 8, 0xB1B0AFBAu - detail::TableChecksum(out.data(), out.size()));
        output = std::move(out);
        return 1;
    }
    catch (...)
    {
        output.clear();
        return 0;
    }
}

int BuildSubsetFontData(const uint8_t* data, size_t length, const UsedCodes& used, CodeToGlyph& map,
                        std::vector<uint8_t>& output)
{
    output.clear();
    try
    {
        // Glyph 0, the missing-glyph shape, always goes first. The others follow in code order,
        // each once, even when several codes share one.
        std::vector<uint32_t> glyphs{0};
        for (uint32_t code : used)
        {
            auto it = map.find(code);
            if (it != map.end() && std::find(glyphs.begin(), glyphs.end(), it->second) == glyphs.end())
                glyphs.push_back(it->second);
        }
        // Glyph indices are 16-bit in TrueType; a larger one cannot be in the font.
        std::vector<uint16_t> list(glyphs.size());
        for (size_t i = 0; i < glyphs.size(); ++i)
            list[i] = glyphs[i] > 0xFFFF ? 0xFFFF : static_cast<uint16_t>(glyphs[i]);
        std::vector<uint8_t> subset;
        if (SubsetTrueTypeFont(data, length, list.data(), list.size(), subset) == 0 || subset.empty())
            return 0;
        // The subsetter takes list as the font's indices, and it is read here as the new ones.
        // With glyphs {0, 36, 37} and a list left as {0, 1, 2}, codes mapped to 36 now map to 1.
        // Codes outside used go to 0.
        std::map<uint32_t, uint32_t> renumbered;
        for (size_t i = 1; i < glyphs.size(); ++i)
            renumbered.emplace(glyphs[i], list[i]);
        for (auto& [code, glyph] : map)
        {
            if (!used.count(code))
                glyph = 0;
            else if (auto it = renumbered.find(glyph); it != renumbered.end())
                glyph = it->second;
        }
        if (!KeepEmbeddingTables(subset.data(), subset.size(), output))
        {
            output.clear();
            return 0;
        }
        return 1;
    }
    catch (...)
    {
        output.clear();
        return 0;
    }
}

int PrepareEmbeddedFontData(const uint8_t* data, size_t length, int subset, const UsedCodes& used,
                            CodeToGlyph& map, std::vector<uint8_t>& output)
{
    output.clear();
    try
    {
        if (!CanEmbedAsSubset(data, length))
            return 0;
        const int permission = GetEmbeddingPermission(data, length);
        if (permission == EmbedWholeOnly)
        {
            // A collection is no font program; its first face's tables are embedded unchanged.
            if (IsCollection(FontBytes(data, length)))
                return KeepEmbeddingTables(data, length, output);
            output.assign(data, data + length);
            return 1;
        }
        if (permission != EmbedSubset)
            return 0;
        // The preferred form is tried first and the other only if it fails. A font without "prep",
        // for example, cannot be kept as nine tables, so even a request for the whole font falls
        // back to a subset.
        const bool whole = subset == 0 || used.size() >= 65535;
        int result = 0;
        if (whole)
            result = KeepEmbeddingTables(data, length, output) ||
                     BuildSubsetFontData(data, length, used, map, output);
        else
            result = BuildSubsetFontData(data, length, used, map, output) ||
                     KeepEmbeddingTables(data, length, output);
        if (!result)
            output.clear();
        return result ? 1 : 0;
    }
    catch (...)
    {
        output.clear();
        return 0;
    }
}
} // namespace PDFExport
