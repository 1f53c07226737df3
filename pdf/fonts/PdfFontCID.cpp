// The composite font's descendant: CIDs of characters and of shaped glyphs, their widths
// and texts, and its "W" array.
#include "pdf/fonts/PdfFont.h"
#include "pdf/fonts/PdfFreeTypedFontInfo.h"
#include "pdf/fonts/TextShaping.h"
#include "pdf/fonts/detail/FontCharacters.h"
#include "pdf/fonts/detail/FontDictionaryParts.h"
#include "pdf/writer/PdfArray.h"
#include "pdf/writer/PdfNumericObject.h"

namespace PDFExport
{
using namespace detail;

namespace
{
// Codes for what has no code of its own: the Private Use Area first, which no reader takes
// for anything; then the surrogate codes, which are no character's; then, from the top
// down, the codes no character of the document has taken (a character that comes later
// and finds its code taken gets one of these too).
constexpr uint32_t kPrivateFirst = 0xE000, kPrivateCount = 0xF8FF - 0xE000 + 1;
constexpr uint32_t kSurrogateFirst = 0xD800, kSurrogateCount = 0xDFFF - 0xD800 + 1;
constexpr uint32_t kHighestSpare = 0xFFFD;

// Maps a running position to a code, and 0 means the end. Positions 0 to 6399 give E000 to F8FF,
// 6400 to 8447 give D800 to DFFF, 8448 gives FFFD, 8449 FFFC and so on down to 1. The last stretch
// passes over the first two ranges again, so the caller has to skip codes in use.
uint32_t SpareCode(uint32_t position)
{
    if (position < kPrivateCount)
        return kPrivateFirst + position;
    position -= kPrivateCount;
    if (position < kSurrogateCount)
        return kSurrogateFirst + position;
    position -= kSurrogateCount;
    return position < kHighestSpare ? kHighestSpare - position : 0;
}

std::u16string Utf16Of(uint32_t ch)
{
    if (ch <= 0xFFFF)
        return std::u16string(1, static_cast<char16_t>(ch));
    // The 20 bits left after subtracting 0x10000 are split ten and ten: U+1F600 leaves F600, which
    // gives D83D DE00.
    const uint32_t v = ch - 0x10000;
    return {static_cast<char16_t>(0xD800 + (v >> 10)), static_cast<char16_t>(0xDC00 + (v & 0x3FF))};
}
} // namespace

CPdfCIDType2Font::CPdfCIDType2Font(CPdfDictionary* dictionary, uint32_t number) : CPdfFont(dictionary, number)
{
}

int CPdfCIDType2Font::AddUsedChar(uint32_t ch, int32_t* code, int)
{
    if (code)
        *code = -1;
    try
    {
        if (IsSurrogate(ch) || ch > 0x10FFFF)
            return 0;
        uint32_t cid = ch;
        // A character that was given a spare code is looked up first, so it keeps that code each
        // time it is used. Otherwise its own value serves, unless m_codeTexts shows that a glyph
        // or another character took it: once a ligature holds E000, the character U+E000 needs a
        // spare code.
        if (auto it = m_charCodes.find(ch); it != m_charCodes.end())
            cid = it->second;
        else if (ch > 0xFFFF || m_codeTexts.count(ch))
        {
            // Outside the Basic Multilingual Plane, or its own code already stands for
            // something else.
            cid = NextSpareCode();
            if (!cid)
                return 0;
            m_codeTexts[cid] = Utf16Of(ch);
            m_charCodes[ch] = cid;
        }
        // This entry also marks the code as taken: a character under its own value has no
        // m_codeTexts entry, so only the width keeps NextSpareCode from giving the code away.
        if (!m_usedWidths.count(cid))
        {
            double width = 0.0;
            GetUnicodeCharWidth(ch, width);
            m_usedWidths[cid] = static_cast<int>(width);
        }
        // The glyph is looked up by character but stored by code, since the two differ for a spare
        // code. An earlier entry is kept.
        if (m_fontInfo && !m_cidGlyphs.count(cid))
        {
            CPdfFreeTypedFontInfo* ft = FreeTypedInfo();
            m_cidGlyphs[cid] = ch <= 0xFFFF ? m_fontInfo->GetGlyphIndex(static_cast<uint16_t>(ch))
                               : ft         ? ft->GetCodePointGlyph(ch)
                                            : 0;
        }
        if (code)
            *code = static_cast<int32_t>(cid);
        return 1;
    }
    catch (...)
    {
        return 0;
    }
}

CPdfFreeTypedFontInfo* CPdfCIDType2Font::FreeTypedInfo() const
{
    return dynamic_cast<CPdfFreeTypedFontInfo*>(m_fontInfo);
}

// The cursor stays on the code it returns, so the caller must record that code in m_codeTexts or
// m_usedWidths before asking again, or it gets the same one. Codes already passed are not tried
// again.
uint32_t CPdfCIDType2Font::NextSpareCode()
{
    for (uint32_t code; (code = SpareCode(m_spareCursor)) != 0; ++m_spareCursor)
        if (!m_usedWidths.count(code) && !m_codeTexts.count(code))
            return code;
    return 0;
}

int CPdfCIDType2Font::AddGlyph(uint32_t glyph, const std::u32string& text, int width, int32_t* code)
{
    if (code)
        *code = -1;
    try
    {
        if (!m_fontInfo || text.empty())
            return 0;
        uint32_t cid = 0;
        // Only a text of one character can use that character's own code. A ligature standing for
        // "fi" has two, so ch is 0 and the glyph gets a spare code.
        const uint32_t ch = text.size() == 1 ? text[0] : 0;
        const uint32_t mapped = !ch               ? 0
                                : ch <= 0xFFFF    ? m_fontInfo->GetGlyphIndex(static_cast<uint16_t>(ch))
                                : FreeTypedInfo() ? FreeTypedInfo()->GetCodePointGlyph(ch)
                                                  : 0;
        int32_t own = -1;
        // If the character cannot be given a code, the glyph still gets its chance at a spare one
        // below. The key there holds glyph and text together, because a code can stand for one
        // text only.
        if (ch && mapped == glyph && AddUsedChar(ch, &own, 0) && own >= 0)
            cid = static_cast<uint32_t>(own);
        else if (auto it = m_glyphCids.find({glyph, text}); it != m_glyphCids.end())
            cid = it->second;
        else
        {
            cid = NewGlyphCode(glyph, text);
            if (!cid)
                return 0;
            m_glyphCids[{glyph, text}] = cid;
        }
        // Replaces any width the code had, including the one AddUsedChar just took from the font,
        // so the latest shaped advance is what "W" will hold.
        m_usedWidths[cid] = width;
        if (code)
            *code = static_cast<int32_t>(cid);
        return 1;
    }
    catch (...)
    {
        return 0;
    }
}

int CPdfCIDType2Font::AddWidenedGlyph(uint32_t glyph, const std::u32string& text, int width, int32_t* code)
{
    if (code)
        *code = -1;
    try
    {
        if (!m_fontInfo || text.empty())
            return 0;
        uint32_t cid = 0;
        // The width is part of the key because a code has a single width: one glyph with one text
        // at widths 500 and 620 takes two codes. The character's own code is never used, so its
        // normal width stays untouched.
        if (auto it = m_widenedCids.find({glyph, text, width}); it != m_widenedCids.end())
            cid = it->second;
        else
        {
            cid = NewGlyphCode(glyph, text);
            if (!cid)
                return 0;
            m_widenedCids[{glyph, text, width}] = cid;
            m_usedWidths[cid] = width;
        }
        if (code)
            *code = static_cast<int32_t>(cid);
        return 1;
    }
    catch (...)
    {
        return 0;
    }
}

// Recording the text reserves the code. The callers must add its width, since GetCIDTexts and
// WriteWidths go by m_usedWidths and would pass over a code without one.
uint32_t CPdfCIDType2Font::NewGlyphCode(uint32_t glyph, const std::u32string& text)
{
    const uint32_t cid = NextSpareCode();
    if (!cid)
        return 0;
    std::u16string units;
    for (uint32_t c : text)
        units += Utf16Of(c);
    m_codeTexts[cid] = units;
    m_cidGlyphs[cid] = glyph;
    return cid;
}

int32_t CPdfCIDType2Font::AddBox(int width)
{
    try
    {
        // try_emplace keeps a width that is already there. Since 0 is the valid code returned,
        // failure has to be -1.
        m_usedWidths.try_emplace(0, width);
        m_cidGlyphs[0] = 0;
        return 0;
    }
    catch (...)
    {
        return -1;
    }
}

CTextShaper* CPdfCIDType2Font::GetShaper()
{
    // Without font data nothing is stored, so a later call tries again. The shaper, a member of
    // this class, is destroyed before the base destructor releases the information object whose
    // data it was made from.
    if (!m_shaper && m_fontInfo && m_fontInfo->GetFontData())
        m_shaper = std::make_unique<CTextShaper>(m_fontInfo->GetFontData(), m_fontInfo->GetFontDataSize());
    return m_shaper.get();
}

int CPdfCIDType2Font::CanEncodeText(const char16_t* text, size_t length, int& reason)
{
    try
    {
        CPdfFreeTypedFontInfo* ft = FreeTypedInfo();
        for (size_t i = 0; i < length; ++i)
        {
            const char16_t unit = text[i];
            // A high surrogate counts as half of a pair only when a low one follows within length;
            // otherwise it reaches the test below and is refused as a lone surrogate.
            if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 &&
                text[i + 1] <= 0xDFFF)
            {
                // Reverses Utf16Of: D83D DE00 gives 10000 + F400 + 200, which is 1F600.
                const uint32_t ch =
                    0x10000 + ((static_cast<uint32_t>(unit) - 0xD800) << 10) + (text[i + 1] - 0xDC00);
                if (!ft || !ft->GetCodePointGlyph(ch))
                    return 0;
                // Steps over the low half, which would otherwise be taken for a lone surrogate.
                ++i;
                continue;
            }
            if (IsSurrogate(unit) || !m_fontInfo || !m_fontInfo->GetFontMapGlyphIndex(unit))
                return 0;
        }
        return 1;
    }
    catch (...)
    {
        reason = 2;
        return 0;
    }
}

