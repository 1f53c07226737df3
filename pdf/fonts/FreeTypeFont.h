// The PDF fonts' window onto font files: one FreeType face over font bytes held in memory.
//
// CFreeTypeFont is the interface; CFreeTypeFontCtr implements it with FreeType 2 (one
// library instance per object, none shared). Calling order: CreateFreeTypeFont, Open;
// only after a successful Open the queries and LoadFromLogFont; DestroyFreeTypeFont.
//
// Units: widths in thousandths of the em; metrics as ratios of the face's line height
// (height), GetHeightRatio as line height per em; the bounding box in thousandths of the
// em. Character codes are codes of the current charmap (chosen by Open: the only one, else
// Unicode, Microsoft Symbol, Apple Roman, the first).
//
// Ownership: the font bytes are not copied; they must outlive the object, which reads
// them on demand. GetGlyphName returns a pointer into one 100-byte buffer shared by all
// objects, valid until the next GetGlyphName call on any object.
// Bad input: the bytes are outside input; FreeType checks them, and LoadFromLogFont's own
// reading of 'cmap' checks every read against the table. Failures are false, 0 or null.
// Threads: one thread (the PDF worker); the shared name buffer is unguarded.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

struct FT_LibraryRec_;
struct FT_FaceRec_;
struct tagLOGFONTW;
typedef tagLOGFONTW LOGFONTW;

namespace PDFExport
{
using GlyphUnicodeMap = std::map<uint32_t, std::set<uint16_t>>;

class CFreeTypeFont
{
public:
    virtual ~CFreeTypeFont() = default;

    virtual bool Open(std::string_view) { return false; }
    virtual bool GetGlyphWidthByName(const char*, double& width)
    {
        width = 0.0;
        return false;
    }
    virtual bool GetCodeWidth(uint16_t, double& width)
    {
        width = 0.0;
        return false;
    }
    virtual bool GetCodeWidthUncached(uint16_t, double& width)
    {
        width = 0.0;
        return false;
    }
    virtual long HasGlyphNames() { return 0; }
    virtual const char* GetGlyphName(uint16_t code) = 0;
    virtual uint32_t GetGlyphIndexByName(const char* name) = 0;
    virtual uint32_t GetGlyphIndex(uint16_t code) = 0;
    // encoding: a FreeType encoding tag (FT_ENCODING_...).
    virtual bool SelectCharmap(uint32_t encoding) = 0;
    virtual uint32_t GetCharmapEncoding() = 0;
    virtual bool GetLineSpacing(double&) { return false; }
    virtual bool GetAscent(double&) { return false; }
    virtual bool GetDescent(double&) { return false; }
    virtual bool GetUnderlinePosition(double&) { return false; }
    virtual bool GetUnderlineThickness(double&) { return false; }
    virtual bool GetHeightRatio(double&) { return false; }
    virtual const char* GetFamilyName() = 0;
    virtual long IsFixedPitch() = 0;
    // 0 unknown, 1 TrueType, 2 Type 1, 3 CFF, 4 BDF, 5 CID Type 1, 6 PCF, 7 PFR, 8 Type 42,
    // 9 Windows FNT.
    virtual int GetFontFormat() = 0;
    virtual bool GetBBox(int32_t& left, int32_t& top, int32_t& right, int32_t& bottom) = 0;
    virtual long IsBold() = 0;
    virtual long IsItalic() = 0;
    // The smallest code that reaches glyph in the maps of LoadFromLogFont.
    virtual bool GetCodeOfGlyph(const uint32_t& glyph, uint16_t& code) = 0;
    virtual uint32_t GetFontMapGlyphIndex(uint16_t) { return 0; }
    virtual size_t GetMappedGlyphCount() { return 0; }
    virtual size_t GetMappedCodeCount() { return 0; }
    // Glyph index to the first UTF-16 units of its Unicode texts; the caller owns it.
    virtual std::unique_ptr<GlyphUnicodeMap> BuildGlyphUnicodeMap() = 0;
    // A Unicode code point (any plane) through the face's Unicode charmap: its glyph, 0
    // without one or when the current charmap is not Unicode; its advance by the em.
    virtual uint32_t GetCodePointGlyph(uint32_t) { return 0; }
    virtual bool GetCodePointWidth(uint32_t, double& width)
    {
        width = 0.0;
        return false;
    }
};

class CFreeTypeFontCtr : public CFreeTypeFont
{
public:
    CFreeTypeFontCtr() = default;
    CFreeTypeFontCtr(const CFreeTypeFontCtr&) = delete;
    CFreeTypeFontCtr& operator=(const CFreeTypeFontCtr&) = delete;
    ~CFreeTypeFontCtr() override;

