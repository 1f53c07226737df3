// Text over FreeType: the metrics of a logical font, lines laid out by the layer's one text
// layout (bidi order, shaping, linked faces), and anti-aliased glyphs blended onto a DC's
// surface or handed to a printer's page. One FreeType library for the process, used under
// the GDI lock.
#include "platform/win32/gdi/GdiFont.h"

#include "platform/win32/gdi/detail/GdiObjects.h"
#include "platform/win32/gdi/detail/TextLayout.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <map>
#include <string>

namespace snap::gdi
{
// A null face inside a live FontFace records that opening the font failed, so FaceOf can answer
// later calls without trying the file again. The path and index are kept so that FaceOfRun can
// tell the font's own runs from linked ones.
struct FontFace
{
    FT_Face face = nullptr;
    double em = 0; // pixels per em
    TEXTMETRICW metrics{};
    int underlinePosition = 1; // pixels below the baseline
    int underlineThickness = 1;
    std::string path;
    int faceIndex = 0;
    LineFont line; // where the font's lines start
};

// Accepts null, and also an entry whose file never opened: only a face that FreeType really made
// is given back to it.
void DestroyFontFace(FontFace* face)
{
    if (face && face->face)
        FT_Done_Face(face->face);
    delete face;
}

namespace
{
constexpr double kPi = 3.14159265358979323846;

FT_Library Library()
{
    // The initializer runs once for the process, so a failed FT_Init_FreeType is remembered as
    // null and each FaceOf that gets this far then fails as if the file were unreadable.
    static FT_Library library = []
    {
        FT_Library made = nullptr;
        return FT_Init_FreeType(&made) == 0 ? made : nullptr;
    }();
    return library;
}

// The FreeType face of a font at its requested height; null when the file cannot be read.
FontFace* FaceOf(FontObject& font)
{
    // Decides from the first attempt, good or bad; a font is never opened twice.
    if (font.face)
        return font.face->face ? font.face : nullptr;
    // Attached before anything can fail, so that each early return below leaves the marker of a
    // failed attempt behind.
    font.face = new FontFace;
    FT_Library library = Library();
    FT_Face face = nullptr;
    if (!library || font.path.empty() || FT_New_Face(library, font.path.c_str(), font.faceIndex, &face) != 0)
        return nullptr;
    // Everything below scales outline units by units_per_EM, so a face without outlines or with a
    // zero em cannot be used and is closed again at once.
    if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0)
    {
        FT_Done_Face(face);
        return nullptr;
    }
    FontFace& f = *font.face;
    f.face = face;
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
    // FreeType gives the descender as a negative number below the baseline; it is negated so that
    // ascent and descent add up to the cell.
    double ascent = face->ascender, descent = -face->descender;
    // FreeType marks a missing OS/2 table with version 0xFFFF. The Windows ascent and descent
    // replace the face's own values unless both are zero, which would leave no cell to scale.
    if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0)
    {
        ascent = os2->usWinAscent;
        descent = os2->usWinDescent;
    }
    const LONG requested = font.request.lfHeight;
    const double upem = face->units_per_EM;
    double scale;
    // A negative lfHeight asks for the em, a positive one for the whole cell, and zero for a
    // 16-pixel cell. With 2048 units per em and ascent plus descent of 2560, -16 gives an em of 16
    // pixels, while 20 gives a scale of 20/2560 and so also an em of 16.
    if (requested < 0)
        scale = -double(requested) / upem;
    else
        scale = (requested > 0 ? requested : 16) / std::max(1.0, ascent + descent);
    f.em = scale * upem;
    // The size is in 26.6 fixed point, so an em of 16 pixels is passed as 1024. At 72 dpi a point
    // equals a pixel, and the zero width means the same as the height.
    FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(std::lround(f.em * 64)), 72, 72);
    TEXTMETRICW& m = f.metrics;
    // The cell is rounded as a whole and the descent on its own, so that a requested cell
    // height comes out exactly.
    m.tmHeight = static_cast<LONG>(std::lround((ascent + descent) * scale));
    m.tmDescent = static_cast<LONG>(std::lround(descent * scale));
    // Taken as the remainder so that ascent and descent always add up to tmHeight. A cell of 18.4
    // + 4.4 gives height 23, descent 4 and ascent 19, where rounding the ascent alone would give
    // 18 and lose a row.
    m.tmAscent = m.tmHeight - m.tmDescent;
    // The part of the cell above the em, held at zero when the em is taller than the cell.
    m.tmInternalLeading = std::max<LONG>(0, m.tmHeight - static_cast<LONG>(std::lround(f.em)));
    if (hhea)
    {
        // The line gap counts only as far as the chosen cell has not already used it up. With a
        // gap of 100, a cell of 2300 units and an hhea height of 2250, 50 units remain; a negative
        // rest becomes zero.
        const double gap = hhea->Line_Gap - ((ascent + descent) - (hhea->Ascender - hhea->Descender));
        m.tmExternalLeading = std::max<LONG>(0, static_cast<LONG>(std::lround(gap * scale)));
    }
    // Without a usable OS/2 table, half the widest advance stands in for the average width.
    m.tmAveCharWidth = static_cast<LONG>(std::lround(
        (os2 && os2->version != 0xFFFF ? os2->xAvgCharWidth : face->max_advance_width / 2) * scale));
    m.tmMaxCharWidth = static_cast<LONG>(std::lround(face->max_advance_width * scale));
    // The requested weight is reported even if the file's own differs; the file's bold flag
    // decides only when the request leaves the weight open.
    m.tmWeight = font.request.lfWeight > 0 ? font.request.lfWeight
                                           : (face->style_flags & FT_STYLE_FLAG_BOLD ? 700 : 400);
    m.tmDigitizedAspectX = m.tmDigitizedAspectY = 96;
    m.tmFirstChar = 0x20;
    m.tmLastChar = 0xFFFC;
    m.tmDefaultChar = 0x1F;
    m.tmBreakChar = 0x20;
    m.tmItalic = font.request.lfItalic ? 1 : 0;
    m.tmUnderlined = font.request.lfUnderline ? 1 : 0;
    m.tmStruckOut = font.request.lfStrikeOut ? 1 : 0;
    // TMPF_FIXED_PITCH has the opposite sense to its name in GDI: the bit is set for a font of
    // variable pitch, which is why a fixed-width face gets 0 here.
    m.tmPitchAndFamily =
        static_cast<BYTE>(TMPF_TRUETYPE | TMPF_VECTOR | (FT_IS_FIXED_WIDTH(face) ? 0 : TMPF_FIXED_PITCH) |
                          (FT_IS_FIXED_WIDTH(face) ? 0x30 : 0x20));
    m.tmCharSet = font.request.lfCharSet;
    // FreeType's underline position is negative below the baseline, hence the sign. Both values
    // are at least one pixel, so that small sizes still show a line and it never sits on the
    // baseline itself.
    f.underlinePosition = std::max(1, static_cast<int>(std::lround(-face->underline_position * scale)));
    f.underlineThickness = std::max(1, static_cast<int>(std::lround(face->underline_thickness * scale)));
    f.path = font.path;
    f.faceIndex = font.faceIndex;
    // The resolved family name comes first, then the name in the file, then an empty one;
    // family_name may be null in FreeType.
    f.line.family = !font.family.empty() ? font.family : (face->family_name ? face->family_name : "");
    f.line.weight = font.request.lfWeight > 0 ? static_cast<int>(font.request.lfWeight) : 400;
    f.line.italic = font.request.lfItalic != 0;
    f.line.em = f.em;
    return &f;
}

