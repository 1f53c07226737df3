// The TrueType font program to embed: table lookup, the embedding permission of the
// font's licence (OS/2 fsType), and the bytes to embed (the font, the font cut down to its
// nine embedding tables, or a subset).
//
// Font data is outside input: every read is checked against length; data that is too
// short or malformed answers 0, null or -1, never reads outside it. All numbers inside font
// data are big-endian. For a collection the first face is used; its table directory is
// the one the collection header's offset table names, and a collection is never embedded
// whole (its first face's nine tables are, when the licence allows embedding).
//
// Results: 1 success, 0 failure; on failure the output is empty. Threads: no shared state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <vector>

namespace PDFExport
{
enum EmbeddingPermission
{
    EmbedWholeOnly = 0, // may be embedded, not subset
    EmbedSubset = 1,    // may be embedded and subset
    EmbedNever = 2,     // must not be embedded
};

using UsedCodes = std::set<uint32_t>;
using CodeToGlyph = std::map<uint32_t, uint32_t>;

// Offset of the table directory used: 0, or for a collection that of its first face.
size_t GetFontDirectoryOffset(const uint8_t* data, size_t length);
// Index of the first directory entry with tag; -1 when none.
int FindTrueTypeTableIndex(const uint8_t* data, size_t length, size_t directory, const char* tag);
// The table's first byte and its length, or null when absent or outside the data.
const uint8_t* FindTrueTypeTable(const uint8_t* data, size_t length, size_t directory, const char* tag,
                                 size_t* tableLength = nullptr);
int GetEmbeddingPermission(const uint8_t* data, size_t length);
int CanParseTrueType(const uint8_t* data, size_t length);
int CanEmbedAsSubset(const uint8_t* data, size_t length);
// Fills output with the font program to embed; when it subsets, renumbers map to the
// subset's glyph indices.
int PrepareEmbeddedFontData(const uint8_t* data, size_t length, int subset, const UsedCodes& used,
                            CodeToGlyph& map, std::vector<uint8_t>& output);
int BuildSubsetFontData(const uint8_t* data, size_t length, const UsedCodes& used, CodeToGlyph& map,
                        std::vector<uint8_t>& output);
// A font of exactly the nine tables "cvt ", "fpgm", "glyf", "head", "hhea", "hmtx", "loca",
// "maxp", "prep", copied unchanged but for head's checkSumAdjustment, which (like every
// table's checksum) is computed for the new font; 0 when one is missing.
int KeepEmbeddingTables(const uint8_t* data, size_t length, std::vector<uint8_t>& output);
} // namespace PDFExport
