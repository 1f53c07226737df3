/*
 * Reads a TrueType font's table directory and writes a smaller font that holds chosen glyphs and
 * the components they are built from. ParseTrueTypeFont checks the directory and glyph offsets and
 * records them in a TrueTypeFont; BuildTrueTypeSubset gives that to a CSubsetBuilder, whose Build
 * gathers glyph records, renumbers them, rebuilds the tables that depend on the numbering and has
 * Write lay out the file. The caller's glyph array goes in with old indices and comes back with
 * new ones. Errors inside are exceptions, which those two entry points turn into status codes.
 * SubsetTrueTypeFont runs the whole sequence.
 */
#include "pdf/fonts/TrueTypeSubset.h"

#include "pdf/fonts/detail/FontBytes.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>

namespace PDFExport
{
using detail::AppendU16;
using detail::AppendU32;
using detail::FontBytes;
using detail::FontDataError;
using detail::PutU16;
using detail::PutU32;
using detail::Tag;

namespace
{
// ParseTrueTypeFont skips tables with other tags before checking their range, so a bad entry for
// an unlisted table does not reject the font.
const char* const kKnownTags[] = {"maxp", "glyf", "head", "loca", "name", "hhea", "hmtx", "cmap", "vhea",
                                  "vmtx", "OS/2", "post", "kern", "cvt ", "prep", "fpgm", "GSUB"};

// Component flags of composite glyphs.
constexpr uint16_t kArgWords = 0x0001;
constexpr uint16_t kOneScale = 0x0008;
constexpr uint16_t kMoreComponents = 0x0020;
constexpr uint16_t kXYScale = 0x0040;
constexpr uint16_t kTwoByTwo = 0x0080;

// Calls visit(offset of the component's glyph index) for every component of a composite
// glyph's data.
template <typename Visit> void WalkComponents(const FontBytes& glyph, Visit visit)
{
    // The ten-byte glyph header, contour count and bounding box, comes first. A component is
    // flags, glyph index, then arguments of two or four bytes and an optional transform: with word
    // arguments and two scales the next one starts 8 + 4 = 12 bytes on.
    size_t at = 10;
    uint16_t flags = 0;
    do
    {
        flags = glyph.U16(at);
        glyph.Need(at + 2, 2);
        visit(at + 2);
        at += (flags & kArgWords) ? 8 : 6;
        if (flags & kOneScale)
            at += 2;
        else if (flags & kXYScale)
            at += 4;
        else if (flags & kTwoByTwo)
            at += 8;
    } while (flags & kMoreComponents);
}

// One glyph of the subset: a private copy of its outline data, padded to even length, whose
// component indices Build rewrites. oldIndex counts in the source font, newIndex in the subset.
struct GlyphRecord
{
    uint32_t oldIndex = 0;
    uint16_t length = 0;
    std::vector<uint8_t> data;
    uint16_t advance = 0;
    int16_t leftSideBearing = 0;
    bool composite = false;
    uint32_t newIndex = 0;
};

// Sums over nested components may pass 16 bits, so they are kept wide and cut to 65535 only when
// Build writes them to maxp.
struct OutlineSize
{
    uint64_t points = 0;
    uint64_t contours = 0;
};

// Holds the state of one subset. Build appends to m_glyphs and never clears it, so a builder
// serves a single call; the font is held by reference and must outlive it.
class CSubsetBuilder
{
public:
    // m_glyf is made by calling Table, which reads m_font and m_data, so those two must stay
    // declared before it.
    explicit CSubsetBuilder(const TrueTypeFont& font)
        : m_font(font), m_data(font.data, font.length), m_glyf(Table("glyf"))
    {
    }

    // A missing table comes back as zero bytes, so callers that can do without it test the size or
    // use Has.
    FontBytes Table(const char* tag) const
    {
        const TrueTypeTableSlot* slot = m_font.Find(tag);
        return slot ? m_data.Sub(slot->offset, slot->length) : FontBytes(nullptr, 0);
    }
    bool HasTable(const char* tag) const { return m_font.Find(tag) != nullptr; }

