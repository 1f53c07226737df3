// Glyph names of PDF simple fonts and their Unicode texts, in both directions.
//
// Two lists exist: the general one (the Adobe Glyph List, then six extra entries: the
// ligature characters U+FB00..U+FB04 and "bullet" U+F0B7 after the common entries of the
// same names) and the Dingbats one (the Adobe Glyph List, then the ITC Zapf Dingbats
// names). Both keep duplicate names; lookups that want one answer take the entry inserted
// first. Names order byte by byte as unsigned characters, texts by unsigned UTF-16 units.
//
// Lifetime: each list is built on the first call of its accessor and lives until the
// program exits; pointers that GetUnicode returns stay valid until then.
// Threads: the first call of an accessor must not race another first call; after that the
// lists are only read. Null arguments give null or an empty set, never an error.
#pragma once

#include <map>
#include <set>
#include <string>

namespace PDFExport
{
class CPdfGlyphList
{
public:
    // Text of the name's first entry, NUL-terminated; null when name is null or absent.
    const char16_t* GetUnicode(const char* name) const;
    // Texts of every entry of the name (the whole list is scanned).
    std::set<std::u16string> GetUnicodes(const char* name) const;
    // Every name whose entry has exactly this text.
    std::set<std::string> GetGlyphNames(const char16_t* text) const;

    size_t GetEntryCount() const { return m_forward.size(); }

private:
    friend const CPdfGlyphList& GetGlyphList();
    friend const CPdfGlyphList& GetDingbatsGlyphList();
    CPdfGlyphList() = default;
    void Add(const char* name, const char16_t* text);
    void BuildReverse();

    std::multimap<std::string, std::u16string> m_forward;
    std::multimap<std::u16string, std::string> m_reverse;
};

const CPdfGlyphList& GetGlyphList();
const CPdfGlyphList& GetDingbatsGlyphList();
} // namespace PDFExport
