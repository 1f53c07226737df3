// The font object and its dictionary: what every kind of PDF font answers alike.
#include "pdf/fonts/PdfFont.h"
#include "pdf/fonts/detail/FontDictionaryParts.h"
#include "pdf/writer/PdfNamedObject.h"

namespace PDFExport
{
using namespace detail;

CPdfFont::CPdfFont(CPdfDictionary* dictionary, uint32_t number) : m_number(number), m_dictionary(dictionary)
{
}

CPdfFont::~CPdfFont()
{
    if (m_fontInfo)
        m_fontInfo->Release();
}

void CPdfFont::GetCharWidth(uint32_t code, double& width)
{
    double w = 0.0;
    if (!GetCodeWidth(code, w))
    {
        auto it = m_usedWidths.find(code);
        w = it != m_usedWidths.end() ? it->second : 1000.0;
    }
    width = m_matrix[0] * w;
}

const uint8_t* CPdfFont::NextCode(const uint8_t* text, uint32_t* code)
{
    if (!text)
        return nullptr;
    if (code)
        *code = *text;
    return text + 1;
}

const uint8_t* CPdfFont::PrevCode(const uint8_t* start, const uint8_t* position, uint32_t* code)
{
    if (!start || !position || position <= start)
        return nullptr;
    if (code)
        *code = position[-1];
    return position - 1;
}

bool CPdfFont::GetFontBBox(double box[4])
{
    int32_t l = 0, t = 0, r = 0, b = 0;
    CPdfFontInfo* info = GetFontInfo();
    if (!info || !info->GetFontBBox(l, t, r, b))
        return false;
    box[0] = l / 1000.0;
    box[1] = t / 1000.0;
    box[2] = r / 1000.0;
    box[3] = b / 1000.0;
    return true;
}

double CPdfFont::GetUnderlinePosition()
{
    CPdfFontInfo* info = GetFontInfo();
    return info ? info->GetUnderlinePosition() : 0.0;
}

double CPdfFont::GetUnderlineThickness()
{
    CPdfFontInfo* info = GetFontInfo();
    return info ? info->GetUnderlineThickness() : 0.0;
}

double CPdfFont::GetAscent()
{
    CPdfFontInfo* info = GetFontInfo();
    return info ? info->GetAscent() : 1.0;
}

double CPdfFont::GetDescent()
{
    CPdfFontInfo* info = GetFontInfo();
    return info ? info->GetDescent() : 0.0;
}

double CPdfFont::GetLineHeight(double fontSize, int)
{
    CPdfFontInfo* info = GetFontInfo();
    return info ? info->GetLineHeight(fontSize, 0) : 0.0;
}

int CPdfFont::CanEncodeText(const char16_t*, size_t, int& reason)
{
    reason = 2;
    return 0;
}

int CPdfFont::IsStandardFont() const
{
    CPdfFontInfo* info = GetFontInfo();
    return info && (info->GetFontKind() & 8) ? 1 : 0;
}

int CPdfFont::IsSimpleTrueType() const
{
    CPdfFontInfo* info = GetFontInfo();
    return info && (info->GetFontKind() & 16) ? 1 : 0;
}

const char* CPdfFont::GetBaseFont() const
{
    return m_dictionary ? NameText(m_dictionary->GetItem("BaseFont")) : nullptr;
}

int CPdfFont::GetSubtypeKind() const
{
    const char* subtype = m_dictionary ? NameText(m_dictionary->GetItem("Subtype")) : nullptr;
    if (!subtype)
        return 0;
    static const std::pair<const char*, int> kKinds[] = {
        {"Type0", 1},     {"Type1", 2},         {"MMType1", 4},      {"Type3", 8},
        {"TrueType", 16}, {"CIDFontType0", 32}, {"CIDFontType2", 64}};
    for (const auto& [name, kind] : kKinds)
        if (std::string_view(subtype) == name)
            return kind;
    return 0;
}

int CPdfFont::SetName(const std::string& name)
{
    if (!m_dictionary)
        return 0;
    if (CPdfItem* existing = m_dictionary->GetItem("Name"))
    {
        CPdfNamedObject* named = PdfItemAsName(existing);
        if (!named)
            return 0;
        named->SetName(name);
        return 1;
    }
    return m_dictionary->SetItemPtr("Name", new CPdfNamedObject(name));
}

CPdfItem* CPdfFont::GetDictItem(std::string_view key)
{
    return m_dictionary ? m_dictionary->GetItem(key) : nullptr;
}

uint8_t CPdfFont::GetCharset()
{
    if (m_encoding)
        switch (m_encoding->m_baseIndex)
        {
        case 0:
        case 1:
        case 2:
        case 4:
            return 0;
        case 5:
        case 6:
            return 2;
        default:
            break;
        }
    if (m_toUnicode)
        return m_toUnicode->GetUsedCharset();
    return 1;
}

void CPdfFont::SetFontInfo(CPdfFontInfo* info)
{
    if (info == m_fontInfo)
        return;
    if (m_fontInfo)
        m_fontInfo->Release();
    m_fontInfo = info;
    if (info)
        info->AddRef();
}

int CPdfFont::AddUsedChar(uint32_t, int32_t* code, int)
{
    if (code)
        *code = -1;
    return 0;
}

bool CPdfFont::GetCodeOfGlyph(uint32_t glyph, uint32_t& code)
{
    CPdfFontInfo* info = GetFontInfo();
    uint16_t found = 0;
    if (!info || !info->GetCodeOfGlyph(glyph, found))
        return false;
    code = found;
    return true;
}

bool CPdfFont::GetUnicodeCharWidth(uint32_t, double& width)
{
    width = 0.0;
    return false;
}

bool CPdfFont::GetCodeWidth(uint32_t, double& width)
{
    width = 0.0;
    return false;
}

bool IsPredefinedEncoding(CPdfFont* font)
{
    try
    {
        if (!font)
            return false;
        CPdfItem* item = font->GetDictItem("Encoding");
        const char* name = NameText(item);
        if (!name)
            if (CPdfDictionary* dictionary = PdfItemAsDictionary(item))
                name = NameText(dictionary->GetItem("BaseEncoding"));
        if (!name)
            return false;
        for (const std::string& known : PredefinedEncodingNames)
        {
            if (known == PredefinedEncodingsEndTag)
                break;
            if (known == name)
                return true;
        }
        return false;
    }
    catch (...)
    {
        return false;
    }
}
} // namespace PDFExport

