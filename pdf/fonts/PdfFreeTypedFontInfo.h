// Font information objects over a system font's bytes (a private copy, or bytes shared
// read-only with the GDI layer), measured through a FreeType face (FreeTypeFont.h).
//
// CPdfFreeTypedFontInfo calls for an embedded composite font; CPdfTrueTypeFontInfo, the
// same data, for a simple (non-embedded) TrueType font. Both are made from bytes (copied,
// taken over as a string, or kept by a holder) or from a GDI font request (CreateFreeTypedFontInfo,
// CreateTrueTypeFontInfo). Bytes that FreeType cannot open still give an object: its
// metrics keep their defaults and every face-backed operation answers false, 0 or null.
//
// The GDI loaders read the selected face (GetFontData table 0): for a face of a
// collection that is the face's own tables, so only the requested face is ever measured or
// embedded. They return null when the bytes cannot be had or fail the test of their kind:
// CanEmbedAsSubset for the composite kind (the font's licence must allow embedding),
// CanParseTrueType for the simple kind. The descent is written even then, when the object
// was made.
// Ownership and threads: see PdfFontInfo.h. Nothing is shown or logged.
#pragma once

#include "pdf/fonts/PdfFontInfo.h"

#include <memory>
#include <string>
#include <string_view>

struct tagLOGFONTW;
typedef tagLOGFONTW LOGFONTW;

namespace PDFExport
{
class CFreeTypeFont;

class CPdfFreeTypedFontInfo : public CPdfFontInfo
{
public:
    CPdfFreeTypedFontInfo(const uint8_t* data, size_t length);
    explicit CPdfFreeTypedFontInfo(std::string&& bytes);
    // Bytes kept by holder, read in place.
    CPdfFreeTypedFontInfo(std::shared_ptr<const void> holder, std::string_view bytes);
    ~CPdfFreeTypedFontInfo() override;

    bool GetGlyphWidth(const char* glyphName, double& width) override;
    bool GetCodeWidth(uint16_t code, double& width) override;
    bool GetCharWidth(uint16_t ch, double& width) override;
    int GetFontKind() override { return 0; }
    bool IsFixedPitch() override;
    uint8_t GetPitchAndFamily() override { return 0; }
    const char* GetGlyphName(uint16_t code) override;
    uint32_t GetGlyphIndexByName(const char* name) override;
    uint32_t GetGlyphIndex(uint16_t code) override;
    const uint8_t* GetFontData() override;
    void GetFontFile(std::string& bytes, int& format) override;
    const char* GetFamilyName() override { return m_familyName; }
    bool GetCodeOfGlyph(const uint32_t& glyph, uint16_t& code) override;
    uint32_t GetFontMapGlyphIndex(uint16_t code) override;
    std::map<uint32_t, std::set<uint16_t>> GetGlyphUnicodeMap() override;
    size_t GetFontDataSize() override { return m_bytes.size(); }
    virtual long IsBold();
    virtual long IsItalic();

    // Loads the face's character-code maps for the font whose bytes these are; swallows
    // every failure.
    void LoadFont(const LOGFONTW* request);
    bool HasFace() const { return m_face != nullptr; }
    // The face's character-code maps (LoadFont): glyphs and codes they hold; 0 without a face.
    size_t GetMappedGlyphCount() const;
    size_t GetMappedCodeCount() const;
    // Any Unicode code point, also outside the Basic Multilingual Plane: its glyph (0 when
    // none) and its width in 1/1000 em (false when none).
    uint32_t GetCodePointGlyph(uint32_t codePoint);
    bool GetCodePointWidth(uint32_t codePoint, double& width);

protected:
    bool Load();
    // Load, leaving an object without a face when it throws.
    void LoadOrReset();

    std::shared_ptr<const void> m_holder; // keeps m_bytes
    std::string_view m_bytes;
    CFreeTypeFont* m_face = nullptr;
    const char* m_familyName = nullptr; // owned by the face
};

class CPdfTrueTypeFontInfo : public CPdfFreeTypedFontInfo
{
public:
    using CPdfFreeTypedFontInfo::CPdfFreeTypedFontInfo;

    bool GetGlyphWidth(const char* glyphName, double& width) override;
    int GetFontKind() override;
    // The face's name; for a face without names (or ".notdef") the Macintosh standard
    // name of glyphs 1 to 257.
    const char* GetGlyphName(uint16_t code) override;
    const char* GetFamilyName() override;
};

// New objects with the count 1, or null; descent (when given) receives GetDescent.
CPdfFreeTypedFontInfo* CreateFreeTypedFontInfo(const LOGFONTW* request, double* descent);
CPdfTrueTypeFontInfo* CreateTrueTypeFontInfo(const LOGFONTW* request, double* descent);
} // namespace PDFExport
