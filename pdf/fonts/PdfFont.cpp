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
    // Ends the counted reference taken in SetFontInfo. The dictionary is left alone because the
    // object table owns it.
    if (m_fontInfo)
        m_fontInfo->Release();
}

// Asks the virtual GetCodeWidth first, which the base always refuses, then the widths recorded in
// m_usedWidths, then takes 1000, a full em. The matrix turns thousandths into text space: a
// recorded 556 gives 0.556.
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
    // A position at or before start has no code in front of it, so position[-1] is read only
    // inside the text.
    if (!start || !position || position <= start)
        return nullptr;
    if (code)
        *code = position[-1];
    return position - 1;
}

bool CPdfFont::GetFontBBox(double box[4])
{
    // The information object answers in thousandths of an em, so a left edge of -166 becomes
    // -0.166. The box is filled only after the call succeeds.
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
    // Goes through the virtual GetFontInfo, not m_fontInfo, because the composite font overrides
    // it; the other metrics here do the same.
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
    // Without an information object the ascent is 1 and the descent 0, which makes the text one em
    // high.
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
    // The base has no codes to give, so it refuses whatever the text is, even an empty one.
    reason = 2;
    return 0;
}

int CPdfFont::IsStandardFont() const
{
    CPdfFontInfo* info = GetFontInfo();
    // The kind is a set of bits, so it is masked, not compared, and the answer is reduced to 1 or
    // 0.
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
    // Whole names are compared, so "CIDFontType2" gives 64 and a name that is not in the table
    // gives 0.
    for (const auto& [name, kind] : kKinds)
        if (std::string_view(subtype) == name)
            return kind;
    return 0;
}

int CPdfFont::SetName(const std::string& name)
{
    if (!m_dictionary)
        return 0;
    // An existing name object is changed in place; an entry of another type is left as it is and
    // the call fails.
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
    // The encoding's base index decides before the ToUnicode map is looked at. The results are GDI
    // values: 0 is ANSI_CHARSET, 2 SYMBOL_CHARSET and 1 DEFAULT_CHARSET. An index not listed, such
    // as 3, falls through to the map.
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
    // Setting the same object again must stop here: the Release below could drop its last
    // reference before AddRef is reached.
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
    // The lookup fills a 16-bit value, so it goes through a local; the caller's code changes only
    // on success.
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
        // "Encoding" may be a name itself or a dictionary whose "BaseEncoding" holds the name.
        if (!name)
            if (CPdfDictionary* dictionary = PdfItemAsDictionary(item))
                name = NameText(dictionary->GetItem("BaseEncoding"));
        if (!name)
            return false;
        for (const std::string& known : PredefinedEncodingNames)
        {
            // The end tag closes the list, so it never counts as a known name itself.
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
