// Unicode blocks, GDI character sets and Windows code pages: which character set best fits
// the characters a font was used for.
//
// The block table (84 Unicode blocks from Basic Latin to Specials, numbered 0 to 83) and
// the character-set table (14 GDI character sets, each with its code page and the blocks
// it covers) are constant. A UnicodeRangeCollector records the blocks that ranges of
// UTF-16 code units touch; ChooseCharset names the character set with the most of them,
// ties going to the one whose code page is the system's ANSI code page.
//
// The ANSI code page of that tie-break comes from GetAnsiCodePage: by default the code page
// that Windows gives the user's locale (platform/win32/headless/Locale.h, so LC_ALL and LANG decide):
// Russian 1251, Japanese 932, Chinese 936 (China, Singapore) or 950 (Taiwan, Hong Kong,
// Macao), Korean 949, Turkish 1254, anything else 1252. Narrow text itself stays UTF-8; this
// code page only picks among character sets. SetAnsiCodePageSource replaces the source
// (tests); null restores the default.
// Threads: the tables are constant; the source is process-wide and set before PDF work.
#pragma once

#include <cstdint>
#include <set>

namespace PDFExport
{
class UnicodeRangeCollector
{
public:
    // Records every block that first..last (inclusive) overlaps; codes between blocks
    // record nothing.
    void AddRange(uint16_t first, uint16_t last);
    // The GDI character set for the recorded blocks; 1 (DEFAULT_CHARSET) for none, for
    // Basic Latin alone, for every block, or when no character set covers any of them.
    uint8_t ChooseCharset() const;
    const std::set<uint32_t>& GetBlocks() const { return m_blocks; }

private:
    std::set<uint32_t> m_blocks;
};

// The Windows code page of a GDI character set (1 gives GetAnsiCodePage); 0 when unknown.
uint32_t CharsetToCodePage(uint8_t charset);

using AnsiCodePageSource = uint32_t (*)();
uint32_t GetAnsiCodePage();
void SetAnsiCodePageSource(AnsiCodePageSource source);
} // namespace PDFExport
