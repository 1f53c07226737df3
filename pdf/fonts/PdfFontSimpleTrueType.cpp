// The simple TrueType font: codes in order of first use, their widths, the /Differences
// encoding and the ToUnicode map; nothing embedded.
#include "pdf/fonts/PdfFont.h"
#include "pdf/fonts/PdfGlyphList.h"
#include "pdf/fonts/detail/FontCharacters.h"
#include "pdf/fonts/detail/FontDictionaryParts.h"
#include "pdf/writer/PdfArray.h"
#include "pdf/writer/PdfNamedObject.h"
#include "pdf/writer/PdfNumericObject.h"
#include "pdf/writer/PdfObject.h"

#include <algorithm>
#include <cstdio>

namespace PDFExport
{
using namespace detail;

namespace
{
// 0x20AC becomes "uni20AC". The mask holds the number to four digits, so the seven characters and
// the terminator fill the buffer exactly.
std::string UniName(uint32_t ch)
{
    char name[8];
    std::snprintf(name, sizeof name, "uni%04X", static_cast<unsigned>(ch & 0xFFFF));
    return name;
}

// The code point of a "uniXXXX" name (four upper-case hex digits), or 0.
uint32_t UniNameValue(const std::string& name)
{
    // Accepts just the form UniName writes; lower-case digits are refused. "uni0000" also gives 0,
    // so callers cannot tell it from a name of another form.
    if (name.size() != 7 || name.compare(0, 3, "uni") != 0)
        return 0;
    uint32_t value = 0;
    for (size_t i = 3; i < 7; ++i)
    {
        const char c = name[i];
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (digit < 0)
            return 0;
        // Each digit shifts the value by four bits: for "uni20AC" it runs 0x2, 0x20, 0x20A,
        // 0x20AC.
        value = value * 16 + static_cast<uint32_t>(digit);
    }
    return value;
}

// The highest code with an own glyph entry, plus one.
int OwnEntryCount(const CPdfFontEncoding& encoding)
{
    // The test comes before the decrement, so the unsigned index ends cleanly at 0 and an empty
    // table gives 0.
    for (size_t i = encoding.m_entries.size(); i-- > 0;)
        if (!encoding.m_entries[i].m_glyphName.empty())
            return static_cast<int>(i) + 1;
    return 0;
}
} // namespace

CPdfTrueTypeFont::CPdfTrueTypeFont(CPdfDictionary* dictionary, uint32_t number) : CPdfFont(dictionary, number)
{
    m_encoding = std::make_unique<CPdfFontEncoding>(WinAnsiEncoding);
    m_toUnicode = std::make_unique<CPdfToUnicodeCMap>();
    // One codespace range of single bytes, as every code of this font is one byte.
    m_toUnicode->AddCodespaceRange({{0x00, 0xFF}});
}

namespace
{
// The glyph names a simple TrueType font gives ch; "uniXXXX" when the glyph list has none.
std::set<std::string> SimpleFontNamesOf(uint32_t ch)
{
    std::set<std::string> names = GlyphNamesOf(ch);
    // Below 0x80 there is no made-up name: such a character is its own code, and without a listed
    // name it simply gets no entry of its own.
    if (names.empty() && ch >= 0x80)
        names.insert(UniName(ch));
    return names;
}
} // namespace

// Returns the lowest code whose own entry carries one of the character's names, or -1. The base
// encoding is not searched, so only glyphs that were entered explicitly are found.
int CPdfTrueTypeFont::FindCode(uint32_t ch) const
{
    const std::set<std::string> names = SimpleFontNamesOf(ch);
    const std::vector<GlyphEntry>& entries = m_encoding->m_entries;
    for (size_t code = 0; code < entries.size(); ++code)
        if (!entries[code].m_glyphName.empty() && names.count(entries[code].m_glyphName))
            return static_cast<int>(code);
    return -1;
}

// Gives ch a code and, on first use, records its width, its ToUnicode mapping and its glyph name.
// Characters below 0x80 keep their own value as code; the others take the next one from 0x80 up,
// in order of first use.
int CPdfTrueTypeFont::AddUsedChar(uint32_t ch, int32_t* code, int)
{
    if (code)
        *code = -1;
    try
    {
        // One code unit per code; a surrogate half names no character.
        if (ch > 0xFFFF || IsSurrogate(ch))
            return 0;
        int found = -1;
        if (!m_usedWidths.count(ch))
        {
            if (ch < 0x80)
                found = static_cast<int>(ch);
            else
            {
                const int n = OwnEntryCount(*m_encoding);
                // Entries for ASCII characters reach 0x7F at most, so the first other character
                // gets 0x80. Once that entry exists the count is 0x81, which is the code of the
                // next one.
                found = n < 0x80 ? 0x80 : n;
                // One-byte codes end at 255. Leaving here, before anything is recorded, keeps the
                // widths, the CMap and the encoding in agreement.
                if (found > 255)
                    return 0;
            }
            // The width stays 0 when the font information cannot measure the character; the stored
            // value drops the fraction.
            double width = 0.0;
            GetUnicodeCharWidth(ch, width);
            m_usedWidths[ch] = static_cast<int>(width);
            m_toUnicode->AddMapping(static_cast<uint32_t>(found), static_cast<uint32_t>(found),
                                    std::u16string(1, static_cast<char16_t>(ch)), false);
            const std::set<std::string> names = SimpleFontNamesOf(ch);
            if (!names.empty())
            {
                // AddGlyph is given no code, so m_nextCode has to be set before the call. Only the
                // first name in sorted order is stored; FindCode compares against all names of the
                // character and therefore still finds it.
                m_encoding->m_nextCode = found;
                m_encoding->AddGlyph(names.begin()->c_str());
            }
        }
        else
        {
            // A character seen before adds nothing new: ASCII is its own code, the rest are looked
            // up among the entries made on first use.
            found = ch < 0x80 ? static_cast<int>(ch) : FindCode(ch);
            if (found < 0)
                return 0;
        }
        if (code)
            *code = found;
        return 1;
    }
    catch (...)
    {
        if (code)
            *code = -1;
        return 0;
    }
}

// Tells in advance whether AddUsedChar would find codes for the whole text, without changing the
// font. The reason counts only when the result is 0: 1 means too few codes are left, 2 a surrogate
// or an exception.
int CPdfTrueTypeFont::CanEncodeText(const char16_t* text, size_t length, int& reason)
{
    reason = 2;
    try
    {
        // Distinct new characters: a repeated one takes one code, not two.
        std::set<char16_t> fresh;
        for (size_t i = 0; i < length; ++i)
        {
            const char16_t unit = text[i];
            // ASCII characters have fixed codes and never use up the range from 0x80.
            if (unit < 0x80)
                continue;
            if (IsSurrogate(unit))
                return 0;
            if (!m_usedWidths.count(unit) && FindCode(unit) < 0)
                fresh.insert(unit);
        }
        const size_t first = static_cast<size_t>(std::max(OwnEntryCount(*m_encoding), 0x80));
        // If the own entries end at code 249, first is 250: six new characters fill codes 250 to
        // 255 and fit, a seventh does not.
        if (first + fresh.size() > 256)
        {
            reason = 1;
            return 0;
        }
        return 1;
    }
    catch (...)
    {
        return 0;
    }
}

void CPdfTrueTypeFont::GetCharWidth(uint32_t code, double& width)
{
    double w = 0.0;
    bool found = false;
    CPdfFontInfo* info = GetFontInfo();
    const char* name =
        m_encoding->m_baseIndex == -1 ? nullptr : m_encoding->GetGlyphName(static_cast<int>(code));
    // A code with a glyph name is measured by that name; without one, or with base index -1, the
    // font information is asked for the code itself.
    if (info)
        found =
            name && *name ? info->GetGlyphWidth(name, w) : info->GetCodeWidth(static_cast<uint16_t>(code), w);
    if (!found)
    {
        auto it = m_usedWidths.find(code);
        w = it != m_usedWidths.end() ? it->second : 1000.0;
    }
    width = m_matrix[0] * w;
}

bool CPdfTrueTypeFont::GetUnicodeCharWidth(uint32_t ch, double& width)
{
    width = 0.0;
    CPdfFontInfo* info = GetFontInfo();
    // The limit comes before the cast, which would otherwise turn 0x10041 into 0x0041 and measure
    // a different character.
    return info && ch <= 0xFFFF && info->GetCharWidth(static_cast<uint16_t>(ch), width);
}

// Reverses the naming done by AddUsedChar. Names the encoding cannot translate are tried as
// "uniXXXX", so that characters outside the glyph list get their widths back in
// WriteSimpleFontWidths.
std::set<std::u16string> CPdfTrueTypeFont::TextsOfCode(int code) const
{
    std::set<std::u16string> texts = m_encoding->GetUnicodes(code);
    if (texts.empty())
        if (const char* name = m_encoding->GetGlyphName(code))
            if (const uint32_t value = UniNameValue(name))
                texts.insert(std::u16string(1, static_cast<char16_t>(value)));
    return texts;
}

int CPdfTrueTypeFont::WriteFontResources(IPdfObjectDataBase* table, const IPdfExportOptions*)
{
    try
    {
        // One-byte codes can tell at most 256 characters apart, so a larger set is refused before
        // anything is written.
        if (m_usedWidths.size() > 256)
            return 0;
        WriteSimpleFontWidths(table);
        WriteSimpleFontEncoding(table);
        WriteToUnicode(table);
        return 1;
    }
    catch (...)
    {
        return 0;
    }
}

// m_usedWidths is keyed by character while the Widths array is indexed by code, so each code is
// first turned back into its texts.
int CPdfTrueTypeFont::WriteSimpleFontWidths(IPdfObjectDataBase* table)
{
    try
    {
        int widths[256];
        int first = -1, last = -1;
        for (int code = 0; code < 256; ++code)
        {
            // -1 marks a code without a used character; 0 cannot serve for that, being a possible
            // width.
            widths[code] = -1;
            for (const std::u16string& text : TextsOfCode(code))
                if (text.size() == 1)
                    if (auto it = m_usedWidths.find(text[0]); it != m_usedWidths.end())
                    {
                        widths[code] = it->second;
                        break;
                    }
        }
        // Narrows the array to the span in use. Widths at codes 65 and 128 alone give FirstChar
        // 65, LastChar 128 and 64 numbers, of which the 62 in between are 0.
        for (int code = 0; code < 256; ++code)
            if (widths[code] != -1)
            {
                if (first < 0)
                    first = code;
                last = code;
            }
        // Without a used code the full range is written, all zeros, so FirstChar, LastChar and
        // Widths still match.
        if (first < 0)
            first = 0, last = 255;
        m_dictionary->SetItemPtr("FirstChar", new CPdfNumericObject(first));
        m_dictionary->SetItemPtr("LastChar", new CPdfNumericObject(last));
        auto array = std::make_unique<CPdfArray>();
        for (int code = first; code <= last; ++code)
            array->AddPtr(new CPdfNumericObject(widths[code] == -1 ? 0 : widths[code]));
        CPdfObject* object = AddIndirect(table, array.release());
        m_dictionary->SetItemPtr("Widths", MakeReference(table, object));
        return 1;
    }
    catch (...)
    {
        return 0;
    }
}

int CPdfTrueTypeFont::WriteSimpleFontEncoding(IPdfObjectDataBase* table)
{
    try
    {
        // The dictionary is fetched from the object table by the font's number, so the font must
        // already be registered there; otherwise the result is 0.
        CPdfObject* fontObject = table->GetObject(m_number, 0);
        CPdfDictionary* dictionary = fontObject ? PdfItemAsDictionary(fontObject->GetItem()) : nullptr;
        if (!dictionary)
            return 0;
        // With no glyph entries of its own the encoding is fully described by the name of its
        // base.
        if (OwnEntryCount(*m_encoding) == 0)
        {
            const int index = m_encoding->m_baseIndex;
            // Guards the name table; an encoding without a base has index -1 and no name to write.
            if (index < 0 || index > 6)
                return 0;
            PutName(dictionary, "Encoding", kBaseEncodingNames[index]);
            return 1;
        }
        auto encoding = std::make_unique<CPdfDictionary>();
        PutName(encoding.get(), "Type", "Encoding");
        auto differences = std::make_unique<CPdfArray>();
        const std::vector<GlyphEntry>& entries = m_encoding->m_entries;
        for (size_t code = 0; code < entries.size(); ++code)
            if (!entries[code].m_glyphName.empty())
            {
                // A number in Differences sets the code for the names after it. Writing one before
                // every name, as in 65 /A 128 /Euro, lets gaps between codes need no special
                // handling.
                differences->AddPtr(new CPdfNumericObject(static_cast<double>(code)));
                differences->AddPtr(new CPdfNamedObject(entries[code].m_glyphName));
            }
        encoding->SetItemPtr("Differences", differences.release());
        CPdfObject* object = AddIndirect(table, encoding.release());
        dictionary->SetItemPtr("Encoding", MakeReference(table, object));
        return 1;
    }
    catch (...)
    {
        return 0;
    }
}

int CPdfTrueTypeFont::WriteToUnicode(IPdfObjectDataBase* table)
{
    try
    {
        PutToUnicode(m_dictionary, table, *m_toUnicode);
        return 1;
    }
    catch (...)
    {
        return 0;
    }
}
} // namespace PDFExport