// Faces that a line links to for characters its own face lacks, opened once.
FT_Face LinkedFace(const std::string& path, int index)
{
    // Failures are stored as null too, so an unreadable linked file costs one attempt. The faces
    // are shared by all fonts that link to them and stay open, so a caller must not close one or
    // rely on its current size.
    static std::map<std::pair<std::string, int>, FT_Face> faces;
    const auto key = std::make_pair(path, index);
    if (const auto it = faces.find(key); it != faces.end())
        return it->second;
    FT_Face face = nullptr;
    if (!Library() || path.empty() || FT_New_Face(Library(), path.c_str(), index, &face) != 0)
        face = nullptr;
    faces.emplace(key, face);
    return face;
}

// The FreeType face that draws a run, at the run's size; null when its file cannot be read.
FT_Face FaceOfRun(FontFace& f, const GlyphRun& run)
{
    FT_Face face = run.fontPath == f.path && run.faceIndex == f.faceIndex
                       ? f.face
                       : LinkedFace(run.fontPath, run.faceIndex);
    // A linked face may have been left at another font's size by an earlier run, so its size is
    // set on each use. The font's own face keeps the size that FaceOf gave it.
    if (face && face != f.face)
        FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(std::lround(run.em * 64)), 72, 72);
    return face;
}

