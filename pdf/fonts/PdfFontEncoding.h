// The predefined encodings of PDF simple fonts and the encoding of one simple font.
//
// PredefinedEncodings() holds one code-indexed table per PredefinedEncoding index, built on
// first use (a static initialiser would hold up every start of the program) from the Latin,
// MacExpert, Symbol and ZapfDingbats source rows, each code with its glyph name and the
// name's text from the Dingbats glyph list. The Identity tables are empty. A code at or
// beyond a table's size is not defined.
//
// CPdfFontEncoding is the encoding of one simple font: its own entries (the differences)
// first, then its base table, then fixed rules of the base (WinAnsi maps undefined codes
// above 32 to "bullet" and 160 to "nbspace"; MacRoman 202 to "nbspace"; Standard and
// MacRoman 13 to "space"). A base index of -1 looks codes up in StandardEncoding but
// reports them as not found.
//
// Bad input: an index outside 0..8, as an argument or a base index, throws
// std::out_of_range (the table vector's own check); undefined codes give null, never an
// error. Threads: the tables are made once, under the guard of their function-local static,
// and read-only after; the shared "nbspace" entry is made on first use without a lock; a font
// encoding belongs to its font's thread.
#pragma once

#include <set>
#include <string>
#include <vector>

namespace PDFExport
{
struct GlyphEntry
{
    std::string m_glyphName; // empty: the code is not defined
    std::u16string m_unicode;
};

enum PredefinedEncoding
{
    StandardEncoding = 0,
    MacRomanEncoding = 1,
    WinAnsiEncoding = 2,
    PDFDocEncoding = 3,
    MacExpertEncoding = 4,
    SymbolSetEncoding = 5,
    ZapfDingbatsSet = 6,
    IdentityH = 7,
    IdentityV = 8,
};

using CPdfEncodingTable = std::vector<GlyphEntry>;

// The nine tables in index order.
const std::vector<CPdfEncodingTable>& PredefinedEncodings();
// The end tag that closes PredefinedEncodingNames.
extern const std::string PredefinedEncodingsEndTag;
// The encoding and CMap names treated as predefined, ending with a copy of the end tag.
extern const std::vector<std::string> PredefinedEncodingNames;

// The PredefinedEncoding index of an encoding name (exact, case-sensitive); -1 otherwise.
int GetPredefinedEncodingIndex(const std::string& name);
// The glyph name of code in the table of index, or null (code above 255, undefined code).
const char* GetPredefinedGlyphName(int index, int code);

// The one writer of entries: grows entries to hold code (room for at least 256), sets the
// name when name is not null and the text when text is not null.
void SetEntry(std::vector<GlyphEntry>& entries, int code, const char* name, const char16_t* text);

class CPdfFontEncoding
{
public:
    explicit CPdfFontEncoding(int baseIndex) : m_baseIndex(baseIndex) {}

    // The entry for code, or null; found (when given) is true when an entry was found in
    // the own entries, or in the base with a base index other than -1.
    const GlyphEntry* GetEntry(int code, bool* found = nullptr) const;
    const char* GetGlyphName(int code, bool* found = nullptr) const;
    // Defines the next code as name (text from the Dingbats glyph list) and advances it.
    void AddGlyph(const char* name);
    // Every text of the code's glyph name in the general glyph list.
    std::set<std::u16string> GetUnicodes(int code) const;

    std::vector<GlyphEntry> m_entries;
    int m_baseIndex = -1;
    int m_nextCode = 0;
};
} // namespace PDFExport
