// The metric source of one PDF font: widths, vertical metrics, bounding box, glyph names
// and indices, the kind of PDF font it calls for and, for TrueType fonts, the font bytes.
//
// CPdfFontInfo is abstract and reference-counted: a FreeType-backed object leaves its
// constructor with the count 1 (its creator's reference); every further holder calls
// AddRef and, when done, Release, which destroys the object at 0. The count is a plain
// integer: one thread (the one that builds the document).
//
// Units: widths and the bounding box in 1/1000 em; ascent, descent, line spacing and the
// underline values as fractions of the font's line height; the height ratio is the line
// height per em. GetFontKind: bit 8 a standard-14 font, bit 16 a simple TrueType font,
// neither an embedded composite font.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>

namespace PDFExport
{
class CPdfFontInfo
{
public:
    CPdfFontInfo() = default;
    CPdfFontInfo(const CPdfFontInfo&) = delete;
    CPdfFontInfo& operator=(const CPdfFontInfo&) = delete;
    virtual ~CPdfFontInfo() = default;

    virtual int AddRef() { return ++m_refCount; }
    virtual void Release()
    {
        if (--m_refCount <= 0)
            delete this;
    }
    virtual bool GetGlyphWidth(const char* glyphName, double& width) = 0;
    virtual bool GetCodeWidth(uint16_t code, double& width) = 0;
    virtual bool GetCharWidth(uint16_t ch, double& width) = 0;
    virtual int GetFontKind() = 0;
    virtual double GetUnderlinePosition() { return m_underlinePosition; }
    virtual double GetUnderlineThickness() { return m_underlineThickness; }
    virtual double GetAscent() { return m_ascent; }
    virtual double GetDescent() { return m_descent; }
    virtual double GetLineSpacing() { return m_lineSpacing; }
    // The four values in any case; false when all are 0.
    virtual bool GetFontBBox(int32_t& left, int32_t& top, int32_t& right, int32_t& bottom)
    {
        left = m_bbox[0];
        top = m_bbox[1];
        right = m_bbox[2];
        bottom = m_bbox[3];
        return m_bbox[0] || m_bbox[1] || m_bbox[2] || m_bbox[3];
    }
    virtual double GetLineHeight(double fontSize, int) { return fontSize * m_heightRatio; }
    virtual bool IsFixedPitch() { return false; }
    virtual uint8_t GetPitchAndFamily() { return 16; }
    virtual const char* GetGlyphName(uint16_t) { return nullptr; }
    virtual uint32_t GetGlyphIndexByName(const char*) { return 0; }
    virtual uint32_t GetGlyphIndex(uint16_t) { return 0; }
    virtual const uint8_t* GetFontData() { return nullptr; }
    virtual void GetFontFile(std::string&, int&) {}
    virtual const char* GetFamilyName() { return nullptr; }
    virtual bool GetCodeOfGlyph(const uint32_t& glyph, uint16_t& code) = 0;
    virtual uint32_t GetFontMapGlyphIndex(uint16_t) { return 0; }
    virtual std::map<uint32_t, std::set<uint16_t>> GetGlyphUnicodeMap() { return {}; }
    virtual size_t GetFontDataSize() { return 0; }
    virtual void* GetSourceFont() { return nullptr; }

    void SetEncodingName(const char* name) { m_encodingName = name ? name : ""; }
    const char* GetEncodingName() const { return m_encodingName.empty() ? nullptr : m_encodingName.c_str(); }

protected:
    int m_refCount = 0;
    std::string m_encodingName;
    int32_t m_bbox[4] = {0, 0, 0, 0}; // left, top, right, bottom
    double m_lineSpacing = 1.0;
    double m_ascent = 1.0;
    double m_descent = 0.0;
    double m_heightRatio = 1.0;
    double m_underlinePosition = 0.0;
    double m_underlineThickness = 0.0;
};
} // namespace PDFExport
