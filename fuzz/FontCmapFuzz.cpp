// A font's 'cmap' table as the PDF fonts read it themselves (format 4 of the (3,0) or (3,1)
// record), and the whole font through FreeType with the code maps and glyph names.
#include "pdf/fonts/FreeTypeFont.h"
#include "pdf/fonts/detail/CmapFormat4.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace PDFExport;
    std::map<uint16_t, uint32_t> codes;
    std::map<uint32_t, std::set<uint16_t>> glyphs;
    detail::ReadFormat4Cmap(
        [data, size](uint32_t offset, void* buffer, uint32_t count) -> uint32_t
        {
            if (offset > size)
                return 0;
            const uint32_t n = uint32_t(std::min<size_t>(count, size - offset));
            std::memcpy(buffer, data + offset, n);
            return n;
        },
        codes, glyphs);
    // The same bytes as a font file.
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    CFreeTypeFontCtr font;
    if (font.Open(bytes))
    {
        font.LoadFromLogFont(nullptr);
        font.BuildGlyphUnicodeMap();
        double width = 0;
        font.GetCodeWidth('A', width);
        font.GetGlyphName('A');
    }
    return 0;
}
