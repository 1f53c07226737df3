/*
 * Measures and draws text with FreeType, using font bytes obtained through the layer's GDI font
 * objects. The public functions take one lock, fetch a cached face and set its pixel size before
 * they read metrics or glyphs. That size lives in the shared face, so each call has to set it
 * again. Measuring and drawing use the same line breaking and the same whole-pixel advances, which
 * keeps their widths equal.
 */
#include "platform/win32/gdi/TextExtent.h"

#include <algorithm>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

namespace
{
struct Face
{
    // FreeType reads the font from this memory without copying it, so the bytes must live as long
    // as the face.
    GdiFontBytes bytes; // shared with the layer's font objects
    FT_Face face = nullptr;
};

// The public functions hold this for their whole run; the helpers expect it to be held already. It
// also covers the size and glyph slot inside each cached face.
std::mutex g_lock;
FT_Library g_library = nullptr;
std::map<std::tuple<std::wstring, LONG, BYTE>, std::unique_ptr<Face>> g_faces;

// The face of the font, read once through the layer's font objects.
FT_Face FaceOf(const LOGFONTW& font)
{
    if (!g_library && FT_Init_FreeType(&g_library) != 0)
        return nullptr;
    // Height is not part of the key: one face serves all heights, and SizedFace scales it.
    const auto key = std::make_tuple(std::wstring(font.lfFaceName), font.lfWeight, font.lfItalic);
    auto& slot = g_faces[key];
    // A slot whose face is null records a failed read, so that font is not tried again.
    if (slot)
        return slot->face;
    slot = std::make_unique<Face>();
    LOGFONTW request = font;
    request.lfHeight = 0;
    const HDC dc = CreateCompatibleDC(nullptr);
    const HFONT handle = CreateFontIndirectW(&request);
    if (dc && handle)
    {
        const HGDIOBJ old = SelectObject(dc, handle);
        if (!GetFontBytes(dc, 0, slot->bytes))
            slot->bytes = {};
        // The font has to be deselected before DeleteObject below.
        SelectObject(dc, old);
    }
    if (handle)
        DeleteObject(handle);
    if (dc)
        DeleteDC(dc);
    if (slot->bytes.size != 0 &&
        FT_New_Memory_Face(g_library, slot->bytes.data, static_cast<FT_Long>(slot->bytes.size), 0,
                           &slot->face) != 0)
        slot->face = nullptr;
    return slot->face;
}

// The face at the font's height; null when it cannot be read.
FT_Face SizedFace(const LOGFONTW& font)
{
    FT_Face face = FaceOf(font);
    if (!face)
        return nullptr;
    FT_UInt em = 13;
    if (font.lfHeight < 0)
        em = static_cast<FT_UInt>(-font.lfHeight);
    else if (font.lfHeight > 0)
    {
        const long cell = face->ascender - face->descender;
        // Scales the cell height to an em, rounding to nearest. With 2048 units per em, ascender
        // 1900 and descender -500, the cell is 2400 units, so lfHeight 16 gives (32768 + 1200) /
        // 2400 = 14.
        em = cell > 0 ? static_cast<FT_UInt>(
                            (static_cast<long>(font.lfHeight) * face->units_per_EM + cell / 2) / cell)
                      : static_cast<FT_UInt>(font.lfHeight);
    }
    if (FT_Set_Pixel_Sizes(face, 0, std::max<FT_UInt>(em, 1)) != 0)
        return nullptr;
    return face;
}

int LineHeight(FT_Face face)
{
    // Metrics are in 1/64 pixel; adding 32 before the shift rounds to nearest. Ascender 832 and
    // descender -192 give 1056 >> 6 = 16.
    return static_cast<int>((face->size->metrics.ascender - face->size->metrics.descender + 32) >> 6);
}

int Advance(FT_Face face, wchar_t c)
{
    // A character that fails to load counts as 0 wide, and DrawTextLines likewise leaves its pen
    // where it was.
    if (FT_Load_Char(face, static_cast<FT_ULong>(c), FT_LOAD_DEFAULT) != 0)
        return 0;
    return static_cast<int>((face->glyph->advance.x + 32) >> 6);
}

struct Line
{
    std::wstring text;
    // Index in text of the character a mnemonic marks, or npos.
    size_t mnemonic = std::wstring::npos;
};

// The text as shown: prefixes taken out (the marked character remembered).
Line StripPrefixes(std::wstring_view text, UINT format)
{
    Line out;
    for (size_t i = 0; i < text.size(); ++i)
    {
        // A final "&" has nothing to mark and stays as text. Only the first marked character is
        // remembered: "&Save &As" becomes "Save As" with mnemonic 0.
        if (!(format & kTextNoPrefix) && text[i] == L'&' && i + 1 < text.size())
        {
            ++i;
            if (text[i] != L'&' && out.mnemonic == std::wstring::npos)
                out.mnemonic = out.text.size();
        }
        out.text.push_back(text[i]);
    }
    return out;
}

int Width(FT_Face face, std::wstring_view text)
{
    int width = 0;
    for (wchar_t c : text)
        width += Advance(face, c);
    return width;
}

std::vector<Line> BreakLines(FT_Face face, std::wstring_view text, UINT format, int width)
{
    const Line all = StripPrefixes(text, format);
    std::vector<Line> lines;
    if (format & kTextSingleLine)
    {
        Line one;
        for (size_t i = 0; i < all.text.size(); ++i)
            if (all.text[i] != L'\n' && all.text[i] != L'\r')
            {
                // Dropped line breaks shift the index: for "ab\n&c" the mnemonic moves from 3 to
                // 2.
                if (i == all.mnemonic)
                    one.mnemonic = one.text.size();
                one.text.push_back(all.text[i]);
            }
        lines.push_back(one);
        return lines;
    }
    Line current;
    int currentWidth = 0;
    size_t i = 0;
    auto flush = [&]
    {
        lines.push_back(current);
        current = Line{};
        currentWidth = 0;
    };
    // The pass at i == size flushes the last line, so empty text yields one empty line and a final
    // newline adds another.
    while (i <= all.text.size())
    {
        if (i == all.text.size())
        {
            flush();
            break;
        }
        if (all.text[i] == L'\r')
        {
            ++i;
            continue;
        }
        if (all.text[i] == L'\n')
        {
            flush();
            ++i;
            continue;
        }
        // The next word with the blanks before it.
        size_t end = i;
        // Blanks belong to the word after them, so a break before that word can drop them.
        while (end < all.text.size() && all.text[end] == L' ')
            ++end;
        while (end < all.text.size() && all.text[end] != L' ' && all.text[end] != L'\n' &&
               all.text[end] != L'\r')
            ++end;
        const std::wstring_view piece(all.text.data() + i, end - i);
        const int pieceWidth = Width(face, piece);
        // Requiring a non-empty line lets an overlong word through and guarantees progress after a
        // flush. At width 50, "aaa" (30) plus " bbb" (35) makes 65, so the line is flushed and
        // "bbb" starts the next one without its blank.
        if ((format & kTextWordBreak) && !current.text.empty() && currentWidth + pieceWidth > width)
        {
            flush();
            size_t start = i;
            while (start < end && all.text[start] == L' ')
                ++start;
            i = start;
            continue;
        }
        for (size_t k = i; k < end; ++k)
        {
            if (k == all.mnemonic)
                current.mnemonic = current.text.size();
            current.text.push_back(all.text[k]);
        }
        currentWidth += pieceWidth;
        i = end;
    }
    return lines;
}
} // namespace

