// Writes one page with a line in each of Latin, Cyrillic, Greek, CJK, Arabic, Hebrew and
// emoji in "Arial" (linked fonts take what it lacks), then prints one line per embedded font
// program: its base font, its size in bytes, and the glyphs of the source font it holds, so
// that bench/compare-font-sizes.sh can cut the same glyphs with fontTools. The source
// font's bytes (the face's own tables) are written into the folder given. The lines and the
// font set fontconfig sees are the tests' own (tests/support/LinkingFonts.h).
//   bench_embedded_fonts FOLDER
// Output lines: BASEFONT<TAB>BYTES<TAB>SOURCE-FILE<TAB>GLYPH,GLYPH,...
#include "pdf/fonts/PdfFont.h"
#include "pdf/writer/PdfDocPage.h"
#include "pdf/writer/PdfNamedObject.h"
#include "pdf/writer/PdfStreamObj.h"
#include "platform/win32/gdi/GdiFont.h"
#include "tests/support/EmbeddingFontCreator.h"
#include "tests/support/LinkingFonts.h"

#include <cstdio>
#include <fstream>
#include <set>
#include <string>

using namespace PDFExport;

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: bench_embedded_fonts FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    CPdfExport doc;
    CPdfDocPageExp* page = doc.AddPage();
    SnapTestFonts::EmbeddingFontCreator creator(doc);
    const std::string name = SnapTestFonts::EmbedArial(creator);
    auto* font = dynamic_cast<CPdfType0Font*>(doc.FindFont(name.c_str()));
    if (!font || !page || !page->SetFont(name.c_str()))
    {
        std::fprintf(stderr, "bench_embedded_fonts: no composite font for Arial\n");
        return 1;
    }
    double y = 760;
    for (const SnapTestFonts::ScriptText& line : SnapTestFonts::kScripts)
    {
        double x = 72;
        if (page->ShowText(&x, &y, line.text.c_str(), 0, 100, 0, 0, 0, 0, 0) != 1)
        {
            std::fprintf(stderr, "bench_embedded_fonts: a line cannot be drawn\n");
            return 1;
        }
        y -= 30;
    }
    const std::wstring out = std::wstring(folder.begin(), folder.end()) + L"/fonts.pdf";
    if (doc.Save(out.c_str(), nullptr) != 0)
    {
        std::fprintf(stderr, "bench_embedded_fonts: the document cannot be written\n");
        return 1;
    }
    std::vector<CPdfType0Font*> fonts{font};
    for (const auto& linked : font->GetLinkedFonts())
        fonts.push_back(linked.get());
    int index = 0;
    for (CPdfType0Font* each : fonts)
    {
        CPdfCIDType2Font* cid = each->GetDescendant();
        CPdfDictionary* descriptor =
            cid ? PdfItemAsDictionary(doc.Resolve(cid->GetDictItem("FontDescriptor"))) : nullptr;
        const CPdfStreamObj* program =
            descriptor ? PdfItemAsStream(doc.Resolve(descriptor->GetItem("FontFile2"))) : nullptr;
        CPdfFontInfo* info = cid ? cid->GetFontInfo() : nullptr;
        if (!program || !info || !info->GetFontData())
            continue; // a font that drew nothing left the document
        const std::string source = folder + "/source" + std::to_string(index++) + ".ttf";
        std::ofstream(source, std::ios::binary)
            .write(reinterpret_cast<const char*>(info->GetFontData()),
                   std::streamsize(info->GetFontDataSize()));
        std::set<uint32_t> glyphs{0};
        for (const auto& [code, width] : cid->GetUsedWidths())
            glyphs.insert(cid->GetGlyphIndexOfCID(code));
        std::string list;
        for (uint32_t glyph : glyphs)
            list += (list.empty() ? "" : ",") + std::to_string(glyph);
        const CPdfNamedObject* base = PdfItemAsName(each->GetDictItem("BaseFont"));
        std::printf("%s\t%zu\t%s\t%s\n", base ? base->Name().c_str() : "?", program->GetDataLength(),
                    source.c_str(), list.c_str());
    }
    return 0;
}
