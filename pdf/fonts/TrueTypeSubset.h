// The TrueType subsetter: cuts a TrueType font down to a list of glyphs (and the glyphs
// their composite glyphs use), renumbered from 0 in the order in which they are taken.
//
// The new font has no "cmap" (its glyphs are addressed by index), its own "name" table
// (PostScript name "TrueTypeSubset") and twelve tables: "OS/2" (when the source has one),
// "cvt ", "fpgm", "glyf", "head", "hhea", "hmtx", "loca", "maxp", "name", "post", "prep";
// "cvt ", "fpgm" and "prep" are empty when the source lacks them. Table checksums and the
// whole-file checksum adjustment follow the TrueType rules. All numbers are big-endian.
//
// Bad input: font data is outside input. Every read is bounds-checked; a table that runs
// past the data, "loca" offsets that go backwards or past "glyf", a glyph of more than
// 65534 bytes, composite glyphs that refer back to themselves or nest deeper than
// kMaxComponentDepth, or more than kMaxComponentCount components under one glyph make the
// parse or the subset fail (error 6, or an empty result), never read outside the data.
// Threads: no shared state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace PDFExport
{
enum TrueTypeError
{
    TrueTypeOk = 0,
    TrueTypeUnreadable = 6, // not a font the subsetter can read
    TrueTypeNoSuchFont = 8, // font index outside the collection
};

// Options of BuildTrueTypeSubset.
constexpr unsigned kSubsetOwnNameTable = 1;
constexpr unsigned kSubsetCopyOS2 = 2;

constexpr int kMaxComponentDepth = 32;
constexpr size_t kMaxComponentCount = 65535;

struct TrueTypeTableSlot
{
    size_t offset = 0; // from the start of the data
    size_t length = 0;
};

// A parsed font; made by ParseTrueTypeFont, freed by FreeTrueTypeFont. It reads the
// caller's bytes, which must outlive it (a CJK face is megabytes: no copy is made).
struct TrueTypeFont
{
    const uint8_t* data = nullptr;
    size_t length = 0;
    size_t directoryOffset = 0; // the chosen font's table directory
    uint16_t tableCount = 0;
    std::map<std::string, TrueTypeTableSlot> tables; // the tags the subsetter knows
    uint32_t glyphCount = 0;                         // lowered to what "loca" describes
    std::vector<uint32_t> glyphOffsets;              // glyphCount + 1, into "glyf"
    uint16_t numberOfHMetrics = 0;

    const TrueTypeTableSlot* Find(const char* tag) const;
};

// 0, or an error code; *font is set only on success.
int ParseTrueTypeFont(const uint8_t* data, size_t length, uint32_t fontIndex, TrueTypeFont** font);
void FreeTrueTypeFont(TrueTypeFont* font);

// Builds the new font of the glyphs in glyphs[0..count) into bytes; every entry is replaced
// by that glyph's new index (0 for one that was not taken). 0 on success, else an error
// code (bytes then empty).
int BuildTrueTypeSubset(const TrueTypeFont* font, uint16_t* glyphs, size_t count, unsigned options,
                        std::vector<uint8_t>& bytes);

// Parses font 0 of data, builds the subset with both options and returns its length;
// 0 on any failure, with bytes empty and glyphs unchanged.
size_t SubsetTrueTypeFont(const uint8_t* data, size_t length, uint16_t* glyphs, size_t count,
                          std::vector<uint8_t>& bytes);
} // namespace PDFExport
