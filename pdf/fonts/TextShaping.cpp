/*
 * Wraps FriBidi and HarfBuzz to turn a line of characters into positioned glyphs. The levels from
 * GetBidiLevels feed GetVisualOrder, which says how pieces follow each other from left to right; a
 * CTextShaper then shapes a piece in the direction its caller gives. The shaper owns three
 * HarfBuzz objects built on each other, and Shape works in a buffer of its own that it destroys
 * before returning.
 */
#include "pdf/fonts/TextShaping.h"

#include <algorithm>
#include <fribidi.h>
#include <hb-ot.h>
#include <hb.h>

namespace PDFExport
{
std::vector<uint8_t> GetBidiLevels(const std::u32string& text)
{
    const auto length = static_cast<FriBidiStrIndex>(text.size());
    // Zeros are also the answer when FriBidi fails: the whole line then runs left to right.
    std::vector<uint8_t> levels(text.size(), 0);
    if (text.empty())
        return levels;
    std::vector<FriBidiCharType> types(text.size());
    std::vector<FriBidiBracketType> brackets(text.size());
    std::vector<FriBidiLevel> found(text.size());
    const auto* chars = reinterpret_cast<const FriBidiChar*>(text.data());
    fribidi_get_bidi_types(chars, length, types.data());
    fribidi_get_bracket_types(chars, length, types.data(), brackets.data());
    FriBidiParType direction = FRIBIDI_PAR_ON;
    if (!fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), length, &direction, found.data()))
        return levels;
    std::transform(found.begin(), found.end(), levels.begin(),
                   [](FriBidiLevel level) { return static_cast<uint8_t>(level); });
    return levels;
}

std::vector<size_t> GetVisualOrder(const std::vector<uint8_t>& levels)
{
    std::vector<size_t> order(levels.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    if (levels.empty())
        return order;
    const uint8_t highest = *std::max_element(levels.begin(), levels.end());
    // Stays 255 when no level is odd; the highest level is then even and below 255, so the loop
    // makes no pass and the order stays as it was.
    uint8_t lowestOdd = 255;
    for (uint8_t level : levels)
        if (level & 1)
            lowestOdd = std::min(lowestOdd, level);
    // Levels {0, 1, 2, 2, 0}: the pass for 2 swaps pieces 2 and 3, giving 0 1 3 2 4; the pass for
    // 1 reverses the middle three, giving 0 2 3 1 4, so the level 2 pair reads forwards again.
    for (int level = highest; level >= lowestOdd && level > 0; --level)
        for (size_t i = 0; i < order.size();)
        {
            if (levels[order[i]] < level)
            {
                ++i;
                continue;
            }
            size_t end = i;
            while (end < order.size() && levels[order[end]] >= level)
                ++end;
            std::reverse(order.begin() + static_cast<std::ptrdiff_t>(i),
                         order.begin() + static_cast<std::ptrdiff_t>(end));
            i = end;
        }
    return order;
}

bool IsDefaultIgnorable(uint32_t ch)
{
    return ch == 0x00AD || ch == 0x034F || ch == 0x061C || (ch >= 0x180B && ch <= 0x180F) ||
           (ch >= 0x200B && ch <= 0x200F) || (ch >= 0x202A && ch <= 0x202E) ||
           (ch >= 0x2060 && ch <= 0x206F) || (ch >= 0xFE00 && ch <= 0xFE0F) || ch == 0xFEFF ||
           (ch >= 0xE0000 && ch <= 0xE0FFF);
}

bool ContinuesCluster(uint32_t ch)
{
    // The joiners are format characters and the skin tones U+1F3FB..U+1F3FF modifier symbols, so
    // the mark categories below would miss them.
    if (ch == 0x200C || ch == 0x200D || (ch >= 0xFE00 && ch <= 0xFE0F) || (ch >= 0xE0100 && ch <= 0xE01EF) ||
        (ch >= 0x1F3FB && ch <= 0x1F3FF))
        return true;
    switch (hb_unicode_general_category(hb_unicode_funcs_get_default(), ch))
    {
    case HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK:
        return true;
    default:
        return false;
    }
}

CTextShaper::CTextShaper(const uint8_t* data, size_t length)
{
    // HarfBuzz reads the caller's bytes in place; null data counts as length 0 and gives an empty
    // blob.
    m_blob = hb_blob_create(reinterpret_cast<const char*>(data), static_cast<unsigned>(data ? length : 0),
                            HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    m_face = hb_face_create(m_blob, 0);
    m_font = hb_font_create(m_face);
    m_unitsPerEm = std::max(1u, hb_face_get_upem(m_face));
    // Design units throughout: advances and offsets come back unscaled.
    hb_font_set_scale(m_font, static_cast<int>(m_unitsPerEm), static_cast<int>(m_unitsPerEm));
}

CTextShaper::~CTextShaper()
{
    hb_font_destroy(m_font);
    hb_face_destroy(m_face);
    hb_blob_destroy(m_blob);
}

uint32_t CTextShaper::GetGlyph(uint32_t ch) const
{
    hb_codepoint_t glyph = 0;
    return hb_font_get_nominal_glyph(m_font, ch, &glyph) ? glyph : 0;
}

int32_t CTextShaper::GetAdvance(uint32_t glyph) const
{
    return hb_font_get_glyph_h_advance(m_font, glyph);
}

std::vector<ShapedGlyph> CTextShaper::Shape(const std::u32string& text, size_t start, size_t length,
                                            bool rightToLeft) const
{
    std::vector<ShapedGlyph> glyphs;
    // start is checked first, so the subtraction cannot wrap.
    if (start > text.size() || length > text.size() - start || length == 0)
        return glyphs;
    hb_buffer_t* buffer = hb_buffer_create();
    // The whole text goes in with the piece marked by start and length, so cluster values index
    // text itself, not the piece.
    hb_buffer_add_utf32(buffer, reinterpret_cast<const uint32_t*>(text.data()), static_cast<int>(text.size()),
                        static_cast<unsigned>(start), static_cast<int>(length));
    hb_buffer_set_direction(buffer, rightToLeft ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    // Fills in what is still unset, script and language, so the direction must be set before it.
    hb_buffer_guess_segment_properties(buffer);
    // Joiners and selectors shape their neighbours and leave no glyph of their own.
    hb_buffer_set_flags(buffer, static_cast<hb_buffer_flags_t>(HB_BUFFER_FLAG_REMOVE_DEFAULT_IGNORABLES));
    // A mark keeps its own character index instead of taking its base's, while the indices still
    // run in one direction.
    hb_buffer_set_cluster_level(buffer, HB_BUFFER_CLUSTER_LEVEL_MONOTONE_CHARACTERS);
    hb_shape(m_font, buffer, nullptr, 0);
    unsigned count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
    glyphs.reserve(count);
    for (unsigned i = 0; i < count; ++i)
        glyphs.push_back(
            {infos[i].codepoint, infos[i].cluster, positions[i].x_advance, positions[i].x_offset});
    hb_buffer_destroy(buffer);
    return glyphs;
}
} // namespace PDFExport
