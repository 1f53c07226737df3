// What the document writer asks of a PDF font object. The font objects themselves (the
// standard-14, simple TrueType and composite fonts) implement this interface in the font
// library, which also installs the factory that makes them (SetPdfFontFactory); without a
// factory no font can be added and text cannot be drawn.
//
// Ownership: the exporter owns every font it added and deletes it when it is destroyed;
// a font's dictionary and objects belong to the document's object table.
// Threads: the thread that builds the document.
#pragma once

#include "pdf/writer/PdfObjectDataBase.h"

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

struct tagLOGFONTW;
typedef tagLOGFONTW LOGFONTW;

namespace PDFExport
{
class CPdfFontInfo;
class CPdfPageResource;
class IPdfExportOptions;

class ITextFont;

// One glyph of laid-out text in 1/1000 em: its two-byte code, the width the font
// dictionary gives that code, the advance the layout gives it (kerning and shaping
// included) and how far along the line the layout moves it from the pen (a mark over
// its base).
struct PdfLaidOutGlyph
{
    uint16_t code = 0;
    int width = 0;
    double advance = 0.0;
    double xOffset = 0.0;
    // On the first glyph of a cluster whose glyphs' own texts do not read back as its
    // characters (a ligature read as its presentation form, a character in several pieces):
    // the characters, for an /ActualText span over this glyph and the next ones.
    std::u16string actualText;
    uint32_t actualTextGlyphs = 0;
};

// Glyphs of one font, in the order they stand on the line from left to right.
struct PdfTextRun
{
    ITextFont* font = nullptr; // the font's own or one it links to; not owned
    std::vector<PdfLaidOutGlyph> glyphs;
};

class ITextFont
{
public:
    virtual ~ITextFont() = default;

    // A standard-14 font (one-byte codes, nothing embedded).
    virtual int IsStandardFont() const = 0;
    // A simple TrueType font (one-byte codes).
    virtual int IsSimpleTrueType() const = 0;
    // The value under key in the font dictionary, or null.
    virtual CPdfItem* GetDictItem(std::string_view key) = 0;
    // Records ch as used (a UTF-16 unit for simple fonts, a code point for composite
    // ones). With code given, ch's code (one byte for simple fonts, two for composite
    // ones) is stored there; 0 when the font cannot encode ch.
    virtual int AddUsedChar(uint32_t ch, int32_t* code, int flag) = 0;
    // The character code that the font's information object gives for glyph; false
    // without an information object or a code.
    virtual bool GetCodeOfGlyph(uint32_t glyph, uint32_t& code) = 0;
    // Writes the objects that depend on the characters used (widths, encoding, ToUnicode,
    // font file). 1 on success.
    virtual int WriteFontResources(IPdfObjectDataBase* table, const IPdfExportOptions* options) = 0;
    // Lays out one line of text (UTF-16) in visual order, characters the font lacks drawn
    // with fonts that have them: 1 with runs filled, 0 when the text cannot be shown (the
    // characters are recorded as used either way), -1 for a font that does not lay out
    // text (the caller then encodes it unit by unit).
    virtual int LayoutText(std::u16string_view, std::vector<PdfTextRun>&) { return -1; }
    // Adds the characters that no installed font could draw in text laid out so far.
    virtual void GetCharsWithoutFont(std::set<uint32_t>&) const {}
};

// Makes the PDF font for info (request null for a standard-14 font), registers it in
// resources (AddDocumentFont) and returns its resource name with font set; an empty name
// and a null font on failure.
using PdfFontFactory = std::string (*)(CPdfPageResource& resources, ITextFont*& font, CPdfFontInfo* info,
                                       const LOGFONTW* request);

// Process-wide; installed once before documents are built. Null removes it.
void SetPdfFontFactory(PdfFontFactory factory);
PdfFontFactory GetPdfFontFactory();
} // namespace PDFExport