    // index must be below glyphCount. The parser stored glyphCount + 1 offsets that never
    // decrease, so index + 1 exists and the difference cannot wrap; equal offsets mean a glyph
    // without an outline, such as a space.
    FontBytes GlyphData(uint32_t index) const
    {
        const uint32_t start = m_font.glyphOffsets[index], end = m_font.glyphOffsets[index + 1];
        return m_glyf.Sub(start, end - start);
    }

    std::unique_ptr<GlyphRecord> MakeRecord(uint32_t index) const
    {
        if (index >= m_font.glyphCount)
            return nullptr;
        auto record = std::make_unique<GlyphRecord>();
        record->oldIndex = index;
        const FontBytes glyph = GlyphData(index);
        // A record holds its even-rounded length in 16 bits.
        if (glyph.Size() > 65534)
            throw FontDataError();
        record->data.assign(glyph.Data(), glyph.Data() + glyph.Size());
        // Even lengths let the short loca format store every offset halved.
        if (record->data.size() % 2)
            record->data.push_back(0);
        record->length = static_cast<uint16_t>(record->data.size());
        record->composite = glyph.Size() >= 2 && glyph.S16(0) < 0;
        const FontBytes hmtx = Table("hmtx");
        const uint32_t metrics = m_font.numberOfHMetrics;
        auto read16 = [&hmtx](size_t at) { return hmtx.Has(at, 2) ? hmtx.U16(at) : uint16_t(0); };
        if (index < metrics)
        {
            record->advance = read16(4 * size_t(index));
            record->leftSideBearing = static_cast<int16_t>(read16(4 * size_t(index) + 2));
        }
        else if (metrics > 0)
        {
            // Glyphs past the long entries share the last advance and have only a bearing of their
            // own. With 3 long entries, glyph 5 takes its advance from byte 8 and its bearing from
            // byte 4 * 3 + 2 * 2 = 16.
            record->advance = read16(4 * size_t(metrics - 1));
            record->leftSideBearing =
                static_cast<int16_t>(read16(4 * size_t(metrics) + 2 * size_t(index - metrics)));
        }
        return record;
    }

    // The glyph and, depth first, every component under it, duplicates included; a
    // component that leads back to a glyph on the current path is a damaged font.
    void CollectGlyphComponents(uint32_t index, std::vector<uint32_t>& list,
                                std::vector<uint32_t>& path) const
    {
        if (index >= m_font.glyphCount)
            return;
        // path catches loops and deep nesting, while the cap on list stops a font whose components
        // fan out into a huge number of repeats.
        if (std::find(path.begin(), path.end(), index) != path.end() ||
            path.size() >= static_cast<size_t>(kMaxComponentDepth) || list.size() >= kMaxComponentCount)
            throw FontDataError();
        list.push_back(index);
        const FontBytes glyph = GlyphData(index);
        if (glyph.Size() == 0 || glyph.S16(0) != -1)
            return;
        path.push_back(index);
        WalkComponents(glyph, [&](size_t at) { CollectGlyphComponents(glyph.U16(at), list, path); });
        path.pop_back();
    }

    // Outline size of a source glyph, a composite being the sum of its parts. A result is stored
    // only once its components are done, so the depth limit, not m_sizes, is what ends a loop.
    OutlineSize SizeOf(uint32_t index, int depth)
    {
        if (index >= m_font.glyphCount || depth > kMaxComponentDepth)
            throw FontDataError();
        if (auto known = m_sizes.find(index); known != m_sizes.end())
            return known->second;
        OutlineSize size;
        const FontBytes glyph = GlyphData(index);
        if (glyph.Size() > 0)
        {
            const int16_t contours = glyph.S16(0);
            if (contours > 0)
                size = SimpleSize(glyph, static_cast<uint16_t>(contours));
            else if (contours < 0)
                WalkComponents(glyph,
                               [&](size_t at)
                               {
                                   const uint32_t component = glyph.U16(at);
                                   if (component >= m_font.glyphCount)
                                       return;
                                   const OutlineSize part = SizeOf(component, depth + 1);
                                   size.points += part.points;
                                   size.contours += part.contours;
                               });
        }
        m_sizes[index] = size;
        return size;
    }

