// Font information of the fourteen standard Type 1 fonts, measured from tables compiled
// into the program (tables/Standard14Data.h); no font file is read, nothing is embedded.
//
// CPdfBuiltInFontInfo answers widths by glyph name and by Unicode character (through the
// general glyph list's names of the character); never by character code. Each face class
// fills its fields in its constructor and answers its standard-14 index (0 Times-Roman ...
// 13 ZapfDingbats, the order of kStandard14Names).
//
// Lifetime: these objects are not reference-counted: AddRef and Release leave them alone,
// so a face object handed to a PDF font stays valid until its owner deletes it (the
// deleting destructor is the only way to free one). After construction only
// SetEncodingName changes them. Threads: read-only; GetCharWidth reads the glyph list,
// built on first use without a lock.
#pragma once

#include "pdf/fonts/PdfFontInfo.h"

#include <cstring>
#include <map>

namespace PDFExport
{
namespace FontTables
{
struct GlyphWidth;
}

// The "BaseFont" names by standard-14 index.
extern const char* const kStandard14Names[14];

class CPdfBuiltInFontInfo : public CPdfFontInfo
{
public:
    int AddRef() override { return m_refCount; }
    void Release() override {}
    bool GetGlyphWidth(const char* glyphName, double& width) override;
    bool GetCodeWidth(uint16_t code, double& width) override;
    bool GetCharWidth(uint16_t ch, double& width) override;
    int GetFontKind() override { return 15; }
    bool IsFixedPitch() override { return m_fixedPitch != 0; }
    uint8_t GetPitchAndFamily() override { return m_pitchAndFamily; }
    bool GetCodeOfGlyph(const uint32_t&, uint16_t&) override { return false; }
    // Reserved; nothing calls it.
    virtual int Reserved(int32_t, int32_t, int32_t) { return 0; }
    virtual int GetStandardIndex() const = 0;

protected:
    struct NameLess
    {
        bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
    };
    // Fills the fields shared by the faces and the width map from table.
    void Fill(const FontTables::GlyphWidth* table, size_t size, const char* encoding, double ascent,
              double descent, double lineSpacing, int32_t left, int32_t top, int32_t right, int32_t bottom,
              int fixedPitch, uint8_t pitchAndFamily);

    // strcmp compares as unsigned characters, a shorter name before its extensions.
    std::map<const char*, int, NameLess> m_widths;
    int m_fixedPitch = 0;
    uint8_t m_pitchAndFamily = 0x10;
};

#define SNAP_STANDARD14_FACE(Class)                                                                          \
    class Class : public CPdfBuiltInFontInfo                                                                 \
    {                                                                                                        \
    public:                                                                                                  \
        Class();                                                                                             \
        int GetStandardIndex() const override;                                                               \
    };
SNAP_STANDARD14_FACE(CTimesRomanFont)
SNAP_STANDARD14_FACE(CTimesBoldFont)
SNAP_STANDARD14_FACE(CTimesItalicFont)
SNAP_STANDARD14_FACE(CTimesBoldItalicFont)
SNAP_STANDARD14_FACE(CHelveticaFont)
SNAP_STANDARD14_FACE(CHelveticaBoldFont)
SNAP_STANDARD14_FACE(CHelveticaObliqueFont)
SNAP_STANDARD14_FACE(CHelveticaBoldObliqueFont)
SNAP_STANDARD14_FACE(CCourierFont)
SNAP_STANDARD14_FACE(CCourierBoldFont)
SNAP_STANDARD14_FACE(CCourierObliqueFont)
SNAP_STANDARD14_FACE(CCourierBoldObliqueFont)
SNAP_STANDARD14_FACE(CSymbolFont)
SNAP_STANDARD14_FACE(CZapfDingbatsFont)
#undef SNAP_STANDARD14_FACE

// A new face object of the standard-14 index, owned by the caller; null outside 0..13.
CPdfBuiltInFontInfo* CreateStandardFontInfo(int index);
} // namespace PDFExport