bool CPdfCIDType2Font::GetUnicodeCharWidth(uint32_t ch, double& width)
{
    width = 0.0;
    if (!m_fontInfo)
        return false;
    if (ch <= 0xFFFF)
        return m_fontInfo->GetCharWidth(static_cast<uint16_t>(ch), width);
    CPdfFreeTypedFontInfo* ft = FreeTypedInfo();
    return ft && ft->GetCodePointWidth(ch, width);
}

bool CPdfCIDType2Font::GetCodeWidth(uint32_t cid, double& width)
{
    width = 0.0;
    // The range is checked before the cast, which would otherwise cut a larger value down to
    // another code's number.
    return m_fontInfo && cid <= 0xFFFF && m_fontInfo->GetCodeWidth(static_cast<uint16_t>(cid), width);
}

void CPdfCIDType2Font::GetCharWidth(uint32_t cid, double& width)
{
    // Recorded widths come first here, unlike in the base: a spare code's number says nothing
    // about its glyph, and the result has to match what WriteWidths puts in "W". A recorded 620
    // gives 0.62; a code unknown to both sources counts as 1000.
    double w = 1000.0;
    if (auto it = m_usedWidths.find(cid); it != m_usedWidths.end())
        w = it->second;
    else if (double code = 0.0; GetCodeWidth(cid, code))
        w = code;
    width = 0.001 * w;
}