    static OutlineSize SimpleSize(const FontBytes& glyph, uint16_t contours)
    {
        OutlineSize size;
        std::set<uint16_t> ends;
        uint32_t largest = 0;
        for (uint16_t i = 0; i < contours; ++i)
        {
            const uint16_t end = glyph.U16(10 + 2 * size_t(i));
            ends.insert(end);
            largest = std::max<uint32_t>(largest, end);
        }
        size.contours = ends.size();
        const uint32_t points = largest + 1;
        // The flags must describe exactly the points; a repeat that runs past the last
        // point, or flags cut off by the end of the data, count the glyph as no points.
        size_t at = 10 + 2 * size_t(contours);
        if (!glyph.Has(at, 2))
            return size;
        // The instruction length and that many bytes of instructions stand between the end points
        // and the flags.
        at += 2 + glyph.U16(at);
        uint32_t seen = 0;
        while (seen < points)
        {
            if (!glyph.Has(at, 1))
                return size;
            const uint8_t flag = glyph.U8(at++);
            uint32_t repeat = 0;
            // Bit 0x08 says the next byte repeats this flag: for end points 3 and 7 there are 8
            // points, and one flag with a repeat of 7 covers them, 1 + 7 = 8.
            if (flag & 0x08)
            {
                if (!glyph.Has(at, 1))
                    return size;
                repeat = glyph.U8(at++);
            }
            seen += 1 + repeat;
            if (seen > points)
                return size;
        }
        size.points = points;
        return size;
    }

    // Appends the glyph and its components not yet in the list; the glyph's new index.
    int64_t AddSubsetGlyph(std::unique_ptr<GlyphRecord> record)
    {
        if (!record)
            return -1;
        std::vector<uint32_t> collected, path;
        CollectGlyphComponents(record->oldIndex, collected, path);
        // A requested glyph gets a record even when it is already present as a component. Asking
        // for 10, built from 20 and 21, gives 10, 20 and 21 the indices 0, 1 and 2; asking for 20
        // next adds it again as 3, while 10 still refers to 1.
        const int64_t result = Append(std::move(record));
        for (size_t i = 1; i < collected.size(); ++i)
            if (!FindRecord(collected[i]))
                Append(MakeRecord(collected[i]));
        // The count must fit maxp's 16-bit field, and the indices the caller's uint16_t array.
        if (m_glyphs.size() > 65535)
            throw FontDataError();
        return result;
    }

    uint32_t Append(std::unique_ptr<GlyphRecord> record)
    {
        record->newIndex = m_glyphs.empty() ? 0 : m_glyphs.back()->newIndex + 1;
        // The first record of an old index is the one that components refer to.
        m_first.emplace(record->oldIndex, record.get());
        m_glyphs.push_back(std::move(record));
        return m_glyphs.back()->newIndex;
    }

    const GlyphRecord* FindRecord(uint32_t oldIndex) const
    {
        auto it = m_first.find(oldIndex);
        return it == m_first.end() ? nullptr : it->second;
    }

    std::vector<uint8_t> Build(uint16_t* glyphs, size_t count, unsigned options);

private:
    std::vector<uint8_t> NameTable() const;
    std::vector<uint8_t> Write(std::map<uint32_t, std::vector<uint8_t>>& tables) const;