// mark is the index of the character whose left and right edges the layout should report for an
// underline, or -1 for none.
LaidLine Lay(FontFace& f, std::wstring_view text, int mark = -1)
{
    return LayOutLine(f.line, text, mark);
}

// Measures with the same layout that DrawRun paints from, so that breaking, alignment and extents
// agree with the drawn line.
int Width(FontFace& f, std::wstring_view text)
{
    return Lay(f, text).width;
}

// The device boxes of a line's underlines: the whole line for an underlined font, else the
// marked character.
std::vector<RECT> Underlines(const FontFace& f, const LaidLine& line, int x, int y, bool marked)
{
    // The baseline lies tmAscent below the top of the cell. With y = 100, an ascent of 13 and a
    // position of 2, the underline starts at row 115.
    const int top = y + f.metrics.tmAscent + f.underlinePosition;
    if (f.metrics.tmUnderlined)
        return {RECT{x, top, x + line.width, top + f.underlineThickness}};
    // A mark without width gives no box. An underlined font has returned already, so its mark is
    // never drawn a second time.
    if (marked && line.markRight > line.markLeft)
        return {RECT{x + line.markLeft, top, x + line.markRight, top + f.underlineThickness}};
    return {};
}

// The same line on a printer's page, glyph for glyph where the layout put them, so what was
// measured is what is printed.
bool PrintRun(DcObject& dc, FontFace& f, const LaidLine& line, int x, int y, const Region& area,
              const std::optional<Region>& clip, bool marked, double angle)
{
    const TEXTMETRICW& m = f.metrics;
    // The background goes onto the page before the glyphs, or it would cover them. If the printer
    // refuses the fill, the line is given up.
    if (dc.state.bkMode == OPAQUE)
    {
        Paint back;
        back.kind = Paint::Kind::Solid;
        back.color = PixelOf(dc.state.background);
        if (!FillLogical(dc, clip ? Region::Combine(area, *clip, Region::Op::And) : area, back, R2_COPYPEN))
            return false;
    }
    PrintedLine printed;
    printed.runs = line.runs;
    printed.angle = angle;
    // The page wants the start of the baseline, not the corner of the cell, so the step of
    // tmAscent down the cell is turned with the text. At 90 degrees it becomes a step to the
    // right: x + tmAscent, y.
    printed.x = x + m.tmAscent * std::sin(angle);
    printed.y = y + m.tmAscent * std::cos(angle);
    printed.color = dc.state.text;
    // Underlines are upright rectangles, so a turned line goes out without them.
    if (angle == 0)
        printed.underlines = Underlines(f, line, x, y, marked);
    Region visible = Visible(dc, Region(RECT{0, 0, dc.resolution.cx, dc.resolution.cy}));
    if (clip)
        visible = Region::Combine(visible, *clip, Region::Op::And);
    // Nothing visible counts as success and the printer is not called.
    return visible.Empty() || dc.printer->ShowLine(printed, visible);
}

