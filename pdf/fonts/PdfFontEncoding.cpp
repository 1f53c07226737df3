/*
 * Answers which glyph name and text a character code of a simple font stands for. The predefined
 * tables are filled from static rows through SetEntry, the same function that
 * CPdfFontEncoding::AddGlyph uses for a font's own entries. GetEntry is the centre of the lookup:
 * it tries the own entries, the base table and then the base's substitutions, and both
 * GetGlyphName and GetUnicodes build on it. An entry with an empty glyph name counts as undefined
 * throughout, which lets the tables have gaps.
 */
#include "pdf/fonts/PdfFontEncoding.h"

#include "pdf/fonts/PdfGlyphList.h"
#include "pdf/fonts/tables/EncodingData.h"

#include <algorithm>

namespace PDFExport
{
// Negative codes are ignored. A null name or text leaves that part of the entry as it was, so
// giving an existing code a new name with a null text keeps the old text.
void SetEntry(std::vector<GlyphEntry>& entries, int code, const char* name, const char16_t* text)
{
    if (code < 0)
        return;
    const size_t index = static_cast<size_t>(code);
    if (index >= entries.size())
    {
        // Reserving 256 places up front means codes up to 255 can be added one by one without
        // moving the entries. A first call for code 65 reserves 256 and sets the size to 66;
        // entries 0 to 64 then have empty names and count as undefined.
        entries.reserve(std::max<size_t>(256, index + 1));
        entries.resize(index + 1);
    }
    if (name)
        entries[index].m_glyphName = name;
    if (text)
        entries[index].m_unicode = text;
}

namespace
{
void FillRow(CPdfEncodingTable& table, const char* name, int code)
{
    // A row code of 0 is skipped, so one Latin row can place its glyph in some of the four tables
    // and leave it out of others. Code 0 itself is therefore never defined by the rows.
    if (code != 0)
        SetEntry(table, code, name, GetDingbatsGlyphList().GetUnicode(name));
}

std::vector<CPdfEncodingTable> BuildPredefinedEncodings()
{
    // The size has to cover the highest index, IdentityV = 8. The two Identity tables get no rows,
    // but they must exist so that looking them up gives null instead of throwing.
    std::vector<CPdfEncodingTable> tables(9);
    for (size_t i = 0; i < FontTables::kLatinEncodingRowsSize; ++i)
    {
        const FontTables::LatinEncodingRow& row = FontTables::kLatinEncodingRows[i];
        // The same glyph can have a different code in each of these encodings. If two rows name
        // the same code of one table, the later row wins.
        FillRow(tables[StandardEncoding], row.name, row.standard);
        FillRow(tables[MacRomanEncoding], row.name, row.macRoman);
        FillRow(tables[WinAnsiEncoding], row.name, row.winAnsi);
        FillRow(tables[PDFDocEncoding], row.name, row.pdfDoc);
    }
    const struct
    {
        int index;
        const FontTables::EncodingRow* rows;
        size_t count;
    } others[] = {
        {MacExpertEncoding, FontTables::kMacExpertEncodingRows, FontTables::kMacExpertEncodingRowsSize},
        {SymbolSetEncoding, FontTables::kSymbolEncodingRows, FontTables::kSymbolEncodingRowsSize},
        {ZapfDingbatsSet, FontTables::kZapfDingbatsEncodingRows, FontTables::kZapfDingbatsEncodingRowsSize},
    };
    for (const auto& source : others)
        for (size_t i = 0; i < source.count; ++i)
            FillRow(tables[source.index], source.rows[i].name, source.rows[i].code);
    return tables;
}

const GlyphEntry& NbspaceEntry()
{
    // GetEntry hands out the address of this entry, so it has to outlive the call.
    static const GlyphEntry entry{"nbspace", GetDingbatsGlyphList().GetUnicode("nbspace")};
    return entry;
}

const GlyphEntry* TableEntry(const CPdfEncodingTable& table, int code)
{
    // The order of the tests matters: the sign is checked before the cast, and the size before the
    // entry is read. The last test catches the gaps that SetEntry leaves when it grows a table.
    if (code < 0 || static_cast<size_t>(code) >= table.size() || table[code].m_glyphName.empty())
        return nullptr;
    return &table[code];
}
} // namespace

// Defined in this order in one translation unit: the end tag is made before the names.
const std::string PredefinedEncodingsEndTag = "PredefinedEncodingsEndTag";
// A name in this list need not have a table: GetPredefinedEncodingIndex returns -1 for
// "LatinSetWIN" and for the CMap names. The reverse also holds, as "Identity-H" and "Identity-V"
// have an index but are not listed here.
const std::vector<std::string> PredefinedEncodingNames = {"StandardEncoding",
                                                          "MacRomanEncoding",
                                                          "LatinSetWIN",
                                                          "WinAnsiEncoding",
                                                          "PDFDocEncoding",
                                                          "MacExpertEncoding",
                                                          "SymbolSetEncoding",
                                                          "ZapfDingbatsSet",
                                                          "GB-EUC-H",
                                                          "GB-EUC-V",
                                                          "GBpc-EUC-H",
                                                          "GBpc-EUC-V",
                                                          "GBK-EUC-H",
                                                          "GBK-EUC-V",
                                                          "GBKp-EUC-H",
                                                          "GBKp-EUC-V",
                                                          "GBK2K-H",
                                                          "GBK2K-V",
                                                          "UniGB-UCS2-H",
                                                          "UniGB-UCS2-V",
                                                          "UniGB-UTF16-H",
                                                          "UniGB-UTF16-V",
                                                          "B5pc-H",
                                                          "B5pc-V",
                                                          "HKscs-B5-H",
                                                          "HKscs-B5-V",
                                                          "ETen-B5-H",
                                                          "ETen-B5-V",
                                                          "ETenms-B5-H",
                                                          "ETenms-B5-V",
                                                          "CNS-EUC-H",
                                                          "CNS-EUC-V",
                                                          "UniCNS-UCS2-H",
                                                          "UniCNS-UCS2-V",
                                                          "UniCNS-UTF16-H",
                                                          "UniCNS-UTF16-V",
                                                          "83pv-RKSJ-H",
                                                          "90ms-RKSJ-H",
                                                          "90ms-RKSJ-V",
                                                          "90msp-RKSJ-H",
                                                          "90msp-RKSJ-V",
                                                          "90pv-RKSJ-H",
                                                          "Add-RKSJ-H",
                                                          "Add-RKSJ-V",
                                                          "EUC-H",
                                                          "EUC-V",
                                                          "Ext-RKSJ-H",
                                                          "Ext-RKSJ-V",
                                                          "H",
                                                          "V",
                                                          "UniJIS-UCS2-H",
                                                          "UniJIS-UCS2-V",
                                                          "UniJIS-UCS2-HW-H",
                                                          "UniJIS-UCS2-HW-V",
                                                          "UniJIS-UTF16-H",
                                                          "UniJIS-UTF16-V",
                                                          "KSC-EUC-H",
                                                          "KSC-EUC-V",
                                                          "KSCms-UHC-H",
                                                          "KSCms-UHC-V",
                                                          "KSCms-UHC-HW-H",
                                                          "KSCms-UHC-HW-V",
                                                          "KSCpc-EUC-H",
                                                          "UniKS-UCS2-H",
                                                          "UniKS-UCS2-V",
                                                          "UniKS-UTF16-H",
                                                          "UniKS-UTF16-V",
                                                          PredefinedEncodingsEndTag};

const std::vector<CPdfEncodingTable>& PredefinedEncodings()
{
    // The tables are const and live until the program ends, so pointers to their entries and names
    // may be kept.
    static const std::vector<CPdfEncodingTable> tables = BuildPredefinedEncodings();
    return tables;
}

int GetPredefinedEncodingIndex(const std::string& name)
{
    static const struct
    {
        const char* name;
        int index;
    } kNames[] = {
        {"StandardEncoding", StandardEncoding},
        {"MacRomanEncoding", MacRomanEncoding},
        {"PDFDocEncoding", PDFDocEncoding},
        {"WinAnsiEncoding", WinAnsiEncoding},
        {"MacExpertEncoding", MacExpertEncoding},
        {"SymbolSetEncoding", SymbolSetEncoding},
        {"ZapfDingbatsSet", ZapfDingbatsSet},
        {"Identity-H", IdentityH},
        {"Identity-V", IdentityV},
    };
    for (const auto& entry : kNames)
        if (name == entry.name)
            return entry.index;
    // The same -1 means "no base" to CPdfFontEncoding, so the result can be used as its base index
    // directly. It must not go to GetPredefinedGlyphName, where the cast makes it a huge index and
    // at() throws.
    return -1;
}

const char* GetPredefinedGlyphName(int index, int code)
{
    // Tested before the index, so code 300 gives null even with an index that would otherwise
    // throw. Negative codes are turned into null by TableEntry.
    if (code > 255)
        return nullptr;
    const CPdfEncodingTable& table = PredefinedEncodings().at(static_cast<size_t>(index));
    const GlyphEntry* entry = TableEntry(table, code);
    return entry ? entry->m_glyphName.c_str() : nullptr;
}

// The pointer belongs to this encoding or to a shared table. One into the own entries is good only
// until m_entries is changed in a way that moves or removes them.
const GlyphEntry* CPdfFontEncoding::GetEntry(int code, bool* found) const
{
    if (found)
        *found = false;
    // An own entry returns before the base index is looked at, so a base index out of range throws
    // only for codes that have no own entry.
    if (const GlyphEntry* own = TableEntry(m_entries, code))
    {
        if (found)
            *found = true;
        return own;
    }
    const bool noBase = m_baseIndex == -1;
    const int base = noBase ? StandardEncoding : m_baseIndex;
    const CPdfEncodingTable& table = PredefinedEncodings().at(static_cast<size_t>(base));
    const GlyphEntry* result = TableEntry(table, code);
    if (!result)
    {
        switch (base)
        {
        case MacRomanEncoding:
            // Reached only when the table has no entry of its own for the code, so a defined code
            // is never replaced by these substitutions.
            if (code == 202)
                result = &NbspaceEntry();
            else if (code == 13)
                result = TableEntry(table, 32);
            break;
        case WinAnsiEncoding:
            // 160 has to be tested first, or the rule for codes above 32 would turn it into a
            // bullet. That rule has no upper limit: a code of 300, past the end of the table, also
            // gives the entry at 149. An undefined code of 32 or less, such as 10, stays null.
            if (code == 160)
                result = &NbspaceEntry();
            else if (code > 32)
                result = TableEntry(table, 149);
            break;
        case StandardEncoding:
            if (code == 13)
                result = TableEntry(table, 32);
            break;
        default:
            break;
        }
    }
    // A substituted entry counts as found too. With a base index of -1 the entry and the flag
    // differ: code 65 returns the StandardEncoding entry, but found is false, so a caller that
    // cares must check the flag and not just the pointer.
    if (found)
        *found = result && !noBase;
    return result;
}

// The text belongs to the entry, so it lives no longer than the pointer GetEntry would give.
const char* CPdfFontEncoding::GetGlyphName(int code, bool* found) const
{
    const GlyphEntry* entry = GetEntry(code, found);
    return entry ? entry->m_glyphName.c_str() : nullptr;
}

void CPdfFontEncoding::AddGlyph(const char* name)
{
    // To start a run at a given code, set m_nextCode first: with 39, two calls define 39 and 40.
    // The counter moves on before the entry is written, so it also advances when SetEntry ignores
    // a negative code.
    const int code = m_nextCode;
    m_nextCode = code + 1;
    SetEntry(m_entries, code, name, GetDingbatsGlyphList().GetUnicode(name));
}

std::set<std::u16string> CPdfFontEncoding::GetUnicodes(int code) const
{
    // The found flag is not asked for, so a font with a base index of -1 still gets the texts of
    // the StandardEncoding glyph. Substitutions apply as well: an undefined WinAnsi code above 32,
    // other than 160, gives the texts of the bullet.
    const GlyphEntry* entry = GetEntry(code);
    if (!entry)
        return {};
    // Looked up afresh by glyph name, so m_unicode of the entry plays no part, even where SetEntry
    // was given a text of its own.
    return GetGlyphList().GetUnicodes(entry->m_glyphName.c_str());
}
} // namespace PDFExport
