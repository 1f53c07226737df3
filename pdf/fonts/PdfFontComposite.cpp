// The composite (Type0) font over its descendant, and what it writes when fonts are
// prepared. Its text layout is PdfFontLayout.cpp.
#include "pdf/fonts/PdfCMap.h"
#include "pdf/fonts/PdfFont.h"
#include "pdf/fonts/TextShaping.h"
#include "pdf/fonts/detail/FontDictionaryParts.h"
#include "platform/win32/gdi/GdiFont.h"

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
    // Widths belong to the descendant; the base class answers only when there is none.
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
    // Info set on this font wins over the descendant's; with neither, the caller gets null.
    if (m_fontInfo)
        return m_fontInfo;
    return m_descendant ? m_descendant->GetFontInfo() : nullptr;
}

void CPdfType0Font::SetFontInfo(CPdfFontInfo* info)
{
    // Both levels are told, because the descendant does the measuring and encoding for this font.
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

// Returns 1 when the font was written or dropped as unused, 0 when there is no descendant, a step
// failed or something threw. Work done before a failure is not undone here.
int CPdfType0Font::WriteFontResources(IPdfObjectDataBase* table, const IPdfExportOptions* options)
{
    try
    {
        if (!m_descendant)
            return 0;
        // Only fonts linked by this one are followed; a font linked by another is left to that
        // one. This comes before the check for unused widths, since a font with no characters of
        // its own may still have linked fonts to write.
        for (const std::shared_ptr<CPdfType0Font>& linked : m_linked)
            if (linked->m_linkedBy == this && !linked->WriteFontResources(table, options))
                return 0;
        // A font whose characters all went to linked fonts would be embedded for nothing.
        if (m_descendant->GetUsedWidths().empty() && m_resources)
        {
            RemoveFromDocument(table);
            return 1;
        }
        // Goes through WriteFontFile and then WriteCIDToGIDMap, so the font file has to be written
        // first.
        std::map<uint32_t, uint32_t> map;
        m_descendant->WriteWidths(table);
        if (!m_descendant->WriteFontFile(table, options, map))
            return 0;
        m_descendant->WriteCIDToGIDMap(table, map);
        // Tag and name are joined as they are, so any separator must be part of the tag. Without a
        // tag, BaseFont stays as it was.
        if (const char* baseFont = GetBaseFont(); baseFont && !m_descendant->GetSubsetTag().empty())
            PutName(m_dictionary, "BaseFont", m_descendant->GetSubsetTag() + baseFont);

        // The codes are CIDs, not Unicode: readers need the map to search and copy text.
        CPdfToUnicodeCMap cmap;
        // One range for each of the two bytes of a code: CID 65 is read as the bytes 00 41.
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