// One line of text with its reference point (top-left of the unrotated cell) at (x, y),
// clipped to clip (device coordinates) when given. underline: the index of one character
// to underline, or -1.
bool DrawRun(DcObject& dc, FontFace& f, int x, int y, std::wstring_view text, const RECT* clip, int underline)
{
    // lfEscapement is in tenths of a degree, so 900 becomes pi/2. Without a selected font the
    // stock font is in use, which is never turned.
    const double angle = dc.state.font ? dc.state.font->request.lfEscapement / 10.0 * kPi / 180.0 : 0.0;
    const double c = std::cos(angle), s = std::sin(angle);
    // Whole turns count as upright, so 3600 takes the exact path with underlines and no matrix.
    const bool rotated = dc.state.font && dc.state.font->request.lfEscapement % 3600 != 0;
    const TEXTMETRICW& m = f.metrics;
    const LaidLine line = Lay(f, text, underline);
    const int width = line.width;
    // The four corners of the cell turned about (x, y). Device y grows downwards, so the
    // subtracted sine makes positive angles run counter-clockwise.
    Region area = Region::Polygon({{double(x), double(y)},
                                   {x + width * c, y - width * s},
                                   {x + width * c + m.tmHeight * s, y - width * s + m.tmHeight * c},
                                   {x + m.tmHeight * s, double(y) + m.tmHeight * c}});
    // Upright text uses a plain rectangle, whose edges are whole pixels and do not depend on how a
    // polygon is rasterised.
    if (!rotated)
        area = Region(RECT{x, y, x + width, y + m.tmHeight});
    const std::optional<Region> clipRegion = clip ? std::optional<Region>(Region(*clip)) : std::nullopt;
    // A printer has no pixels to blend into, so it leaves before any coverage is built.
    if (dc.printer)
        return PrintRun(dc, f, line, x, y, area, clipRegion, underline >= 0, rotated ? angle : 0.0);
    if (dc.state.bkMode == OPAQUE)
    {
        Paint back;
        back.kind = Paint::Kind::Solid;
        back.color = PixelOf(dc.state.background);
        FillLogical(dc, clipRegion ? Region::Combine(area, *clipRegion, Region::Op::And) : area, back,
                    R2_COPYPEN);
    }
    // Glyph coverage over the line's box, the larger value where glyphs overlap.
    RECT box = area.Box();
    // Glyphs may reach outside their cell, as slanted or stacked ones do, so the coverage box gets
    // a margin of one widest character at each side and one line height above and below.
    box.left -= m.tmMaxCharWidth;
    box.top -= m.tmHeight;
    box.right += m.tmMaxCharWidth;
    box.bottom += m.tmHeight;
    const int bw = box.right - box.left, bh = box.bottom - box.top;
    // Bounds the memory for one line before it is allocated. An empty box or one over the limit
    // ends here with success, after the background but without glyphs.
    if (bw <= 0 || bh <= 0 || size_t(bw) * size_t(bh) > kGdiMaxBitmapBytes / 4)
        return true;
    std::vector<uint8_t> coverage(size_t(bw) * bh, 0);
    const double baseX = x + m.tmAscent * s, baseY = y + m.tmAscent * c;
    // FreeType wants 16.16 fixed point with y upwards, where this is a counter-clockwise turn. At
    // 90 degrees the entries are 0, -65536, 65536 and 0.
    FT_Matrix matrix{
        static_cast<FT_Fixed>(std::lround(c * 65536)), static_cast<FT_Fixed>(std::lround(-s * 65536)),
        static_cast<FT_Fixed>(std::lround(s * 65536)), static_cast<FT_Fixed>(std::lround(c * 65536))};
    // Marks outside the box are dropped, which keeps the index inside the buffer. Taking the
    // maximum lets overlapping glyphs merge without a darker seam.
    auto mark = [&](int px, int py, uint8_t value)
    {
        if (px < box.left || py < box.top || px >= box.right || py >= box.bottom)
            return;
        uint8_t& cell = coverage[size_t(py - box.top) * bw + (px - box.left)];
        cell = std::max(cell, value);
    };
    for (const GlyphRun& run : line.runs)
    {
        // A run whose file cannot be opened is left out, while the other runs keep their places
        // because positions come from the layout.
        FT_Face face = FaceOfRun(f, run);
        if (!face)
            continue;
        for (const GlyphRun::Glyph& glyph : run.glyphs)
        {
            // Along the baseline (c, -s) and below it (s, c).
            const double ox = baseX + glyph.x * c + glyph.y * s, oy = baseY - glyph.x * s + glyph.y * c;
            // Splits the position into a whole pixel and a fraction that FreeType renders into the
            // glyph. 10.75 gives pixel 10 and 48/64; floor makes -0.25 into pixel -1 and 48/64, so
            // the fraction is never negative. The y part changes sign because FreeType's y points
            // up.
            const int ix = static_cast<int>(std::floor(ox)), iy = static_cast<int>(std::floor(oy));
            FT_Vector delta{static_cast<FT_Pos>(std::lround((ox - ix) * 64)),
                            static_cast<FT_Pos>(-std::lround((oy - iy) * 64))};
            // The transform is stored in the face and applied when the glyph loads, so it has to
            // be set before FT_Load_Glyph and again for each glyph.
            FT_Set_Transform(face, rotated ? &matrix : nullptr, &delta);
            if (FT_Load_Glyph(face, glyph.index, FT_LOAD_RENDER) != 0)
                continue;
            const FT_Bitmap& bitmap = face->glyph->bitmap;
            // bitmap_left counts right from the origin and bitmap_top counts up from it, hence the
            // subtraction for the top row.
            const int left = ix + face->glyph->bitmap_left, top = iy - face->glyph->bitmap_top;
            for (unsigned row = 0; row < bitmap.rows; ++row)
            {
                // pitch is the byte distance between rows and may include padding or be negative,
                // so rows are found by it and not by the width.
                const unsigned char* pixels = bitmap.buffer + ptrdiff_t(row) * bitmap.pitch;
                for (unsigned col = 0; col < bitmap.width; ++col)
                {
                    // Grey bitmaps carry coverage directly; one-bit ones hold the leftmost pixel
                    // in the highest bit, so column 10 is byte 1, mask 0x20. Other pixel modes
                    // leave no marks.
                    uint8_t value = 0;
                    if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY)
                        value = pixels[col];
                    else if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO)
                        value = (pixels[col / 8] & (0x80 >> (col % 8))) ? 255 : 0;
                    if (value)
                        mark(left + int(col), top + int(row), value);
                }
            }
        }
        // The face outlives this call and is shared through the caches, so the last glyph's
        // transform must not leak into its next user.
        FT_Set_Transform(face, nullptr, nullptr);
    }
    // Underlines join the glyph coverage at full strength, so that text and line are blended onto
    // the surface in one pass.
    if (!rotated)
        for (const RECT& r : Underlines(f, line, x, y, underline >= 0))
            for (int py = r.top; py < r.bottom; ++py)
                for (int px = r.left; px < r.right; ++px)
                    mark(px, py, 255);
    // Cutting to the box first also guarantees that each visible pixel has a cell in coverage,
    // which the loop below indexes without a check.
    Region visible = Visible(dc, Region(box));
    if (clipRegion)
        visible = Region::Combine(visible, *clipRegion, Region::Op::And);
    const uint32_t fore = PixelOf(dc.state.text);
    Access(dc, visible,
           [&](const PixelView& view, const RECT& vb)
           {
               for (const Region::Band& band : visible.Bands())
                   for (int py = band.top; py < band.bottom; ++py)
                       for (const auto& [x0, x1] : band.spans)
                           for (int px = x0; px < x1; ++px)
                           {
                               const uint32_t a = coverage[size_t(py - box.top) * bw + (px - box.left)];
                               if (!a)
                                   continue;
                               uint32_t& d = view.At(px - vb.left, py - vb.top);
                               uint32_t out = 0;
                               for (int shift = 0; shift < 24; shift += 8)
                               {
                                   const uint32_t fg = fore >> shift & 0xFF, bg = d >> shift & 0xFF;
                                   // Weighted mean of text and background with rounding. Text 0
                                   // over background 200 at coverage 64 gives (200 * 191 + 127) /
                                   // 255 = 150, and coverage 255 gives exactly the text colour.
                                   out |= ((fg * a + bg * (255 - a) + 127) / 255) << shift;
                               }
                               // Only the three colour bytes are rebuilt; the top byte of a
                               // touched pixel becomes zero.
                               d = out;
                           }
           });
    return true;
}

