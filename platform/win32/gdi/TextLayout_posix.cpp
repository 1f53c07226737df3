// Lines laid out by pango over fontconfig and FreeType: bidi runs, HarfBuzz shaping and font
// fallback, read back as runs of glyph indices in font files, which the raster and the
// printer draw themselves.
#include "platform/win32/gdi/detail/TextLayout.h"

#include "platform/win32/headless/TextConv.h"

#include <pango/pangofc-font.h>
#include <pango/pangofc-fontmap.h>
#include <pango/pangoft2.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <tuple>

namespace snap::gdi
{
namespace
{
// Lines are measured again and again while text is broken and shortened to fit.
constexpr size_t kCachedLines = 512;

struct Engine
{
    PangoFontMap* map = nullptr;
    PangoContext* context = nullptr;
};

Engine& TheEngine()
{
    static Engine engine;
    return engine;
}

// pango matches and sorts each new font request on two threads of its own, each holding the
// map until it has stored its patterns: on a loaded machine they may still be at work at exit.
void WaitForFontThreads(PangoFontMap* map)
{
    const gint64 deadline = g_get_monotonic_time() + 10 * G_TIME_SPAN_SECOND;
    while (g_atomic_int_get(&G_OBJECT(map)->ref_count) > 1 && g_get_monotonic_time() < deadline)
        g_usleep(1000);
}

PangoContext* Context()
{
    Engine& engine = TheEngine();
    if (engine.context)
        return engine.context;
    engine.map = pango_ft2_font_map_new();
    // The faces of the font requests, and every face they link to, from one configuration.
    if (FcConfig* config = FontConfig())
        pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(engine.map), config);
    engine.context = pango_font_map_create_context(engine.map);
    // Whole-pixel advances: what a line measures is what its glyphs add up to.
    pango_context_set_round_glyph_positions(engine.context, TRUE);
    // The engine's caches hold fontconfig's patterns: released at exit, so that what is left
    // then is a leak.
    std::atexit(
        []
        {
            Engine& e = TheEngine();
            g_object_unref(e.context);
            pango_fc_font_map_shutdown(PANGO_FC_FONT_MAP(e.map));
            WaitForFontThreads(e.map);
            g_object_unref(e.map);
            e = Engine{};
        });
    return engine.context;
}

double Pixels(int units)
{
    return double(units) / PANGO_SCALE;
}

// The run's face and size, as fontconfig resolved them for pango.
void FaceOfRun(PangoFont* font, double em, GlyphRun& run)
{
    run.em = em;
    if (!font || !PANGO_IS_FC_FONT(font))
        return;
    FcPattern* pattern = pango_fc_font_get_pattern(PANGO_FC_FONT(font));
    FcChar8* file = nullptr;
    if (pattern && FcPatternGetString(pattern, FC_FILE, 0, &file) == FcResultMatch && file)
        run.fontPath = reinterpret_cast<const char*>(file);
    int index = 0;
    if (pattern && FcPatternGetInteger(pattern, FC_INDEX, 0, &index) == FcResultMatch)
        run.faceIndex = index & 0xFFFF;
    double size = 0;
    if (pattern && FcPatternGetDouble(pattern, FC_PIXEL_SIZE, 0, &size) == FcResultMatch && size > 0)
        run.em = size;
}

// One run's glyphs from x on, and its clusters: the glyphs that share a character offset,
// each with the bytes up to the next offset of the run.
void ReadRun(const std::string& utf8, PangoGlyphItem* item, double em, int& x, GlyphRun& run)
{
    const PangoItem* piece = item->item;
    const PangoGlyphString* glyphs = item->glyphs;
    FaceOfRun(piece->analysis.font, em, run);
    run.rightToLeft = piece->analysis.level % 2 == 1;
    run.text = utf8.substr(size_t(piece->offset), size_t(piece->length));
    std::vector<int> starts(glyphs->log_clusters, glyphs->log_clusters + glyphs->num_glyphs);
    std::sort(starts.begin(), starts.end());
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    const auto bytesOf = [&](int start)
    {
        const auto next = std::upper_bound(starts.begin(), starts.end(), start);
        return (next == starts.end() ? piece->length : *next) - start;
    };
    for (int i = 0; i < glyphs->num_glyphs; ++i)
    {
        const PangoGlyphInfo& info = glyphs->glyphs[i];
        const int cluster = glyphs->log_clusters[i];
        if (i == 0 || cluster != glyphs->log_clusters[i - 1])
            run.clusters.emplace_back(bytesOf(cluster), 0);
        if (info.glyph != PANGO_GLYPH_EMPTY)
        {
            // A character that no face has: the run's face's missing-glyph box.
            const unsigned index = info.glyph & PANGO_GLYPH_UNKNOWN_FLAG ? 0u : unsigned(info.glyph);
            run.glyphs.push_back(
                GlyphRun::Glyph{index, Pixels(x + info.geometry.x_offset), Pixels(info.geometry.y_offset)});
            ++run.clusters.back().second;
        }
        x += info.geometry.width;
    }
    // Clusters follow the text; a right-to-left run's glyphs stand in the other order.
    if (run.rightToLeft)
        std::reverse(run.clusters.begin(), run.clusters.end());
}

LaidLine Lay(const LineFont& font, std::wstring_view text, int mark)
{
    LaidLine line;
    if (text.empty())
        return line;
    const std::string utf8 = snap::Utf8FromWide(text);
    PangoLayout* layout = pango_layout_new(Context());
    PangoFontDescription* description = pango_font_description_new();
    pango_font_description_set_family(description, font.family.empty() ? "sans-serif" : font.family.c_str());
    pango_font_description_set_weight(description, PangoWeight(std::clamp(font.weight, 100, 1000)));
    pango_font_description_set_style(description, font.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    pango_font_description_set_absolute_size(description, std::max(1.0, font.em) * PANGO_SCALE);
    pango_layout_set_font_description(layout, description);
    pango_font_description_free(description);
    pango_layout_set_single_paragraph_mode(layout, TRUE);
    pango_layout_set_text(layout, utf8.data(), int(utf8.size()));
    if (PangoLayoutLine* first = pango_layout_get_line_readonly(layout, 0))
    {
        PangoRectangle logical{};
        pango_layout_line_get_extents(first, nullptr, &logical);
        line.width = int(std::lround(Pixels(logical.width)));
        int x = 0;
        for (GSList* run = first->runs; run; run = run->next)
        {
            GlyphRun read;
            ReadRun(utf8, static_cast<PangoGlyphItem*>(run->data), font.em, x, read);
            line.runs.push_back(std::move(read));
        }
    }
    if (mark >= 0 && size_t(mark) < text.size())
    {
        PangoRectangle place{};
        pango_layout_index_to_pos(layout, int(snap::Utf8FromWide(text.substr(0, size_t(mark))).size()),
                                  &place);
        const double a = Pixels(place.x), b = Pixels(place.x + place.width);
        line.markLeft = int(std::lround(std::min(a, b)));
        line.markRight = int(std::lround(std::max(a, b)));
    }
    g_object_unref(layout);
    return line;
}
} // namespace

LaidLine LayOutLine(const LineFont& font, std::wstring_view text, int mark)
{
    using Key = std::tuple<std::string, int, bool, double, std::wstring, int>;
    static std::map<Key, LaidLine> cache;
    Key key{font.family, font.weight, font.italic, font.em, std::wstring(text), mark};
    if (const auto it = cache.find(key); it != cache.end())
        return it->second;
    if (cache.size() >= kCachedLines)
        cache.clear();
    return cache.emplace(std::move(key), Lay(font, text, mark)).first->second;
}
} // namespace snap::gdi