// The composite (Type0) font over its descendant, and what it writes when fonts are
// prepared. Its text layout is PdfFontLayout.cpp.
#include "pdf/fonts/PdfCMap.h"
#include "pdf/fonts/PdfFont.h"
#include "pdf/fonts/TextShaping.h"
#include "pdf/fonts/detail/FontDictionaryParts.h"
#include "platform/win32/GdiFont.h"

namespace PDFExport
{
using namespace detail;

CPdfType0Font::CPdfType0Font(CPdfDictionary* dictionary, uint32_t number, CPdfCIDType2Font* descendant)
    : CPdfFont(dictionary, number), m_descendant(descendant)
{
}

CPdfType0Font::~CPdfType0Font()
{
    m_descendant.reset();
}

void CPdfType0Font::GetCharWidth(uint32_t code, double& width)
{
    if (m_descendant)
        m_descendant->GetCharWidth(code, width);
    else
        CPdfFont::GetCharWidth(code, width);
}

const uint8_t* CPdfType0Font::PrevCode(const uint8_t* start, const uint8_t* position, uint32_t* code)
{
    return CPdfFont::PrevCode(start, position, code);
}

int CPdfType0Font::CanEncodeText(const char16_t* text, size_t length, int& reason)
{
    return m_descendant ? m_descendant->CanEncodeText(text, length, reason)
                        : CPdfFont::CanEncodeText(text, length, reason);
}

CPdfFontInfo* CPdfType0Font::GetFontInfo() const
{
    if (m_fontInfo)
        return m_fontInfo;
    return m_descendant ? m_descendant->GetFontInfo() : nullptr;
}

void CPdfType0Font::SetFontInfo(CPdfFontInfo* info)
{
    if (m_descendant)
        m_descendant->SetFontInfo(info);
    CPdfFont::SetFontInfo(info);
}

int CPdfType0Font::AddUsedChar(uint32_t ch, int32_t* code, int flag)
{
    if (!m_descendant)
        return CPdfFont::AddUsedChar(ch, code, flag);
    return m_descendant->AddUsedChar(ch, code, flag);
}

bool CPdfType0Font::GetUnicodeCharWidth(uint32_t ch, double& width)
{
    if (!m_descendant)
        return CPdfFont::GetUnicodeCharWidth(ch, width);
    return m_descendant->GetUnicodeCharWidth(ch, width);
}

bool CPdfType0Font::GetCodeWidth(uint32_t code, double& width)
{
    if (!m_descendant)
        return CPdfFont::GetCodeWidth(code, width);
    return m_descendant->GetCodeWidth(code, width);
}

int CPdfType0Font::WriteFontResources(IPdfObjectDataBase* table, const IPdfExportOptions* options)
{
    try
    {
        if (!m_descendant)
            return 0;
        for (const std::shared_ptr<CPdfType0Font>& linked : m_linked)
            if (linked->m_linkedBy == this && !linked->WriteFontResources(table, options))
                return 0;
        // A font whose characters all went to linked fonts would be embedded for nothing.
        if (m_descendant->GetUsedWidths().empty() && m_resources)
        {
            RemoveFromDocument(table);
            return 1;
        }
        std::map<uint32_t, uint32_t> map;
        m_descendant->WriteWidths(table);
        if (!m_descendant->WriteFontFile(table, options, map))
            return 0;
        m_descendant->WriteCIDToGIDMap(table, map);
        if (const char* baseFont = GetBaseFont(); baseFont && !m_descendant->GetSubsetTag().empty())
            PutName(m_dictionary, "BaseFont", m_descendant->GetSubsetTag() + baseFont);

        // The codes are CIDs, not Unicode: readers need the map to search and copy text.
        CPdfToUnicodeCMap cmap;
        cmap.AddCodespaceRange({{0x00, 0xFF}, {0x00, 0xFF}});
        for (const auto& [cid, text] : m_descendant->GetCIDTexts())
            cmap.AddMapping(cid, cid, text, false);
        PutToUnicode(m_dictionary, table, cmap);
        return 1;
    }
    catch (...)
    {
        return 0;
    }
}
} // namespace PDFExport