namespace snap
{
SIZE MeasureTextExtent(const LOGFONTW& font, std::wstring_view text, UINT format, int width)
{
    std::lock_guard lock(g_lock);
    FT_Face face = SizedFace(font);
    if (!face)
        return SIZE{0, 0};
    const std::vector<Line> lines = BreakLines(face, text, format, width);
    int widest = 0;
    for (const Line& line : lines)
        widest = std::max(widest, Width(face, line.text));
    return SIZE{widest, LineHeight(face) * static_cast<int>(std::max<size_t>(lines.size(), 1))};
}

void DrawTextLines(const LOGFONTW& font, std::wstring_view text, UINT format, COLORREF color, uint8_t* pixels,
                   int stride, int width, int height)
{
    std::lock_guard lock(g_lock);
    FT_Face face = SizedFace(font);
    if (!face || !pixels)
        return;
    const std::vector<Line> lines = BreakLines(face, text, format, width);
    const int lineHeight = LineHeight(face);
    const int ascent = static_cast<int>((face->size->metrics.ascender + 32) >> 6);
    const int r = GetRValue(color), g = GetGValue(color), b = GetBValue(color);
    auto blend = [&](int x, int y, int coverage)
    {
        if (x < 0 || y < 0 || x >= width || y >= height || coverage <= 0)
            return;
        uint8_t* p = pixels + static_cast<size_t>(y) * stride + static_cast<size_t>(x) * 4;
        p[0] = static_cast<uint8_t>((b * coverage + p[0] * (255 - coverage)) / 255);
        p[1] = static_cast<uint8_t>((g * coverage + p[1] * (255 - coverage)) / 255);
        p[2] = static_cast<uint8_t>((r * coverage + p[2] * (255 - coverage)) / 255);
    };
    int top = 0;
    for (const Line& line : lines)
    {
        const int lineWidth = Width(face, line.text);
        int pen = 0;
        if (format & kTextCenter)
            pen = (width - lineWidth) / 2;
        else if (format & kTextRight)
            pen = width - lineWidth;
        const int baseline = top + ascent;
        for (size_t i = 0; i < line.text.size(); ++i)
        {
            if (FT_Load_Char(face, static_cast<FT_ULong>(line.text[i]), FT_LOAD_RENDER) != 0)
                continue;
            const FT_GlyphSlot glyph = face->glyph;
            const FT_Bitmap& bitmap = glyph->bitmap;
            // Bitmaps in other pixel modes are not painted, but the pen still advances past them.
            if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY)
                for (unsigned row = 0; row < bitmap.rows; ++row)
                    for (unsigned column = 0; column < bitmap.width; ++column)
                        blend(pen + glyph->bitmap_left + static_cast<int>(column),
                              baseline - glyph->bitmap_top + static_cast<int>(row),
                              bitmap.buffer[row * bitmap.pitch + column]);
            // Same rounding as Advance, so the pen ends at the width used for alignment.
            const int advance = static_cast<int>((glyph->advance.x + 32) >> 6);
            if (i == line.mnemonic)
                for (int x = 0; x < advance; ++x)
                    blend(pen + x, baseline + 1, 255);
            pen += advance;
        }
        top += lineHeight;
    }
}

SIZE FontBaseUnits(const LOGFONTW& font)
{
    std::lock_guard lock(g_lock);
    FT_Face face = SizedFace(font);
    if (!face)
        return SIZE{0, 0};
    const int letters = Width(face, L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // Adding half of 52 rounds to nearest: 390 pixels of letters give 416 / 52 = 8.
    return SIZE{(letters + 26) / 52, LineHeight(face)};
}
} // namespace snap
