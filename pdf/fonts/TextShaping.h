// Text layout for the PDF fonts: the bidirectional levels of a line (FriBidi), the visual
// order of its pieces, and glyphs shaped from characters (HarfBuzz) over a TrueType font's
// bytes.
//
// Text is UTF-32, one code point a unit; clusters are indices into it. Glyph metrics are in
// the font's design units (GetUnitsPerEm per em).
// Bad input: font bytes are outside input, read by HarfBuzz, which checks them; bytes it
// cannot read give a shaper without glyphs (every character then maps to glyph 0).
// Ownership: a shaper reads the bytes it was made with, which must outlive it.
// Threads: a shaper belongs to one thread; the free functions share nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct hb_blob_t;
struct hb_face_t;
struct hb_font_t;

namespace PDFExport
{
// Embedding levels by the Unicode bidirectional algorithm, the paragraph's direction taken
// from its first strong character (left to right without one): even levels run left to
// right, odd ones right to left.
std::vector<uint8_t> GetBidiLevels(const std::u32string& text);

// The order in which pieces of a line with these levels stand from left to right (rule L2:
// from the highest level down to the lowest odd one, every stretch at that level or above
// is reversed).
std::vector<size_t> GetVisualOrder(const std::vector<uint8_t>& levels);

// A combining mark, a joiner or a variation selector: it belongs to the character before
// it and is drawn with that one's font.
bool ContinuesCluster(uint32_t ch);
// Drawn by no glyph where a font lacks one (format controls, joiners, selectors).
bool IsDefaultIgnorable(uint32_t ch);

struct ShapedGlyph
{
    uint32_t glyph = 0;
    uint32_t cluster = 0; // the first character of text it stands for
    // Along the line only: PDF readers take a glyph moved off the baseline for a line of
    // its own, so marks keep the height their font gives them.
    int32_t xAdvance = 0;
    int32_t xOffset = 0;
};

class CTextShaper
{
public:
    CTextShaper(const uint8_t* data, size_t length);
    CTextShaper(const CTextShaper&) = delete;
    CTextShaper& operator=(const CTextShaper&) = delete;
    ~CTextShaper();

    unsigned GetUnitsPerEm() const { return m_unitsPerEm; }
    // The glyph the font's character map gives ch, 0 without one.
    uint32_t GetGlyph(uint32_t ch) const;
    // The glyph's own advance (its horizontal metrics).
    int32_t GetAdvance(uint32_t glyph) const;
    // Shapes text[start, start + length) in the given direction, the rest of text as
    // context; glyphs come in visual order (right to left text reversed).
    std::vector<ShapedGlyph> Shape(const std::u32string& text, size_t start, size_t length,
                                   bool rightToLeft) const;

private:
    hb_blob_t* m_blob = nullptr;
    hb_face_t* m_face = nullptr;
    hb_font_t* m_font = nullptr;
    unsigned m_unitsPerEm = 1000;
};
} // namespace PDFExport