    const TrueTypeFont& m_font;
    FontBytes m_data;
    FontBytes m_glyf;
    // Owned through pointers so that the addresses in m_first survive growth of the vector.
    std::vector<std::unique_ptr<GlyphRecord>> m_glyphs;
    std::map<uint32_t, const GlyphRecord*> m_first;
    std::map<uint32_t, OutlineSize> m_sizes;
};

std::vector<uint8_t> CSubsetBuilder::NameTable() const
{
    static const char kName[] = "TrueTypeSubset";
    const size_t length = sizeof(kName) - 1;
    std::vector<uint8_t> out;
    // Records sorted by platform, encoding, language and name id: Macintosh first.
    AppendU16(out, 0);
    AppendU16(out, 2);
    // Strings start after the 6-byte header and two 12-byte records, at 30. Name id 6 is the
    // PostScript name.
    AppendU16(out, 6 + 12 * 2);
    const uint16_t records[2][4] = {{1, 0, 0, 6}, {3, 1, 1033, 6}};
    const size_t lengths[2] = {length, 2 * length};
    size_t offset = 0;
    for (int i = 0; i < 2; ++i)
    {
        for (uint16_t field : records[i])
            AppendU16(out, field);
        AppendU16(out, static_cast<uint32_t>(lengths[i]));
        AppendU16(out, static_cast<uint32_t>(offset));
        offset += lengths[i];
    }
    out.insert(out.end(), kName, kName + length);
    // The Windows record wants two bytes a character: 28 bytes at offset 14, after the 14
    // Macintosh ones.
    for (size_t i = 0; i < length; ++i)
        AppendU16(out, static_cast<uint8_t>(kName[i]));
    return out;
}

// The order matters: glyphs are gathered before the glyph tables, as the box, the limits and the
// loca format depend on all of them; component indices are rewritten just before a glyph joins
// glyf; head, hhea and maxp get their last fields after that and only then move into the map.
std::vector<uint8_t> CSubsetBuilder::Build(uint16_t* glyphs, size_t count, unsigned options)
{
    std::map<uint32_t, std::vector<uint8_t>> tables;
    if (options & kSubsetOwnNameTable)
        tables[Tag("name")] = NameTable();

    const FontBytes sourceMaxp = Table("maxp");
    std::vector<uint8_t> maxp(32, 0);
    if (sourceMaxp.Size() == 32)
        maxp.assign(sourceMaxp.Data(), sourceMaxp.Data() + 32);

    std::vector<uint8_t> hhea(36, 0);
    PutU32(hhea, 0, 0x00010000);
    if (HasTable("hhea"))
    {
        const FontBytes source = Table("hhea");
        for (size_t at : {4, 6, 8, 18, 20})
            PutU16(hhea, at, source.U16(at));
    }

    const FontBytes sourceHead = Table("head");
    // The checksum field at 8 stays 0 until Write has laid out the file; the box at 36 and the
    // loca format at 50 follow once the glyphs are known.
    std::vector<uint8_t> head(54, 0);
    PutU32(head, 0, 0x00010000);
    PutU32(head, 4, sourceHead.U32(4));
    PutU32(head, 12, 0x5F0F3CF5);
    PutU16(head, 16, sourceHead.U16(16));
    PutU16(head, 18, sourceHead.U16(18));
    sourceHead.Need(20, 8);
    std::memcpy(head.data() + 20, sourceHead.Data() + 20, 8);
    PutU16(head, 44, sourceHead.U16(44));
    PutU16(head, 46, sourceHead.U16(46));
    PutU16(head, 48, sourceHead.U16(48));

    for (size_t i = 0; i < count; ++i)
    {
        const int64_t made = AddSubsetGlyph(MakeRecord(glyphs[i]));
        // Index 0 stands for both the first glyph and one the font lacks. Whatever comes first in
        // the array therefore becomes the subset's missing-glyph shape.
        glyphs[i] = made < 1 ? 0 : static_cast<uint16_t>(made);
    }

    for (const char* tag : {"cvt ", "prep", "fpgm"})
    {
        const FontBytes source = Table(tag);
        tables[detail::TagOf(tag)].assign(source.Data(), source.Data() + source.Size());
    }

    std::vector<uint8_t> post;
    // Version 3 has no glyph names, which would otherwise have to follow the new numbering.
    AppendU32(post, 0x00030000);
    const FontBytes sourcePost = Table("post");
    const bool hasPost = sourcePost.Size() >= 16;
    AppendU32(post, hasPost ? sourcePost.U32(4) : 0);
    AppendU16(post, hasPost ? sourcePost.U16(8) : 0);
    AppendU16(post, hasPost ? sourcePost.U16(10) : 0);
    AppendU32(post, hasPost ? sourcePost.U32(12) : 0);
    post.resize(32, 0);
    tables[Tag("post")] = std::move(post);

    if ((options & kSubsetCopyOS2) && HasTable("OS/2"))
    {
        const FontBytes source = Table("OS/2");
        tables[Tag("OS/2")].assign(source.Data(), source.Data() + source.Size());
    }

    // Glyph tables.
    uint64_t total = 0;
    int32_t xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    OutlineSize simple, composite;
    for (const auto& record : m_glyphs)
    {
        total += record->length;
        if (record->data.size() >= 10)
        {
            const FontBytes glyph(record->data.data(), record->data.size());
            xMin = std::min<int32_t>(xMin, glyph.S16(2));
            yMin = std::min<int32_t>(yMin, glyph.S16(4));
            xMax = std::max<int32_t>(xMax, glyph.S16(6));
            yMax = std::max<int32_t>(yMax, glyph.S16(8));
        }
        const OutlineSize size = SizeOf(record->oldIndex, 0);
        OutlineSize& largest = record->composite ? composite : simple;
        largest.points = std::max(largest.points, size.points);
        largest.contours = std::max(largest.contours, size.contours);
    }
    // Short offsets are stored halved in 16 bits, so they reach 2 * 65535 = 131070 bytes.
    const bool longLoca = total > 131070;
    std::vector<uint8_t> glyf, loca, hmtx;
    glyf.reserve(total);
    std::vector<std::pair<uint16_t, int16_t>> metrics;
    auto appendOffset = [&](size_t offset)
    {
        if (longLoca)
            AppendU32(loca, static_cast<uint32_t>(offset));
        else
            AppendU16(loca, static_cast<uint32_t>(offset / 2));
    };
    for (const auto& record : m_glyphs)
    {
        if (record->data.size() >= 10 && FontBytes(record->data.data(), 2).S16(0) == -1)
        {
            const FontBytes glyph(record->data.data(), record->data.size());
            WalkComponents(glyph,
                           [&](size_t at)
                           {
                               // Each target was appended along with its parent; one the font
                               // lacks goes to glyph 0.
                               const GlyphRecord* target = FindRecord(glyph.U16(at));
                               PutU16(record->data, at, target ? target->newIndex : 0);
                           });
        }
        appendOffset(glyf.size());
        glyf.insert(glyf.end(), record->data.begin(), record->data.end());
        metrics.emplace_back(record->advance, record->leftSideBearing);
    }
    appendOffset(glyf.size());

    PutU16(head, 36, static_cast<uint16_t>(xMin));
    PutU16(head, 38, static_cast<uint16_t>(yMin));
    PutU16(head, 40, static_cast<uint16_t>(xMax));
    PutU16(head, 42, static_cast<uint16_t>(yMax));
    PutU16(head, 50, longLoca ? 1 : 0);

    auto clamp16 = [](uint64_t v) { return static_cast<uint32_t>(std::min<uint64_t>(v, 0xFFFF)); };
    PutU16(maxp, 4, static_cast<uint32_t>(m_glyphs.size()));
    PutU16(maxp, 6, clamp16(simple.points));
    PutU16(maxp, 8, clamp16(simple.contours));
    PutU16(maxp, 10, clamp16(composite.points));
    PutU16(maxp, 12, clamp16(composite.contours));

    const size_t glyphTotal = metrics.size();
    size_t tail = 0;
    // A trailing run of equal advances is stored once. Advances 500, 600, 600, 600 give tail 2 and
    // 2 long entries: 12 bytes of hmtx in place of 16. The loop's bound leaves at least one long
    // entry.
    if (glyphTotal > 2)
        while (tail + 1 < glyphTotal &&
               metrics[glyphTotal - 1 - tail].first == metrics[glyphTotal - 2 - tail].first)
            ++tail;
    const size_t longMetrics = glyphTotal - tail;
    for (size_t i = 0; i < glyphTotal; ++i)
    {
        if (i < longMetrics)
            AppendU16(hmtx, metrics[i].first);
        AppendU16(hmtx, static_cast<uint16_t>(metrics[i].second));
    }
    PutU16(hhea, 34, static_cast<uint32_t>(longMetrics));

    tables[Tag("head")] = std::move(head);
    tables[Tag("hhea")] = std::move(hhea);
    tables[Tag("maxp")] = std::move(maxp);
    tables[Tag("glyf")] = std::move(glyf);
    tables[Tag("loca")] = std::move(loca);
    tables[Tag("hmtx")] = std::move(hmtx);
    return Write(tables);
}

std::vector<uint8_t> CSubsetBuilder::Write(std::map<uint32_t, std::vector<uint8_t>>& tables) const
{
    // The map orders tags as big-endian numbers: "OS/2" first, "prep" last.
    const uint32_t numTables = static_cast<uint32_t>(tables.size());
    // Search fields of the directory: with 12 tables the largest power of two is 8, so they become
    // 128, 3 and 16 * 12 - 128 = 64, and the first table starts at 12 + 192 = 204.
    uint32_t power = 1, log2 = 0;
    while (power * 2 <= numTables)
    {
        power *= 2;
        ++log2;
    }
    std::vector<uint8_t> out;
    AppendU32(out, Tag("true"));
    AppendU16(out, numTables);
    AppendU16(out, 16 * power);
    AppendU16(out, log2);
    AppendU16(out, 16 * numTables - 16 * power);
    size_t offset = 12 + 16 * size_t(numTables);
    for (const auto& [tag, bytes] : tables)
    {
        AppendU32(out, tag);
        AppendU32(out, detail::TableChecksum(bytes.data(), bytes.size()));
        AppendU32(out, static_cast<uint32_t>(offset));
        AppendU32(out, static_cast<uint32_t>(bytes.size()));
        offset += (bytes.size() + 3) & ~size_t(3);
    }
    size_t headAt = 0;
    for (const auto& [tag, bytes] : tables)
    {
        if (tag == Tag("head"))
            headAt = out.size();
        out.insert(out.end(), bytes.begin(), bytes.end());
        // Padding to four bytes has to match the rounding of offset above, or the directory would
        // point to the wrong places.
        out.resize((out.size() + 3) & ~size_t(3), 0);
    }
    // Makes the sum of the whole file come to 0xB1B0AFBA, the constant TrueType prescribes. The
    // sum must be taken over the finished file with the field still 0.
    PutU32(out, headAt + 8, 0xB1B0AFBAu - detail::TableChecksum(out.data(), out.size()));
    return out;
}
} // namespace

// Tags are the four characters of the directory entry, so "cvt " needs its trailing space. The
// pointer lives as long as the font.
const TrueTypeTableSlot* TrueTypeFont::Find(const char* tag) const
{
    auto it = tables.find(tag);
    return it == tables.end() ? nullptr : &it->second;
}

// fontIndex matters only for a collection; a single font ignores it. With a valid out, *out is
// null unless the result is TrueTypeOk, and then the caller frees it with FreeTrueTypeFont.
int ParseTrueTypeFont(const uint8_t* data, size_t length, uint32_t fontIndex, TrueTypeFont** out)
{
    if (!out)
        return TrueTypeUnreadable;
    *out = nullptr;
    try
    {
        auto font = std::make_unique<TrueTypeFont>();
        if (data && length)
        {
            // Only the pointer is kept, so the bytes must outlive the font object.
            font->data = data;
            font->length = length;
        }
        const FontBytes bytes(font->data, font->length);
        const uint32_t version = bytes.U32(0);
        if (version == 0x00010000 || version == Tag("true"))
            font->directoryOffset = 0;
        else if (version == Tag("ttcf"))
        {
            if (bytes.U32(4) != 0x00010000)
                return TrueTypeUnreadable;
            if (fontIndex >= bytes.U32(8))
                return TrueTypeNoSuchFont;
            font->directoryOffset = bytes.U32(12 + 4 * size_t(fontIndex));
        }
        else
            return TrueTypeUnreadable;

        const size_t directory = font->directoryOffset;
        font->tableCount = bytes.U16(directory + 4);
        for (uint16_t i = 0; i < font->tableCount; ++i)
        {
            const size_t entry = directory + 12 + 16 * size_t(i);
            bytes.Need(entry, 16);
            const std::string tag(reinterpret_cast<const char*>(bytes.Data() + entry), 4);
            if (std::find(std::begin(kKnownTags), std::end(kKnownTags), tag) == std::end(kKnownTags))
                continue;
            TrueTypeTableSlot slot{bytes.U32(entry + 8), bytes.U32(entry + 12)};
            bytes.Need(slot.offset, slot.length);
            // With a repeated tag the first entry wins, since emplace leaves an existing key
            // alone.
            font->tables.emplace(tag, slot);
        }
        for (const char* tag : {"maxp", "head", "glyf", "loca", "name", "cmap"})
            if (!font->Find(tag))
                return TrueTypeUnreadable;

        auto table = [&](const char* tag)
        {
            const TrueTypeTableSlot* slot = font->Find(tag);
            return bytes.Sub(slot->offset, slot->length);
        };
        uint32_t glyphCount = table("maxp").U16(4);
        const uint16_t locaFormat = table("head").U16(50);
        if (locaFormat > 1)
            return TrueTypeUnreadable;
        const FontBytes loca = table("loca");
        const size_t entrySize = locaFormat == 0 ? 2 : 4;
        const size_t entries = loca.Size() / entrySize;
        if (entries == 0)
            return TrueTypeUnreadable;
        // A glyph needs its own offset and the next, so n loca entries describe n - 1 glyphs; a
        // larger maxp count is cut down. Zero entries are refused above, or this would wrap.
        glyphCount = static_cast<uint32_t>(std::min<size_t>(glyphCount, entries - 1));
        font->glyphCount = glyphCount;
        font->glyphOffsets.resize(size_t(glyphCount) + 1);
        const size_t glyfLength = table("glyf").Size();
        for (size_t i = 0; i <= glyphCount; ++i)
        {
            const uint32_t offset = locaFormat == 0 ? 2u * loca.U16(2 * i) : loca.U32(4 * i);
            // Offsets must run forwards and stay inside "glyf".
            if (offset > glyfLength || (i > 0 && offset < font->glyphOffsets[i - 1]))
                return TrueTypeUnreadable;
            font->glyphOffsets[i] = offset;
        }
        if (font->Find("hhea"))
            font->numberOfHMetrics = table("hhea").U16(34);
        // The fields the subset copies must be there.
        table("head").Need(0, 54);
        if (font->Find("hhea"))
            table("hhea").Need(0, 36);
        *out = font.release();
        return TrueTypeOk;
    }
    catch (...)
    {
        return TrueTypeUnreadable;
    }
}

void FreeTrueTypeFont(TrueTypeFont* font)
{
    delete font;
}

int BuildTrueTypeSubset(const TrueTypeFont* font, uint16_t* glyphs, size_t count, unsigned options,
                        std::vector<uint8_t>& bytes)
{
    bytes.clear();
    if (!font || (count && !glyphs))
        return TrueTypeUnreadable;
    try
    {
        // Works on a copy, so a failure leaves the caller's array with its old indices.
        std::vector<uint16_t> list(glyphs, glyphs + count);
        CSubsetBuilder builder(*font);
        bytes = builder.Build(list.data(), list.size(), options);
        std::copy(list.begin(), list.end(), glyphs);
        return TrueTypeOk;
    }
    catch (...)
    {
        bytes.clear();
        return TrueTypeUnreadable;
    }
}

// Takes the first font of a collection. A zero return means failure, with bytes empty and glyphs
// unchanged.
size_t SubsetTrueTypeFont(const uint8_t* data, size_t length, uint16_t* glyphs, size_t count,
                          std::vector<uint8_t>& bytes)
{
    bytes.clear();
    TrueTypeFont* font = nullptr;
    if (ParseTrueTypeFont(data, length, 0, &font) != TrueTypeOk)
        return 0;
    const int result = BuildTrueTypeSubset(font, glyphs, count, kSubsetOwnNameTable | kSubsetCopyOS2, bytes);
    FreeTrueTypeFont(font);
    return result == TrueTypeOk ? bytes.size() : 0;
}
} // namespace PDFExport
