// Builds small TrueType fonts in memory for the subsetter tests: glyphs of chosen sizes,
// bounding boxes and advance widths, with the tables the subsetter needs.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace SyntheticFont
{
inline void U16(std::vector<uint8_t>& b, uint32_t v)
{
    b.push_back(uint8_t(v >> 8));
    b.push_back(uint8_t(v));
}
inline void U32(std::vector<uint8_t>& b, uint32_t v)
{
    U16(b, v >> 16);
    U16(b, v & 0xFFFF);
}

// A simple glyph of one contour and one point, padded with instructions to size bytes
// (at least 16, even).
inline std::vector<uint8_t> SimpleGlyph(size_t size, int16_t xMin, int16_t yMin, int16_t xMax, int16_t yMax)
{
    std::vector<uint8_t> g;
    U16(g, 1);
    for (int16_t v : {xMin, yMin, xMax, yMax})
        U16(g, uint16_t(v));
    U16(g, 0);                       // endPtsOfContours[0]
    U16(g, uint32_t(size - 15 - 1)); // instructionLength
    g.resize(size - 2, 0);           // instructions
    g.push_back(0x31);               // on curve, x and y same as before
    g.push_back(0);                  // padding to an even length
    return g;
}

struct Glyph
{
    std::vector<uint8_t> data;
    uint16_t advance = 500;
};

inline std::vector<uint8_t> Build(const std::vector<Glyph>& glyphs, bool longLoca = true)
{
    std::map<std::string, std::vector<uint8_t>> tables;
    std::vector<uint8_t>& glyf = tables["glyf"];
    std::vector<uint8_t>& loca = tables["loca"];
    for (const Glyph& g : glyphs)
    {
        longLoca ? U32(loca, uint32_t(glyf.size())) : U16(loca, uint32_t(glyf.size() / 2));
        glyf.insert(glyf.end(), g.data.begin(), g.data.end());
    }
    longLoca ? U32(loca, uint32_t(glyf.size())) : U16(loca, uint32_t(glyf.size() / 2));
    std::vector<uint8_t>& head = tables["head"];
    U32(head, 0x00010000);
    head.resize(54, 0);
    head[18] = 0x04; // unitsPerEm 1024
    head[51] = longLoca ? 1 : 0;
    std::vector<uint8_t>& maxp = tables["maxp"];
    U32(maxp, 0x00010000);
    U16(maxp, uint32_t(glyphs.size()));
    maxp.resize(32, 0);
    std::vector<uint8_t>& hhea = tables["hhea"];
    U32(hhea, 0x00010000);
    hhea.resize(34, 0);
    U16(hhea, uint32_t(glyphs.size()));
    std::vector<uint8_t>& hmtx = tables["hmtx"];
    for (const Glyph& g : glyphs)
    {
        U16(hmtx, g.advance);
        U16(hmtx, 0);
    }
    tables["name"] = {0, 0, 0, 0, 0, 6};
    tables["cmap"] = {0, 0, 0, 0};
    std::vector<uint8_t> out;
    U32(out, 0x00010000);
    U16(out, uint32_t(tables.size()));
    U16(out, 128);
    U16(out, 3);
    U16(out, uint32_t(16 * tables.size() - 128));
    size_t offset = 12 + 16 * tables.size();
    for (const auto& [tag, bytes] : tables)
    {
        out.insert(out.end(), tag.begin(), tag.end());
        U32(out, 0);
        U32(out, uint32_t(offset));
        U32(out, uint32_t(bytes.size()));
        offset += (bytes.size() + 3) & ~size_t(3);
    }
    for (const auto& [tag, bytes] : tables)
    {
        out.insert(out.end(), bytes.begin(), bytes.end());
        out.resize((out.size() + 3) & ~size_t(3), 0);
    }
    return out;
}
} // namespace SyntheticFont
