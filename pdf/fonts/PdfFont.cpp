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
constexpr uint32_t kFirstSupplementaryCid = 0xD800;
constexpr uint32_t kLastSupplementaryCid = 0xDFFF;

std::u16string Utf16Of(uint32_t ch)
{
    if (ch <= 0xFFFF)
        return std::u16string(1, static_cast<char16_t>(ch));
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
        if (ch > 0xFFFF)
        {
            if (auto it = m_supplementaryCids.find(ch); it != m_supplementaryCids.end())
                cid = it->second;
            else
            {
                cid = NextPrivateCid();
                if (!cid)
                    return 0;
                m_supplementary[cid] = ch;
                m_supplementaryCids[ch] = cid;
            }
        }
        if (!m_usedWidths.count(cid))
        {
            double width = 0.0;
            GetUnicodeCharWidth(ch, width);
            m_usedWidths[cid] = static_cast<int>(width);
        }
        if (m_fontInfo && !m_cidGlyphs.count(cid))
        {
            CPdfFreeTypedFontInfo* ft = FreeTyped(m_fontInfo);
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

uint32_t CPdfCIDType2Font::NextPrivateCid() const
{
    const uint32_t cid =
        kFirstSupplementaryCid + static_cast<uint32_t>(m_supplementary.size() + m_glyphTexts.size());
    return cid <= kLastSupplementaryCid ? cid : 0;
}

int CPdfCIDType2Font::AddGlyph(uint32_t glyph, const std::u32string& text, int width, int32_t* code)
{
    if (code)
        *code = -1;
    try
    {
        if (!m_fontInfo)
            return 0;
        uint32_t cid = 0;
        const uint32_t ch = text.size() == 1 ? text[0] : 0;
        const uint32_t mapped = !ch                     ? 0
                                : ch <= 0xFFFF          ? m_fontInfo->GetGlyphIndex(static_cast<uint16_t>(ch))
                                : FreeTyped(m_fontInfo) ? FreeTyped(m_fontInfo)->GetCodePointGlyph(ch)
                                                        : 0;
        int32_t own = -1;
        if (ch && mapped == glyph && AddUsedChar(ch, &own, 0) && own >= 0)
            cid = static_cast<uint32_t>(own);
        else if (auto it = m_glyphCids.find({glyph, text}); it != m_glyphCids.end())
            cid = it->second;
        else
        {
            cid = NextPrivateCid();
            if (!cid)
                return 0;
            std::u16string units;
            for (uint32_t c : text)
                units += Utf16Of(c);
            m_glyphTexts[cid] = units;
            m_glyphCids[{glyph, text}] = cid;
            m_cidGlyphs[cid] = glyph;
        }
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

CTextShaper* CPdfCIDType2Font::GetShaper()
{
    if (!m_shaper && m_fontInfo && m_fontInfo->GetFontData())
        m_shaper = std::make_unique<CTextShaper>(m_fontInfo->GetFontData(), m_fontInfo->GetFontDataSize());
    return m_shaper.get();
}

int CPdfCIDType2Font::CanEncodeText(const char16_t* text, size_t length, int& reason)
{
    try
    {
        CPdfFreeTypedFontInfo* ft = FreeTyped(m_fontInfo);
        for (size_t i = 0; i < length; ++i)
        {
            const char16_t unit = text[i];
            if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 &&
                text[i + 1] <= 0xDFFF)
            {
                const uint32_t ch =
                    0x10000 + ((static_cast<uint32_t>(unit) - 0xD800) << 10) + (text[i + 1] - 0xDC00);
                if (!ft || !ft->GetCodePointGlyph(ch))
                    return 0;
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
    CPdfFreeTypedFontInfo* ft = FreeTyped(m_fontInfo);
    return ft && ft->GetCodePointWidth(ch, width);
}

bool CPdfCIDType2Font::GetCodeWidth(uint32_t cid, double& width)
{
    width = 0.0;
    return m_fontInfo && cid <= 0xFFFF && m_fontInfo->GetCodeWidth(static_cast<uint16_t>(cid), width);
}

void CPdfCIDType2Font::GetCharWidth(uint32_t cid, double& width)
{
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
        if (auto own = m_glyphTexts.find(cid); own != m_glyphTexts.end())
        {
            // A further glyph of a cluster stands for no text of its own.
            if (!own->second.empty())
                texts[cid] = own->second;
            continue;
        }
        auto it = m_supplementary.find(cid);
        texts[cid] = Utf16Of(it != m_supplementary.end() ? it->second : cid);
    }
    return texts;
}

int CPdfCIDType2Font::WriteWidths(IPdfObjectDataBase* table)
{
    try
    {
        auto array = std::make_unique<CPdfArray>();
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
                array->AddPtr(new CPdfNumericObject(cid));
                array->AddPtr(new CPdfNumericObject(cid));
                array->AddPtr(new CPdfNumericObject(width));
            }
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

// The composite font's program: subset or whole as the options and the font's licence
// allow, its FontFile2 and subset tag, and the CIDToGIDMap.
#include "pdf/fonts/FontEmbedding.h"
#include "pdf/fonts/PdfFont.h"
#include "pdf/fonts/PdfFreeTypedFontInfo.h"
#include "pdf/fonts/detail/FontCharacters.h"
#include "pdf/fonts/detail/FontDictionaryParts.h"
#include "pdf/fonts/detail/FontNames.h"
#include "pdf/writer/FlateEncode.h"
#include "pdf/writer/IPdfExportOptions.h"
#include "pdf/writer/PdfLibException.h"
#include "pdf/writer/PdfNumericObject.h"
#include "pdf/writer/PdfStreamObj.h"

namespace PDFExport
{
using namespace detail;

int CPdfCIDType2Font::WriteFontFile(IPdfObjectDataBase* table, const IPdfExportOptions* options,
                                    std::map<uint32_t, uint32_t>& map)
{
    try
    {
        m_subsetTag.clear();
        if (!m_fontInfo || !options)
            return 0;
        CPdfFreeTypedFontInfo* ft = FreeTyped(m_fontInfo);
        UsedCodes used;
        for (const auto& [cid, width] : m_usedWidths)
            used.insert(cid);
        // Only the codes used: the CIDToGIDMap gives every other CID glyph 0.
        map.clear();
        for (uint32_t code : used)
        {
            auto supplementary = m_supplementary.find(code);
            map[code] = m_glyphTexts.count(code) ? m_cidGlyphs[code]
                        : supplementary != m_supplementary.end()
                            ? (ft ? ft->GetCodePointGlyph(supplementary->second) : 0)
                            : m_fontInfo->GetGlyphIndex(static_cast<uint16_t>(code));
        }

        int subset = options->GetSubsetMode();
        if (subset == 1)
        {
            const unsigned codes = ft ? static_cast<unsigned>(ft->GetMappedCodeCount()) : 0u;
            subset = codes && static_cast<unsigned>(used.size()) * 100u / codes <
                                  static_cast<unsigned>(options->GetSubsetThreshold())
                         ? 1
                         : 0;
        }
        const char* baseFont = GetBaseFont();
        if (subset == 0)
        {
            std::wstring base;
            MultiByteToWString(base, baseFont, 0);
            if (options->GetSubsetListMode() == 2)
                subset = MatchesFontList(base, options->GetSubsetFonts()) ? 1 : 0;
            else
                subset = MatchesFontList(base, options->GetNoSubsetFonts()) ? 0 : 1;
        }

        const uint8_t* data = m_fontInfo->GetFontData();
        const size_t length = m_fontInfo->GetFontDataSize();
        std::vector<uint8_t> program;
        bool isSubset = false;
        if (subset && used.size() < 65535 && GetEmbeddingPermission(data, length) == EmbedSubset &&
            CanEmbedAsSubset(data, length))
        {
            CodeToGlyph trial = map;
            if (BuildSubsetFontData(data, length, used, trial, program) && !program.empty())
            {
                map.swap(trial);
                isSubset = true;
            }
        }
        if (!isSubset)
            PrepareEmbeddedFontData(data, length, 0, used, map, program);
        // An empty font file would make a broken document; the caller fails instead.
        if (program.empty())
            return 0;

        CPdfDictionary* descriptor = ResolveDictionary(table, m_dictionary->GetItem("FontDescriptor"));
        if (!descriptor)
            return 0;
        std::unique_ptr<CPdfStreamObj> stream(
            NewStream(std::string_view(reinterpret_cast<const char*>(program.data()), program.size())));
        stream->GetDictionary()->SetItemPtr("Length1",
                                            new CPdfNumericObject(static_cast<double>(program.size())));
        CPdfObject* object = AddIndirect(table, stream.release());
        descriptor->SetItemPtr("FontFile2", MakeReference(table, object));
        if (isSubset && baseFont)
        {
            m_subsetTag = MakeSubsetTag(baseFont, used, m_number);
            const std::string tagged = m_subsetTag + baseFont;
            PutName(m_dictionary, "BaseFont", tagged);
            PutName(descriptor, "FontName", tagged);
        }
        return 1;
    }
    catch (...)
    {
        return 0;
    }
}

int CPdfCIDType2Font::WriteCIDToGIDMap(IPdfObjectDataBase* table, const std::map<uint32_t, uint32_t>& map)
{
    try
    {
        if (map.empty())
            return 0;
        const uint32_t highest = map.rbegin()->first;
        std::string data(2 * (static_cast<size_t>(highest) + 1), '\0');
        for (const auto& [cid, glyph] : map)
        {
            data[2 * cid] = static_cast<char>((glyph >> 8) & 0xFF);
            data[2 * cid + 1] = static_cast<char>(glyph & 0xFF);
        }
        // Mostly zeros (every CID below the highest used one has its two bytes), so it is
        // written compressed whatever the document's stream filter.
        std::string packed;
        PDFEncoders::CFlateEncode flate;
        if (!PDFEncoders::CPdfCompressor::Compress(flate, data, packed, nullptr))
            throw CPdfLibException("the CIDToGIDMap cannot be compressed");
        std::unique_ptr<CPdfStreamObj> stream(NewStream(packed));
        PutName(stream->GetDictionary(), "Filter", "FlateDecode");
        stream->SetEncoded(1);
        CPdfObject* object = AddIndirect(table, stream.release());
        m_dictionary->SetItemPtr("CIDToGIDMap", MakeReference(table, object));
        return 1;
    }
    catch (...)
    {
        return 0;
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