// Both the DC and the face are needed, so callers test only the returned DC: when it is not null,
// face is valid too. The last error tells a dead handle from a font that could not be opened.
DcObject* TextDc(HDC hdc, FontFace*& face)
{
    DcObject* dc = LiveDc(hdc);
    if (!dc)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    FontObject* font = FontOf(*dc);
    face = font ? FaceOf(*font) : nullptr;
    if (!face)
    {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    return dc;
}

struct Line
{
    std::wstring text;
    // Index into text after prefixes are removed, not into the caller's string; -1 for none.
    int underline = -1;
};

// The lines of DrawTextW's text with prefixes taken out, before word breaking.
std::vector<Line> SplitText(std::wstring_view text, UINT format)
{
    std::vector<Line> lines(1);
    for (size_t i = 0; i < text.size(); ++i)
    {
        const wchar_t ch = text[i];
        if (ch == L'\r' || ch == L'\n')
        {
            // On a single line the break characters vanish without leaving a space, so "a",
            // newline, "b" becomes "ab".
            if (format & DT_SINGLELINE)
                continue;
            // A CR LF pair is one break, while a lone CR or LF is one as well.
            if (ch == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n')
                ++i;
            lines.emplace_back();
            continue;
        }
        if (ch == L'&' && !(format & DT_NOPREFIX))
        {
            // A doubled ampersand skips the first and lets the second fall through as an ordinary
            // character.
            if (i + 1 < text.size() && text[i + 1] == L'&')
                ++i;
            else
            {
                // The marked character is appended next, so its index is the present length.
                // "&File" gives "File" with mark 0; a later prefix on the same line replaces an
                // earlier one, and a trailing ampersand is just dropped.
                if (i + 1 < text.size())
                    lines.back().underline = static_cast<int>(lines.back().text.size());
                continue;
            }
        }
        if (ch == L'\t' && (format & DT_EXPANDTABS))
        {
            // Tab stops are every eight characters, not pixels: "abc" gets five spaces, and a text
            // already at a stop gets eight.
            lines.back().text.append(8 - lines.back().text.size() % 8, L' ');
            continue;
        }
        lines.back().text += text[i];
    }
    return lines;
}

// Greedy breaking at spaces. With room for "one two" only, "one two three" gives "one two" and
// "three". A single word wider than width stays whole, so a piece can exceed it.
std::vector<Line> BreakWords(FontFace& f, const Line& line, int width)
{
    std::vector<Line> out;
    const std::wstring_view text = line.text;
    const size_t n = text.size();
    size_t start = 0;
    // The body runs at least once, so that an empty line yields an empty piece and blank lines
    // keep their height.
    do
    {
        // The first word always, then every following word that still fits.
        size_t fit = start;
        while (fit < n && text[fit] != L' ')
            ++fit;
        while (fit < n)
        {
            size_t next = fit;
            while (next < n && text[next] == L' ')
                ++next;
            size_t end = next;
            while (end < n && text[end] != L' ')
                ++end;
            // Measures from the start of the piece, since shaping and spaces make the sum of word
            // widths unreliable. When only spaces follow, the piece ends before them.
            if (end == next || Width(f, text.substr(start, end - start)) > width)
                break;
            fit = end;
        }
        Line piece;
        piece.text = std::wstring(text.substr(start, fit - start));
        // Moves the mark into the piece that holds it: mark 4 in a piece starting at 4 becomes 0.
        // A mark on a space dropped at the break is lost.
        if (line.underline >= static_cast<int>(start) && line.underline < static_cast<int>(fit))
            piece.underline = line.underline - static_cast<int>(start);
        out.push_back(std::move(piece));
        start = fit;
        while (start < n && text[start] == L' ')
            ++start;
    } while (start < n);
    return out;
}

void Ellipsize(FontFace& f, Line& line, int width)
{
    if (Width(f, line.text) <= width)
        return;
    // Removes characters from the end and measures anew each time with the dots. If even the dots
    // do not fit, the text ends up as the dots alone.
    while (!line.text.empty() && Width(f, line.text + L"...") > width)
        line.text.pop_back();
    line.text += L"...";
    // The size less three is the number of characters kept, so a mark at or beyond it belonged to
    // the removed part.
    if (line.underline >= static_cast<int>(line.text.size()) - 3)
        line.underline = -1;
}
} // namespace

FontObject* FontOf(DcObject& dc)
{
    if (dc.state.font)
        return dc.state.font;
    // The stock font: the system's sans-serif face in a 16-pixel cell.
    static FontObject* fallback = []
    {
        auto* font = new FontObject;
        font->request.lfWeight = 400;
        // With its path cleared, the font fails in FaceOf, and text calls then report the missing
        // file.
        if (!ResolveFont(font->request, *font))
            font->path.clear();
        return font;
    }();
    return fallback;
}
} // namespace snap::gdi