uint32_t CPdfCIDType2Font::GetGlyphIndexOfCID(uint32_t cid) const
{
    try
    {
        // With nothing recorded yet, code and glyph are taken as equal. After the first entry, an
        // unrecorded code gives glyph 0, the missing glyph.
        if (m_cidGlyphs.empty())
            return cid;
        auto it = m_cidGlyphs.find(cid);
        return it == m_cidGlyphs.end() ? 0 : it->second;
    }
    catch (...)
    {
        return 0;
    }
}

std::map<uint32_t, std::u16string> CPdfCIDType2Font::GetCIDTexts() const
{
    std::map<uint32_t, std::u16string> texts;
    for (const auto& [cid, width] : m_usedWidths)
    {
        // Code 0 is the missing-glyph box of AddBox and stands for no text.
        if (cid == 0)
            continue;
        auto own = m_codeTexts.find(cid);
        // A code without a text of its own stands for its own value, so 0x41 gives "A".
        texts[cid] = own != m_codeTexts.end() ? own->second : Utf16Of(cid);
    }
    return texts;
}

int CPdfCIDType2Font::WriteWidths(IPdfObjectDataBase* table)
{
    try
    {
        auto array = std::make_unique<CPdfArray>();
        // Codes never exceed FFFF, so 65536 entries mean that every code is present. The map's
        // ascending order then allows the short form, a first code of 0 and one list of widths,
        // which would shift with any gap.
        if (m_usedWidths.size() == 65536)
        {
            array->AddPtr(new CPdfNumericObject(0));
            auto all = std::make_unique<CPdfArray>();
            for (const auto& [cid, width] : m_usedWidths)
                all->AddPtr(new CPdfNumericObject(width));
            array->AddPtr(all.release());
        }
        else
            for (const auto& [cid, width] : m_usedWidths)
            {
                // The form "first last width" with both ends equal: code 65 at width 600 becomes
                // 65 65 600.
                array->AddPtr(new CPdfNumericObject(cid));
                array->AddPtr(new CPdfNumericObject(cid));
                array->AddPtr(new CPdfNumericObject(width));
            }
        // The array is handed to the object table, and the dictionary holds only a reference to
        // it.
        CPdfObject* object = AddIndirect(table, array.release());
        m_dictionary->SetItemPtr("W", MakeReference(table, object));
        return 1;
    }
    catch (...)
    {
        return 0;
    }
}
} // namespace PDFExport
