// Font files as the PDF fonts read them: the subsetter's parser and builder, the embedding
// permission and the font program to embed, with the first glyphs and a composite walk.
#include "pdf/fonts/FontEmbedding.h"
#include "pdf/fonts/TrueTypeSubset.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace PDFExport;
    std::vector<uint16_t> glyphs{0, 1, 2, 3, 4, 5, 6, 7, 36, 126};
    std::vector<uint8_t> out;
    SubsetTrueTypeFont(data, size, glyphs.data(), glyphs.size(), out);
    TrueTypeFont* font = nullptr;
    for (uint32_t index : {0u, 1u})
        if (ParseTrueTypeFont(data, size, index, &font) == TrueTypeOk)
            FreeTrueTypeFont(font);
    GetEmbeddingPermission(data, size);
    KeepEmbeddingTables(data, size, out);
    UsedCodes used{0x20, 0x41, 0xC5};
    CodeToGlyph map{{0x20, 1}, {0x41, 2}, {0xC5, 6}};
    PrepareEmbeddedFontData(data, size, 1, used, map, out);
    return 0;
}
