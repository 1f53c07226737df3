// ToUnicode CMaps: the mapping from a font's character codes back to Unicode text, written
// as the PostScript CMap text of a font's /ToUnicode stream.
//
// A codespace range is one (low, high) byte pair per byte of the code: a simple font uses
// one range of one-byte codes, (00, FF); a composite font with two-byte codes (00 00,
// FF FF). An entry maps the codes first..last to a UTF-16 text (a surrogate pair for a
// character outside the Basic Multilingual Plane).
//
// The text: fixed header lines (the CIDSystemInfo Adobe-UCS-0, CMapName
// /Adobe-Identity-UCS, CMapType 2), the codespace ranges in order of their first low byte,
// then the entries of one code in bfchar blocks ("<code> <text>") and those of several
// in bfrange blocks ("<first> <last> <text of first>"), at most 100 lines a block (readers
// limit a block to 100); codes in as many hex bytes as their range has, texts as their
// UTF-16 units, upper-case hex; lines end with LF and the text with "end " and no LF.
// Ownership: the font owns its CMap; Clone's result belongs to the caller. Threads: the
// font's. Nothing is thrown except std::bad_alloc.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace PDFExport
{
using CMapCodespaceRange = std::vector<std::pair<uint8_t, uint8_t>>;

class CPdfCMap
{
public:
    virtual ~CPdfCMap() = default;
    virtual CPdfCMap* Clone() const = 0;
    virtual bool GetMappingFlag(bool recompute) = 0;

    // Appends range (one pair per code byte, 1 to 4 bytes) and keeps the ranges sorted by
    // their first low byte. false for an empty or longer range.
    bool AddCodespaceRange(const CMapCodespaceRange& range);
    const std::vector<CMapCodespaceRange>& GetCodespaceRanges() const { return m_ranges; }

protected:
    bool m_flag = false;
    std::vector<CMapCodespaceRange> m_ranges;
};

class CPdfToUnicodeCMap : public CPdfCMap
{
public:
    struct Entry
    {
        uint32_t first;
        uint32_t last;
        std::u16string text;
    };

    CPdfCMap* Clone() const override { return new CPdfToUnicodeCMap(*this); }
    // With recompute: true unless an entry's text is not one unit or its first code
    // equals the first unit of the first entry's text; else the cached answer.
    bool GetMappingFlag(bool recompute) override;

    // Inserts before the first entry whose last code is not below first; with replace, an
    // entry of exactly the same codes is removed first. text must not be empty.
    void AddMapping(uint32_t first, uint32_t last, const std::u16string& text, bool replace);
    // Appends the CMap text to out; 1, or 0 with nothing appended when there is no entry
    // or an entry lies outside every codespace range.
    int WriteCMapText(std::string& out) const;
    // The GDI character set of the entries' characters (UnicodeRanges.h).
    uint8_t GetUsedCharset() const;
    const std::vector<Entry>& GetEntries() const { return m_entries; }

private:
    std::vector<Entry> m_entries;
};
} // namespace PDFExport
