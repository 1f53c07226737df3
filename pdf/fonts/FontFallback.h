// Font linking: which installed fonts can draw a character the chosen font lacks. Asks
// fontconfig for fonts whose character set holds the character, sorted by how well they
// match the chosen font's weight and slant, as the system's own text drawing does.
//
// Which fonts are installed follows fontconfig's configuration (FONTCONFIG_FILE for the
// tests). Threads: any; fontconfig guards its own configuration.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace PDFExport
{
// Family names of scalable fonts that have ch, best match first, each once; at most
// limit of them. weight is a GDI weight (400 regular, 700 bold).
std::vector<std::wstring> FindFamiliesWithChar(uint32_t ch, long weight, bool italic, size_t limit = 4);
} // namespace PDFExport
