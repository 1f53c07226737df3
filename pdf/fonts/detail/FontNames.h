// Font names the composite font's program writing needs: the subset tag, and whether a
// base font is one of the export options' lists of fonts.
#pragma once

#include "pdf/writer/IPdfExportOptions.h"

#include <cstdint>
#include <set>
#include <string>

namespace PDFExport::detail
{
// Six capital letters and "+" from the font's name, the characters in it and the font
// object's number, so that two subsets of one font in one file never share a tag.
std::string MakeSubsetTag(const std::string& baseFont, const std::set<uint32_t>& used, uint32_t number);
// Whether base matches one of names, itself or with a style suffix, blanks removed.
bool MatchesFontList(const std::wstring& base, const PdfFontNameSet& names);
} // namespace PDFExport::detail
