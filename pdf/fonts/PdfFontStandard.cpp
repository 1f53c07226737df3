// The standard-14 font: one-byte codes of its encoding, nothing embedded.
#include "pdf/fonts/PdfBuiltInFontInfo.h"
#include "pdf/fonts/PdfFont.h"
#include "pdf/fonts/PdfGlyphList.h"
#include "pdf/fonts/detail/FontCharacters.h"
#include "pdf/fonts/detail/FontDictionaryParts.h"

namespace PDFExport
{
using namespace detail;

// The encoding is fixed here from the face, and every later code lookup depends on it.
CPdfType1Font::CPdfType1Font(CPdfDictionary* dictionary, uint32_t number, CPdfBuiltInFontInfo* face)
    : CPdfFont(dictionary, number), m_face(face)
{
    m_encodingIndex = StandardFontEncoding(face->GetStandardIndex(), face->GetEncodingName());
    SetFontInfo(face);
}

CPdfType1Font::~CPdfType1Font()
{
    SetFontInfo(nullptr);
}

// Gives the code of ch in the font's encoding, or -1 when no name of the character occurs there.
int CPdfType1Font::CodeOf(uint32_t ch)
{
    if (ch > 0xFFFF || IsSurrogate(ch))
        return -1;
    // The name table is built on the first call. Going down from 255 lets the lowest code win: a
    // name found at 160 and at 32 is stored as 160 first and then overwritten with 32.
    if (m_codes.empty())
        for (int code = 255; code >= 0; --code)
            if (const char* name = GetPredefinedGlyphName(m_encodingIndex, code); name && *name)
                m_codes[name] = code;
    std::set<std::string> names = GlyphNamesOf(ch);
    if (m_encodingIndex == ZapfDingbatsSet)
    {
        // Dingbats have names in a list of their own, which takes a zero-terminated text; they are
        // added to the general ones.
        const char16_t text[2] = {static_cast<char16_t>(ch), 0};
        names.merge(GetDingbatsGlyphList().GetGlyphNames(text));
    }
    int best = -1;
    // A character may have several names in the encoding; taking the smallest code makes the
    // choice independent of their order.
    for (const std::string& name : names)
        if (auto it = m_codes.find(name); it != m_codes.end() && (best < 0 || it->second < best))
            best = it->second;
    return best;
}

void CPdfType1Font::GetCharWidth(uint32_t code, double& width)
{
    double w = 0.0;
    bool found = false;
    if (const char* name = GetPredefinedGlyphName(m_encodingIndex, static_cast<int>(code)); name && *name)
        found = m_face->GetGlyphWidth(name, w);
    else
        found = m_face->GetCodeWidth(static_cast<uint16_t>(code), w);
    if (!found)
    {
        auto it = m_usedWidths.find(code);
        w = it != m_usedWidths.end() ? it->second : 1000.0;
    }
    width = m_matrix[0] * w;
}

// Stops at the first code unit without a code and gives reason 2. Surrogates have none, so text
// outside the Basic Multilingual Plane is refused.
int CPdfType1Font::CanEncodeText(const char16_t* text, size_t length, int& reason)
{
    reason = 0;
    try
    {
        for (size_t i = 0; i < length; ++i)
            if (CodeOf(text[i]) < 0)
            {
                reason = 2;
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

// Only looks up the code and records nothing, as the encoding is fixed. The code is set to -1
// beforehand and so keeps that value on every failure.
int CPdfType1Font::AddUsedChar(uint32_t ch, int32_t* code, int)
{
    if (code)
        *code = -1;
    try
    {
        const int found = CodeOf(ch);
        if (found < 0)
            return 0;
        if (code)
            *code = found;
        return 1;
    }
    catch (...)
    {
        return 0;
    }
}

bool CPdfType1Font::GetUnicodeCharWidth(uint32_t ch, double& width)
{
    width = 0.0;
    return ch <= 0xFFFF && m_face->GetCharWidth(static_cast<uint16_t>(ch), width);
}
} // namespace PDFExport