using namespace snap::gdi;

BOOL TextOutW(HDC hdc, int x, int y, LPCWSTR text, int count)
{
    std::lock_guard guard(Lock());
    FontFace* face = nullptr;
    DcObject* dc = TextDc(hdc, face);
    // A count of zero is valid and succeeds without drawing, even when text is null.
    if (!dc || (count > 0 && !text) || count < 0)
        return FALSE;
    if (count > 0 && !DrawRun(*dc, *face, x, y, std::wstring_view(text, size_t(count)), nullptr, -1))
        return FALSE;
    return TRUE;
}

int DrawTextW(HDC hdc, LPCWSTR text, int count, LPRECT rect, UINT format)
{
    std::lock_guard guard(Lock());
    FontFace* face = nullptr;
    DcObject* dc = TextDc(hdc, face);
    if (!dc || !rect || (!text && count != 0))
        return 0;
    // A negative count means that the text ends at its null character.
    const std::wstring_view all =
        count < 0 ? std::wstring_view(text) : std::wstring_view(text, size_t(count));
    const int width = rect->right - rect->left;
    std::vector<Line> lines;
    for (const Line& line : SplitText(all, format))
    {
        // DT_SINGLELINE overrides word breaking.
        if ((format & DT_WORDBREAK) && !(format & DT_SINGLELINE))
            for (Line& piece : BreakWords(*face, line, width))
                lines.push_back(std::move(piece));
        else
            lines.push_back(line);
    }
    // SplitText yields one empty line for empty text; removing it makes the height zero.
    if (all.empty())
        lines.clear();
    if (format & DT_END_ELLIPSIS)
        for (Line& line : lines)
            Ellipsize(*face, line, width);
    const int lineHeight = face->metrics.tmHeight;
    const int total = lineHeight * static_cast<int>(lines.size());
    if (format & DT_CALCRECT)
    {
        int widest = 0;
        for (const Line& line : lines)
            widest = std::max(widest, Width(*face, line.text));
        // The right edge moves to the widest line, inwards or outwards. Only an empty text under
        // DT_WORDBREAK keeps the given width, as long as that is not negative.
        if (!(format & DT_WORDBREAK) || widest > width || !lines.empty())
            rect->right = rect->left + widest;
        rect->bottom = rect->top + total;
        return total;
    }
    int y = rect->top;
    // Vertical alignment applies to single lines only. A 16-pixel line in a 40-pixel rectangle
    // starts 12 pixels down when centred; a line taller than the rectangle starts above it.
    if (format & DT_SINGLELINE)
    {
        if (format & DT_VCENTER)
            y = rect->top + (rect->bottom - rect->top - total) / 2;
        else if (format & DT_BOTTOM)
            y = rect->bottom - total;
    }
    const RECT clip = *rect;
    for (const Line& line : lines)
    {
        const int w = Width(*face, line.text);
        int x = rect->left;
        if (format & DT_CENTER)
            x = rect->left + (width - w) / 2;
        else if (format & DT_RIGHT)
            x = rect->right - w;
        if (!DrawRun(*dc, *face, x, y, line.text, (format & DT_NOCLIP) ? nullptr : &clip, line.underline))
            return 0;
        y += lineHeight;
    }
    // Measured from the top of the rectangle to the bottom of the last line, so the centred
    // 16-pixel line in 40 pixels returns 28 and not 16.
    if (format & (DT_VCENTER | DT_BOTTOM))
        return y - rect->top;
    return total;
}

