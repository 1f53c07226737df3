// The PDF font objects: one font resource of the document being written. A font builds
// its dictionaries as indirect objects of the document's object table, records the
// characters that page content shows in it, turns them into the codes the content stream
// carries, and writes what depends on those characters (widths, encoding, ToUnicode,
// CIDToGIDMap, font program) when the exporter prepares its fonts before saving.
//
// Kinds (made only by the factory, CreatePdfFontForFontInfo, which InstallPdfFontFactory
// installs into the writer):
// - CPdfType1Font: a standard-14 font, nothing embedded. One-byte codes from the font's
//   encoding: WinAnsiEncoding or MacRomanEncoding (written as /Encoding), the font's own
//   built-in encoding otherwise (StandardEncoding; Symbol's and ZapfDingbats' own, with no
//   /Encoding entry). A character is encoded when the encoding has one of its glyph names.
// - CPdfTrueTypeFont: a simple TrueType font that names the system font, nothing embedded.
//   ASCII characters keep their value as code; the others get 0x80, 0x81, ... in order of
//   first use, at most 128 of them; each code gets its glyph name in /Differences (a
//   character the glyph list cannot name gets "uniXXXX"), and a ToUnicode CMap.
// - CPdfType0Font over CPdfCIDType2Font: any Unicode text with the TrueType font program
//   embedded (subset when the options and the font's licence allow; a subset carries a
//   six-letter "ABCDEF+" tag in its names), Identity-H two-byte codes, "W" widths, a
//   CIDToGIDMap stream and a ToUnicode CMap stream. The code of a character of the Basic
//   Multilingual Plane is its UTF-16 unit; a character outside it, and a shaped glyph
//   that is not a character's own (a ligature, a joined form), gets a spare code (the
//   Private Use Area first, then the surrogate range, then codes no character took), in
//   order of first use; the ToUnicode map gives every code its text. Text drawn with
//   one is laid out (LayoutText): characters it lacks go to fonts it links to, which are
//   fonts of the document too; a composite font that ends up drawing nothing leaves the
//   document when fonts are prepared, so no unused program is embedded.
//
// Sources: PdfFont.cpp the base, PdfFontStandard.cpp, PdfFontSimpleTrueType.cpp,
// PdfFontCID.cpp (codes and widths of the descendant), PdfFontProgram.cpp (its font program
// and CIDToGIDMap), PdfFontComposite.cpp and PdfFontLayout.cpp (the Type0 font),
// PdfFontFactory.cpp (making them), PdfFontNames.cpp (names and text conversion).
//
// Failures: operations answer 0, false, null or an empty name; no exception leaves this
// interface. A font whose program cannot be produced fails its preparation (the exporter's
// Save then writes no file) rather than embed an empty font file.
// Ownership: the exporter owns the font objects; the dictionaries and every object a font
// adds belong to the object table. A font holds a counted reference on its information
// object. Threads: the one that builds the document.
#pragma once