    bool Open(std::string_view bytes) override;
    bool GetGlyphWidthByName(const char* name, double& width) override;
    bool GetCodeWidth(uint16_t code, double& width) override;
    bool GetCodeWidthUncached(uint16_t code, double& width) override;
    long HasGlyphNames() override;
    const char* GetGlyphName(uint16_t code) override;
    uint32_t GetGlyphIndexByName(const char* name) override;
    uint32_t GetGlyphIndex(uint16_t code) override;
    bool SelectCharmap(uint32_t encoding) override;
    uint32_t GetCharmapEncoding() override;
    bool GetLineSpacing(double& value) override;
    bool GetAscent(double& value) override;
    bool GetDescent(double& value) override;
    bool GetUnderlinePosition(double& value) override;
    bool GetUnderlineThickness(double& value) override;
    bool GetHeightRatio(double& value) override;
    const char* GetFamilyName() override;
    long IsFixedPitch() override;
    int GetFontFormat() override;
    bool GetBBox(int32_t& left, int32_t& top, int32_t& right, int32_t& bottom) override;
    long IsBold() override;
    long IsItalic() override;
    bool GetCodeOfGlyph(const uint32_t& glyph, uint16_t& code) override;
    uint32_t GetFontMapGlyphIndex(uint16_t code) override;
    size_t GetMappedGlyphCount() override;
    size_t GetMappedCodeCount() override;
    std::unique_ptr<GlyphUnicodeMap> BuildGlyphUnicodeMap() override;
    uint32_t GetCodePointGlyph(uint32_t codePoint) override;
    bool GetCodePointWidth(uint32_t codePoint, double& width) override;

    // Fills the code maps: from the Unicode charmap when the face has one (read from the
    // face when asked, so a font pays only for the codes it uses), else from the font's
    // own format-4 (3,0)/(3,1) 'cmap' read through GDI for request (the font whose bytes
    // were opened). Never throws; on failure the maps are empty.
    void LoadFromLogFont(const LOGFONTW* request);

private:
    bool MeasureByEm(uint32_t glyph, double& width);
    bool ChooseCharmap(bool* unicode);
    bool ReadCmapThroughGdi(void* hdc);
    // The glyph of code 1..FFFF in the Unicode charmap that LoadFromLogFont chose.
    uint32_t UnicodeMapGlyph(uint16_t code);
    // Every code 1..FFFF of that charmap with a glyph, in ascending order.
    template <typename Visit> void ForEachUnicodeCode(Visit visit);

    FT_LibraryRec_* m_library = nullptr;
    FT_FaceRec_* m_face = nullptr;
    std::map<uint16_t, double> m_codeWidths;
    std::map<std::string, double> m_nameWidths;
    std::map<uint32_t, std::set<uint16_t>> m_glyphCodes;
    std::map<uint16_t, uint32_t> m_codeGlyphs;
    // The Unicode charmap answers for the maps above; the counts and each glyph's smallest
    // code are found once, when first asked.
    void* m_unicodeCharmap = nullptr;
    size_t m_unicodeCodes = 0;
    size_t m_unicodeGlyphs = 0;
    bool m_unicodeCounted = false;
    std::vector<uint16_t> m_firstCodes; // by glyph; 0 for none
};

// True only when |a - b| is strictly below tolerance (false for NaN).
bool IsNearlyEqual(double a, double b, double tolerance);

// A new, unopened object owned by the caller.
CFreeTypeFont* CreateFreeTypeFont();
// Null is ignored.
void DestroyFreeTypeFont(CFreeTypeFont* font);
} // namespace PDFExport