BOOL GetTextExtentPoint32W(HDC hdc, LPCWSTR text, int count, SIZE* size)
{
    std::lock_guard guard(Lock());
    FontFace* face = nullptr;
    DcObject* dc = TextDc(hdc, face);
    if (!dc || !size || count < 0 || (count > 0 && !text))
        return FALSE;
    size->cx = count > 0 ? Width(*face, std::wstring_view(text, size_t(count))) : 0;
    // The height is that of the font's cell, even for an empty text.
    size->cy = face->metrics.tmHeight;
    return TRUE;
}

BOOL GetTextMetricsW(HDC hdc, TEXTMETRICW* metrics)
{
    std::lock_guard guard(Lock());
    FontFace* face = nullptr;
    DcObject* dc = TextDc(hdc, face);
    if (!dc || !metrics)
        return FALSE;
    *metrics = face->metrics;
    return TRUE;
}

COLORREF SetTextColor(HDC hdc, COLORREF color)
{
    std::lock_guard guard(Lock());
    DcObject* dc = LiveDc(hdc);
    // Keeps the three colour bytes and hands back the colour that was set before, so a caller can
    // restore it.
    return dc ? std::exchange(dc->state.text, color & 0xFFFFFF) : CLR_INVALID;
}

COLORREF GetTextColor(HDC hdc)
{
    std::lock_guard guard(Lock());
    DcObject* dc = LiveDc(hdc);
    return dc ? dc->state.text : CLR_INVALID;
}

COLORREF SetBkColor(HDC hdc, COLORREF color)
{
    std::lock_guard guard(Lock());
    DcObject* dc = LiveDc(hdc);
    return dc ? std::exchange(dc->state.background, color & 0xFFFFFF) : CLR_INVALID;
}

COLORREF GetBkColor(HDC hdc)
{
    std::lock_guard guard(Lock());
    DcObject* dc = LiveDc(hdc);
    return dc ? dc->state.background : CLR_INVALID;
}

int SetBkMode(HDC hdc, int mode)
{
    std::lock_guard guard(Lock());
    DcObject* dc = LiveDc(hdc);
    if (!dc || (mode != TRANSPARENT && mode != OPAQUE))
        return 0;
    // An unknown mode is refused above with the state untouched.
    return std::exchange(dc->state.bkMode, mode);
}

int GetBkMode(HDC hdc)
{
    std::lock_guard guard(Lock());
    DcObject* dc = LiveDc(hdc);
    return dc ? dc->state.bkMode : 0;
}
