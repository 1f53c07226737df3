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

// Fills map with the glyph of each used code and attaches the font program to the FontDescriptor.
// It returns 1 only when FontFile2 has been set. On 0 the map may already be filled, so it has
// meaning only together with a result of 1.
int CPdfCIDType2Font::WriteFontFile(IPdfObjectDataBase* table, const IPdfExportOptions* options,
                                    std::map<uint32_t, uint32_t>& map)
{
    try
    {
        // Cleared first, so that a failed call or a whole-font embedding does not keep the tag of
        // an earlier subset.
        m_subsetTag.clear();
        if (!m_fontInfo || !options)
            return 0;
        CPdfFreeTypedFontInfo* ft = FreeTypedInfo();
        UsedCodes used;
        for (const auto& [cid, width] : m_usedWidths)
            used.insert(cid);
        // Only the codes used: the CIDToGIDMap gives every other CID glyph 0.
        map.clear();
        for (uint32_t code : used)
        {
            // A glyph recorded for the code wins over the font's own lookup, which takes only 16
            // bits.
            auto recorded = m_cidGlyphs.find(code);
            map[code] = recorded != m_cidGlyphs.end()
                            ? recorded->second
                            : m_fontInfo->GetGlyphIndex(static_cast<uint16_t>(code));
        }

        int subset = options->GetSubsetMode();
        if (subset == 1)
        {
            const unsigned codes = ft ? static_cast<unsigned>(ft->GetMappedCodeCount()) : 0u;
            // Whole percentages, rounded down: 30 used codes of 200 give 15, which is below a
            // threshold of 20, so the font is subset; 41 of 200 give 20, which is not. With no
            // mapped codes the division is skipped and the result is 0.
            subset = codes && static_cast<unsigned>(used.size()) * 100u / codes <
                                  static_cast<unsigned>(options->GetSubsetThreshold())
                         ? 1
                         : 0;
        }
        const char* baseFont = GetBaseFont();
        // A 0 is not final, whether it came from the option or from the threshold. In list mode 2
        // only the listed fonts are subset; in the other modes every font is, except those on the
        // no-subset list.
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
            // The builder works on a copy of the map. If it fails, map still holds the font's own
            // glyph numbers for the whole-font path below; if it succeeds, the swap keeps the map
            // in step with the subset program.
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
        // Length1 is the size of the font program itself, taken before any stream filter.
        stream->GetDictionary()->SetItemPtr("Length1",
                                            new CPdfNumericObject(static_cast<double>(program.size())));
        CPdfObject* object = AddIndirect(table, stream.release());
        descriptor->SetItemPtr("FontFile2", MakeReference(table, object));
        if (isSubset && baseFont)
        {
            // Both dictionaries get the same tagged name, since a PDF reader expects BaseFont and
            // FontName to agree. A whole font keeps its plain name.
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

// Expects the map that WriteFontFile filled, so that the glyph numbers are those of the embedded
// program. An empty map writes nothing and gives 0.
int CPdfCIDType2Font::WriteCIDToGIDMap(IPdfObjectDataBase* table, const std::map<uint32_t, uint32_t>& map)
{
    try
    {
        if (map.empty())
            return 0;
        const uint32_t highest = map.rbegin()->first;
        // Two bytes for each CID from 0 to the highest one: a highest CID of 5 makes 12 bytes. The
        // zero fill gives unused CIDs glyph 0.
        std::string data(2 * (static_cast<size_t>(highest) + 1), '\0');
        for (const auto& [cid, glyph] : map)
        {
            // High byte first, as the format demands: CID 3 with glyph 0x0123 puts 0x01 at offset
            // 6 and 0x23 at offset 7.
            data[2 * cid] = static_cast<char>((glyph >> 8) & 0xFF);
            data[2 * cid + 1] = static_cast<char>(glyph & 0xFF);
        }
        // Mostly zeros (every CID below the highest used one has its two bytes), so it is
        // written compressed whatever the document's stream filter.
        std::string packed;
        PDFEncoders::CFlateEncode flate;
        // The throw ends in the handler below, which returns 0 before the font dictionary has been
        // touched.
        if (!PDFEncoders::CPdfCompressor::Compress(flate, data, packed, nullptr))
            throw CPdfLibException("the CIDToGIDMap cannot be compressed");
        std::unique_ptr<CPdfStreamObj> stream(NewStream(packed));
        PutName(stream->GetDictionary(), "Filter", "FlateDecode");
        // The data is packed already; the flag has to go with the Filter entry set above.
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