#include "pdf/fonts/PdfCMap.h"
#include "pdf/fonts/PdfFontEncoding.h"
#include "pdf/fonts/PdfFontInfo.h"
#include "pdf/writer/PdfDictionary.h"
#include "pdf/writer/TextFont.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace PDFExport
{
class CPdfBuiltInFontInfo;
class CPdfFreeTypedFontInfo;
class CPdfObject;
class CPdfPageResource;
class CTextShaper;

class CPdfFont : public ITextFont
{
public:
    CPdfFont(CPdfDictionary* dictionary, uint32_t number);
    CPdfFont(const CPdfFont&) = delete;
    CPdfFont& operator=(const CPdfFont&) = delete;
    ~CPdfFont() override;

    // The width of code in text space per unit of font size.
    virtual void GetCharWidth(uint32_t code, double& width);
    virtual double GetVerticalAdvance(uint32_t) { return 1.0; }
    // One-byte codes: the code at text and the position after it; PrevCode the one before
    // position (null at start).
    virtual const uint8_t* NextCode(const uint8_t* text, uint32_t* code);
    virtual const uint8_t* PrevCode(const uint8_t* start, const uint8_t* position, uint32_t* code);
    // The box in em (left, top, right, bottom); false, box untouched, without one.
    virtual bool GetFontBBox(double box[4]);
    virtual double GetUnderlinePosition();
    virtual double GetUnderlineThickness();
    virtual double GetAscent();
    virtual double GetDescent();
    virtual double GetLineHeight(double fontSize, int);
    // 1 when every unit of text can be encoded; else 0 with reason 1 (the font is full) or
    // 2 (a character the font cannot take).
    virtual int CanEncodeText(const char16_t* text, size_t length, int& reason);
    int IsStandardFont() const override;
    int IsSimpleTrueType() const override;
    virtual CPdfFontInfo* GetFontInfo() const { return m_fontInfo; }
    const double* GetFontMatrix() const { return m_matrix; }
    // The "BaseFont" name, or null.
    const char* GetBaseFont() const;
    // Subtype as a bit: Type0 1, Type1 2, MMType1 4, Type3 8, TrueType 16, CIDFontType0
    // 32, CIDFontType2 64; 0 otherwise.
    int GetSubtypeKind() const;
    // The resource name into "Name"; 0 when an existing "Name" is not a name.
    int SetName(const std::string& name);
    CPdfItem* GetDictItem(std::string_view key) override;
    // The Windows character set of the characters used.
    virtual uint8_t GetCharset();
    virtual void SetFontInfo(CPdfFontInfo* info);
    virtual int IsEmbedded() const { return 0; }
    int WriteFontResources(IPdfObjectDataBase*, const IPdfExportOptions*) override { return 1; }
    int AddUsedChar(uint32_t, int32_t* code, int) override;
    bool GetCodeOfGlyph(uint32_t glyph, uint32_t& code) override;
    // Widths in 1/1000 em, not scaled.
    virtual bool GetUnicodeCharWidth(uint32_t, double& width);
    virtual bool GetCodeWidth(uint32_t code, double& width);

    uint32_t GetObjectNumber() const { return m_number; }
    // The dictionary is no longer the font's (its object left the table).
    void DetachDictionary() { m_dictionary = nullptr; }
    CPdfDictionary* GetDictionary() const { return m_dictionary; }
    const std::map<uint32_t, int>& GetUsedWidths() const { return m_usedWidths; }
    CPdfFontEncoding* GetEncoding() const { return m_encoding.get(); }
    CPdfToUnicodeCMap* GetToUnicode() const { return m_toUnicode.get(); }

protected:
    uint32_t m_number;
    CPdfDictionary* m_dictionary;
    double m_matrix[6] = {0.001, 0, 0, 0.001, 0, 0};
    std::unique_ptr<CPdfFontEncoding> m_encoding;
    std::unique_ptr<CPdfToUnicodeCMap> m_toUnicode;
    CPdfFontInfo* m_fontInfo = nullptr;
    std::map<uint32_t, int> m_usedWidths;
};

class CPdfType1Font : public CPdfFont
{
public:
    // Owns face; its encoding name chooses the codes.
    CPdfType1Font(CPdfDictionary* dictionary, uint32_t number, CPdfBuiltInFontInfo* face);
    ~CPdfType1Font() override;

    void GetCharWidth(uint32_t code, double& width) override;
    int CanEncodeText(const char16_t* text, size_t length, int& reason) override;
    int AddUsedChar(uint32_t ch, int32_t* code, int) override;
    bool GetUnicodeCharWidth(uint32_t ch, double& width) override;
    // The predefined encoding whose codes the font uses.
    int GetEncodingIndex() const { return m_encodingIndex; }

private:
    int CodeOf(uint32_t ch);

    std::unique_ptr<CPdfBuiltInFontInfo> m_face;
    int m_encodingIndex;
    std::map<std::string, int> m_codes; // glyph name to its lowest code, made on first use
};

class CPdfTrueTypeFont : public CPdfFont
{
public:
    CPdfTrueTypeFont(CPdfDictionary* dictionary, uint32_t number);

    void GetCharWidth(uint32_t code, double& width) override;
    int CanEncodeText(const char16_t* text, size_t length, int& reason) override;
    int AddUsedChar(uint32_t ch, int32_t* code, int) override;
    int WriteFontResources(IPdfObjectDataBase* table, const IPdfExportOptions* options) override;
    bool GetUnicodeCharWidth(uint32_t ch, double& width) override;

    int WriteSimpleFontWidths(IPdfObjectDataBase* table);
    int WriteSimpleFontEncoding(IPdfObjectDataBase* table);
    int WriteToUnicode(IPdfObjectDataBase* table);

private:
    // The lowest code whose own entry names ch, or -1.
    int FindCode(uint32_t ch) const;
    // The Unicode texts of code: its glyph name's in the glyph list, or a "uniXXXX" one's.
    std::set<std::u16string> TextsOfCode(int code) const;
};

class CPdfCIDType2Font : public CPdfFont
{
public:
    CPdfCIDType2Font(CPdfDictionary* dictionary, uint32_t number);

    void GetCharWidth(uint32_t cid, double& width) override;
    int CanEncodeText(const char16_t* text, size_t length, int& reason) override;
    // ch is a code point (any plane); code (may be null) receives its CID: ch itself in the
    // Basic Multilingual Plane unless that code is taken, else a spare one. 0 for a lone
    // surrogate or when no code is left.
    int AddUsedChar(uint32_t ch, int32_t* code, int) override;
    bool GetUnicodeCharWidth(uint32_t ch, double& width) override;
    bool GetCodeWidth(uint32_t cid, double& width) override;
    uint32_t GetGlyphIndexOfCID(uint32_t cid) const;
    int IsEmbedded() const override { return 1; }

    int WriteWidths(IPdfObjectDataBase* table);
    // Writes the font program and its "FontFile2"; fills map (CID to glyph of the
    // program). 0, with nothing written, when no font program can be produced.
    int WriteFontFile(IPdfObjectDataBase* table, const IPdfExportOptions* options,
                      std::map<uint32_t, uint32_t>& map);
    int WriteCIDToGIDMap(IPdfObjectDataBase* table, const std::map<uint32_t, uint32_t>& map);
    // CID to the text it stands for, in CID order.
    std::map<uint32_t, std::u16string> GetCIDTexts() const;
    // The subset tag ("ABCDEF+") of the font program written, or empty.
    const std::string& GetSubsetTag() const { return m_subsetTag; }
    // Records a glyph of shaped text: text is what it stands for (not empty), width its
    // advance in 1/1000 em, which becomes its code's width. A glyph that is text's one
    // character as the font maps it gets that character's code, any other one (a ligature,
    // a contextual form, a piece of a character) a spare code of its own (NextSpareCode).
    // 0 when no code is left.
    int AddGlyph(uint32_t glyph, const std::u32string& text, int width, int32_t* code);
    // As AddGlyph, for a glyph whose code's width is wider than its advance (the box reaches
    // a mark drawn past it): a spare code of its own for each glyph, text and width.
    int AddWidenedGlyph(uint32_t glyph, const std::u32string& text, int width, int32_t* code);
    // Code 0, the font's missing-glyph box, which stands for no text; width is its width
    // when it has none yet. -1 on failure.
    int32_t AddBox(int width);
    // The shaper over the font's bytes, made on first use; null without font data.
    CTextShaper* GetShaper();

private:
    // The next code no character or glyph has: U+E000..F8FF, then D800..DFFF, then the
    // codes from FFFD down that the document's characters left; 0 when there is none.
    uint32_t NextSpareCode();
    // A spare code for glyph standing for text, or 0 when there is none.
    uint32_t NewGlyphCode(uint32_t glyph, const std::u32string& text);
    // The information object as the FreeType-backed one that knows code points outside the
    // Basic Multilingual Plane, or null.
    CPdfFreeTypedFontInfo* FreeTypedInfo() const;

    std::map<uint32_t, uint32_t> m_cidGlyphs;
    // The text of each code that is not its character's own value, and the characters that
    // got one.
    std::map<uint32_t, std::u16string> m_codeTexts;
    std::map<uint32_t, uint32_t> m_charCodes;
    std::map<std::pair<uint32_t, std::u32string>, uint32_t> m_glyphCids;
    std::map<std::tuple<uint32_t, std::u32string, int>, uint32_t> m_widenedCids;
    uint32_t m_spareCursor = 0;
    std::unique_ptr<CTextShaper> m_shaper;
    std::string m_subsetTag;
};

class CPdfType0Font : public CPdfFont
{
public:
    // Owns descendant.
    CPdfType0Font(CPdfDictionary* dictionary, uint32_t number, CPdfCIDType2Font* descendant);
    ~CPdfType0Font() override;

    void GetCharWidth(uint32_t code, double& width) override;
    const uint8_t* PrevCode(const uint8_t* start, const uint8_t* position, uint32_t* code) override;
    int CanEncodeText(const char16_t* text, size_t length, int& reason) override;
    CPdfFontInfo* GetFontInfo() const override;
    uint8_t GetCharset() override { return 1; }
    void SetFontInfo(CPdfFontInfo* info) override;
    int IsEmbedded() const override { return 1; }
    int WriteFontResources(IPdfObjectDataBase* table, const IPdfExportOptions* options) override;
    int AddUsedChar(uint32_t ch, int32_t* code, int flag) override;
    bool GetUnicodeCharWidth(uint32_t ch, double& width) override;
    bool GetCodeWidth(uint32_t code, double& width) override;
    CPdfCIDType2Font* GetDescendant() const { return m_descendant.get(); }
    // Bidirectional order (FriBidi), shaping (HarfBuzz) and font linking: a stretch of
    // characters this font has no glyph for is drawn with the installed font that has them
    // (FindFamiliesWithChar, this font's weight and slant), made a font of the document
    // the first time; a character no installed font has gets this font's missing glyph and
    // is remembered for GetCharsWithoutFont.
    int LayoutText(std::u16string_view text, std::vector<PdfTextRun>& runs) override;
    void GetCharsWithoutFont(std::set<uint32_t>& chars) const override;
    // Ties the font to the document's resources, where linked fonts are registered and from
    // which a font that draws nothing is taken out again when fonts are prepared. With
    // request (copied) the font links to others in that style; without, it does not link.
    void SetDocument(CPdfPageResource* resources, const LOGFONTW* request);
    const std::vector<std::shared_ptr<CPdfType0Font>>& GetLinkedFonts() const { return m_linked; }

private:
    // The font for ch among this one and those it links to (made when needed); null when
    // none has it.
    CPdfType0Font* FontForChar(uint32_t ch);
    // The document's font for request (family and style) that fonts link to: the one
    // already made by any font of the document, or a new one when the family has ch.
    static std::string LinkKey(const LOGFONTW& request);
    std::shared_ptr<CPdfType0Font> FindDocumentLink(const LOGFONTW& request) const;
    std::shared_ptr<CPdfType0Font> MakeDocumentLink(const LOGFONTW& request, uint32_t ch);
    bool HasGlyph(uint32_t ch);
    // Takes the font's objects out of the table and its name out of the resources.
    void RemoveFromDocument(IPdfObjectDataBase* table);

    std::unique_ptr<CPdfCIDType2Font> m_descendant;
    CPdfPageResource* m_resources = nullptr;
    std::unique_ptr<LOGFONTW> m_request;
    // Shared with every font of the document that links to the same one (the resources
    // keep them); the font that first linked to one writes it.
    std::vector<std::shared_ptr<CPdfType0Font>> m_linked;
    const CPdfType0Font* m_linkedBy = nullptr;
    std::map<uint32_t, CPdfType0Font*> m_fontForChar;
    std::set<uint32_t> m_withoutFont;
};

// The base-font name: family, the request's style suffix (",Bold", ",Italic",
// ",BoldItalic"), every blank removed.
std::string MakeBaseFontName(const char* family, const LOGFONTW* request);
// The FontDescriptor of info as a new object of table, or null.
CPdfObject* WriteFontDescriptor(CPdfFontInfo* info, const std::string& fontName, IPdfObjectDataBase* table);
CPdfType1Font* CreatePdfStandardFont(CPdfFontInfo* info, IPdfObjectDataBase* table);
CPdfTrueTypeFont* CreatePdfTrueTypeFont(CPdfFontInfo* info, IPdfObjectDataBase* table,
                                        const LOGFONTW* request);
CPdfCIDType2Font* CreatePdfCIDFontType2(CPdfFontInfo* info, const std::string& baseFont,
                                        IPdfObjectDataBase* table, const LOGFONTW* request);
CPdfType0Font* CreatePdfType0Font(CPdfFontInfo* info, IPdfObjectDataBase* table, const LOGFONTW* request);
// Registers font in resources under the next "F" name and gives it that name; the name,
// or empty on failure.
std::string RegisterDocumentFont(CPdfPageResource& resources, CPdfFont& font);
// The font factory (TextFont.h): by info's kind a standard-14, simple TrueType or
// composite font, registered under the next "F" name of resources.
std::string CreatePdfFontForFontInfo(CPdfPageResource& resources, ITextFont*& font, CPdfFontInfo* info,
                                     const LOGFONTW* request);
// Installs CreatePdfFontForFontInfo as the writer's font factory. Idempotent.
void InstallPdfFontFactory();
// A font's encoding name from the "Encoding" entry is one of the predefined names.
bool IsPredefinedEncoding(CPdfFont* font);
// Narrow text in code page (0 and 65001: UTF-8, the system's ANSI code page; 1252) as wide
// text; null gives empty. Bytes that do not convert become one unit each, zero-extended
// (0xE9 gives U+00E9), so a byte never turns into a character of the U+FF80 block.
std::wstring& MultiByteToWString(std::wstring& out, const char* text, uint32_t codePage);
} // namespace PDFExport
