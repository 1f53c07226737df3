// Text in many scripts as readers see it: bidirectional order, shaping, font linking, and the
// font details that outside readers check (subset tags, ToUnicode, checksums).
#include "TestPaths.h"
#include "pdf/fonts/FontEmbedding.h"
#include "pdf/fonts/PdfFont.h"
#include "pdf/fonts/TextShaping.h"
#include "pdf/writer/PdfDocPage.h"
#include "pdf/writer/PdfNamedObject.h"
#include "pdf/writer/PdfStreamObj.h"
#include "platform/win32/gdi/GdiFont.h"
#include "tests/pdf/writer/ExportTestSupport.h"
#include "tests/pdf/writer/ToolRunner.h"
#include "tests/support/EmbeddingFontCreator.h"
#include "tests/support/LinkingFonts.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>

using namespace PDFExport;
using PdfTestTools::RunTool;
using PdfTestTools::TempFolder;
using SnapTestFonts::kScripts;
using SnapTestFonts::ScriptText;

namespace
{
LOGFONTW Request(const wchar_t* face, LONG weight = 400)
{
    LOGFONTW request{};
    request.lfHeight = 12;
    request.lfWeight = weight;
    request.lfCharSet = DEFAULT_CHARSET;
    std::wcsncpy(request.lfFaceName, face, LF_FACESIZE - 1);
    return request;
}

// A one-page document whose fonts are embedded composite fonts of the requests.
struct Document
{
    CPdfExport doc;
    CPdfDocPageExp* page = doc.AddPage();

    std::string AddFont(const LOGFONTW& request)
    {
        SnapTestFonts::EmbeddingFontCreator creator(doc);
        return creator.GetFontInfo(request, 1).name;
    }
    CPdfType0Font* Font(const std::string& name)
    {
        return dynamic_cast<CPdfType0Font*>(doc.FindFont(name.c_str()));
    }
    int Show(const std::string& font, const char16_t* text, double y = 720, double x = 72)
    {
        if (!page->SetFont(font.c_str()))
            return 0;
        return page->ShowText(&x, &y, text, 0, 100, 0, 0, 0, 0, 0);
    }
    bool Save(const std::string& path)
    {
        const std::wstring wide(path.begin(), path.end());
        return doc.Save(wide.c_str(), nullptr) == 0;
    }
    // The page's content stream as written (no stream filter is set).
    std::string Content()
    {
        std::string all;
        for (const auto& [id, object] : doc.GetTable()->GetObjects())
            if (const CPdfStreamObj* stream = PdfItemAsStream(const_cast<CPdfObject&>(object).GetItem()))
                if (!stream->GetDictionary()->GetItem("Type") && !stream->GetDictionary()->GetItem("Length1"))
                {
                    const std::string data(stream->GetData());
                    if (data.find(" Tf\n") != std::string::npos)
                        all += data;
                }
        return all;
    }
};

// A stream's bytes, inflated when the stream is compressed.
std::string StreamData(CPdfExport& doc, CPdfItem* reference)
{
    const CPdfStreamObj* stream = PdfItemAsStream(doc.Resolve(reference));
    if (!stream)
        return {};
    const bool flate = PdfItemText(stream->GetDictionary()->GetItem("Filter")) == "/FlateDecode";
    return flate ? PdfTestSupport::InflateZlib(stream->GetData()) : stream->GetData();
}

// Every font the document draws with: the chosen ones and the fonts they link to.
std::vector<CPdfType0Font*> AllFonts(CPdfType0Font* font)
{
    std::vector<CPdfType0Font*> fonts{font};
    for (const auto& linked : font->GetLinkedFonts())
        fonts.push_back(linked.get());
    return fonts;
}

std::string FontName(CPdfType0Font* font)
{
    const CPdfNamedObject* name = PdfItemAsName(font->GetDictItem("BaseFont"));
    return name ? name->Name() : std::string();
}

// The characters whose glyphs in the embedded font programs have outlines: every code of
// the font's ToUnicode text is looked up through the CIDToGIDMap in the FontFile2 program.
std::u32string CharactersWithOutlines(CPdfExport& doc, CPdfType0Font* font)
{
    std::u32string shown;
    CPdfCIDType2Font* cid = font->GetDescendant();
    const std::string map = StreamData(doc, cid->GetDictItem("CIDToGIDMap"));
    CPdfDictionary* descriptor = PdfItemAsDictionary(doc.Resolve(cid->GetDictItem("FontDescriptor")));
    const std::string program =
        descriptor ? StreamData(doc, descriptor->GetItem("FontFile2")) : std::string();
    EXPECT_FALSE(program.empty()) << FontName(font);
    FT_Library library;
    FT_Face face;
    if (FT_Init_FreeType(&library))
        return shown;
    if (FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(program.data()), FT_Long(program.size()),
                           0, &face) == 0)
    {
        for (const auto& [code, text] : cid->GetCIDTexts())
        {
            if (2 * code + 1 >= map.size())
                continue;
            const unsigned glyph = uint8_t(map[2 * code]) << 8 | uint8_t(map[2 * code + 1]);
            if (glyph && FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE) == 0 &&
                face->glyph->outline.n_contours > 0)
                for (size_t i = 0; i < text.size(); ++i)
                {
                    char32_t ch = text[i];
                    if (ch >= 0xD800 && ch <= 0xDBFF && i + 1 < text.size())
                        ch = 0x10000 + ((ch - 0xD800) << 10) + (text[++i] - 0xDC00);
                    shown += ch;
                }
        }
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    return shown;
}

std::u32string Utf32(const std::u16string& text)
{
    std::u32string out;
    for (size_t i = 0; i < text.size(); ++i)
    {
        char32_t ch = text[i];
        if (ch >= 0xD800 && ch <= 0xDBFF && i + 1 < text.size())
            ch = 0x10000 + ((ch - 0xD800) << 10) + (text[++i] - 0xDC00);
        out += ch;
    }
    return out;
}

std::string Utf8(const std::u16string& text)
{
    std::string out;
    for (char32_t ch : Utf32(text))
    {
        if (ch < 0x80)
            out += char(ch);
        else if (ch < 0x800)
            out += {char(0xC0 | ch >> 6), char(0x80 | (ch & 0x3F))};
        else if (ch < 0x10000)
            out += {char(0xE0 | ch >> 12), char(0x80 | (ch >> 6 & 0x3F)), char(0x80 | (ch & 0x3F))};
        else
            out += {char(0xF0 | ch >> 18), char(0x80 | (ch >> 12 & 0x3F)), char(0x80 | (ch >> 6 & 0x3F)),
                    char(0x80 | (ch & 0x3F))};
    }
    return out;
}

} // namespace

TEST(TextLayout, BidiLevelsAndVisualOrder)
{
    // A right-to-left word inside left-to-right text, and the other way round.
    EXPECT_EQ(GetBidiLevels(U"ab \u05D0\u05D1"), (std::vector<uint8_t>{0, 0, 0, 1, 1}));
    EXPECT_EQ(GetBidiLevels(U"\u05D0\u05D1 ab"), (std::vector<uint8_t>{1, 1, 1, 2, 2}));
    EXPECT_EQ(GetBidiLevels(U"12"), (std::vector<uint8_t>{0, 0}));
    struct Case
    {
        std::vector<uint8_t> levels;
        std::vector<size_t> order;
    };
    for (const Case& c :
         {Case{{0, 0, 1, 1}, {0, 1, 3, 2}}, Case{{1, 1, 1}, {2, 1, 0}}, Case{{1, 2, 2, 1}, {3, 1, 2, 0}},
          Case{{0, 1, 2, 1, 0}, {0, 3, 2, 1, 4}}, Case{{}, {}}})
        EXPECT_EQ(GetVisualOrder(c.levels), c.order);
}

TEST(FontLinking, EveryScriptIsDrawnWithGlyphsAndReadBackAsWritten)
{
    TempFolder folder;
    const std::string path = folder / "scripts.pdf";
    Document d;
    const std::string arial = d.AddFont(Request(L"Arial"));
    ASSERT_FALSE(arial.empty());
    double y = 760;
    for (const ScriptText& line : kScripts)
    {
        EXPECT_EQ(d.Show(arial, line.text.c_str(), y), 1) << line.script;
        y -= 30;
    }
    ASSERT_TRUE(d.Save(path));
    EXPECT_TRUE(d.doc.GetCharsWithoutFont().empty());

    // Each character is a glyph with an outline in one of the embedded programs.
    std::u32string shown;
    std::set<std::string> names;
    for (CPdfType0Font* font : AllFonts(d.Font(arial)))
    {
        shown += CharactersWithOutlines(d.doc, font);
        names.insert(FontName(font).substr(7));
    }
    for (const ScriptText& line : kScripts)
        for (char32_t ch : Utf32(line.text))
        {
            if (ch != ' ')
            {
                EXPECT_NE(shown.find(ch), std::u32string::npos)
                    << line.script << " U+" << std::hex << unsigned(ch);
            }
        }
    EXPECT_EQ(names, (std::set<std::string>{"LiberationSans", "DejaVuSans", "WenQuanYiZenHei", "Symbola"}));

    // Readers get the logical text back, right-to-left lines included.
    const auto text = RunTool({"pdftotext", "-layout", path, "-"}, folder.Path());
    ASSERT_EQ(text.status, 0) << text.err;
    for (const ScriptText& line : kScripts)
        EXPECT_NE(text.out.find(Utf8(line.text)), std::string::npos) << line.script << "\n" << text.out;

    const auto check = RunTool({"qpdf", "--check", path}, folder.Path());
    EXPECT_EQ(check.status, 0) << check.out << check.err;
    // -N: this MuPDF build has no colour management and would say so.
    const auto draw = RunTool({"mutool", "draw", "-q", "-N", "-o", folder / "page.png", path}, folder.Path());
    EXPECT_EQ(draw.status, 0);
    EXPECT_EQ(draw.err, "");
    const auto info = RunTool({"mutool", "info", path}, folder.Path());
    EXPECT_EQ(info.status, 0);
    EXPECT_EQ(info.err, "");
    const auto fonts = RunTool({"pdffonts", path}, folder.Path());
    EXPECT_EQ(std::count(fonts.out.begin(), fonts.out.end(), '\n'), 2 + 4) << fonts.out;

    // A picture of the page to look at.
    const std::filesystem::path shots = std::filesystem::path(SNAP_TEST_BINARY_DIR) / "screenshots";
    std::filesystem::create_directories(shots);
    RunTool({"pdftoppm", "-r", "110", "-png", "-singlefile", path, (shots / "pdf-text-scripts").string()},
            folder.Path());
}

// Lines whose glyphs are not one per character: marks over letters, reordered and split
// vowel signs, conjuncts, a Latin ligature.
const ScriptText kClusterScripts[] = {
    {"Hebrew with points", u"שָׁלוֹם עֲלֵיכֶם"},
    {"Devanagari", u"नमस्ते किताब हिन्दी"},
    {"Thai", u"สวัสดีครับ น้ำ ที่นี่"},
    {"Latin ligatures", u"office affluent flying"}, // last: the one Ghostscript reads
};

// The characters of text that are not blanks, sorted: what a reader must give back of a
// line whatever order it puts right-to-left text in.
std::u32string Letters(std::u32string text)
{
    std::erase(text, U' ');
    std::sort(text.begin(), text.end());
    return text;
}

std::u16string Utf16FromUtf32(const std::u32string& text)
{
    std::u16string out;
    for (char32_t ch : text)
        if (ch > 0xFFFF)
            out += {char16_t(0xD800 + ((ch - 0x10000) >> 10)), char16_t(0xDC00 + ((ch - 0x10000) & 0x3FF))};
        else
            out += char16_t(ch);
    return out;
}

std::u32string Utf32FromUtf8(const std::string& text)
{
    std::u32string out;
    for (size_t i = 0; i < text.size();)
    {
        const uint8_t b = uint8_t(text[i]);
        const int more = b < 0x80 ? 0 : b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
        char32_t ch = more == 0 ? b : b & (0x3F >> more);
        for (int k = 1; k <= more && i + k < text.size(); ++k)
            ch = ch << 6 | (uint8_t(text[i + k]) & 0x3F);
        out += ch;
        i += more + 1;
    }
    return out;
}

TEST(FontLinking, EveryReaderReadsEveryScriptBack)
{
    TempFolder folder;
    const std::string path = folder / "readers.pdf";
    Document d;
    const std::string arial = d.AddFont(Request(L"Arial"));
    ASSERT_FALSE(arial.empty());
    std::vector<ScriptText> lines(std::begin(kScripts), std::end(kScripts));
    lines.insert(lines.end(), std::begin(kClusterScripts), std::end(kClusterScripts));
    // DejaVu Sans has the Latin ligatures.
    const std::string dejavu = d.AddFont(Request(L"DejaVu Sans"));
    double y = 780;
    for (const ScriptText& line : lines)
        ASSERT_EQ(d.Show(&line == &lines.back() ? dejavu : arial, line.text.c_str(), y -= 30), 1)
            << line.script;
    ASSERT_TRUE(d.Save(path));
    EXPECT_TRUE(d.doc.GetCharsWithoutFont().empty());

    // Every code has its text, and none is a surrogate's or a character's code not its own.
    std::set<std::u16string> texts;
    std::vector<CPdfType0Font*> fonts = AllFonts(d.Font(arial));
    fonts.push_back(d.Font(dejavu));
    for (CPdfType0Font* font : fonts)
        for (const auto& [code, text] : font->GetDescendant()->GetCIDTexts())
        {
            EXPECT_FALSE(text.empty()) << FontName(font) << " " << code;
            EXPECT_FALSE(code >= 0xD800 && code <= 0xDFFF) << FontName(font) << " " << code;
            texts.insert(text);
        }
    // The ffi ligature reads as its one presentation form, and as its letters where readers
    // take /ActualText.
    EXPECT_TRUE(texts.count(u"\uFB03"));
    EXPECT_NE(d.Content().find("/Span<</ActualText<FEFF006600660069>>>BDC\n["), std::string::npos);

    const struct
    {
        const char* name;
        std::vector<std::string> command;
    } readers[] = {
        {"pdftotext", {"pdftotext", path, "-"}},
        {"mutool", {"mutool", "draw", "-q", "-N", "-F", "txt", path}},
        {"gs", {"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=txtwrite", "-sOutputFile=-", path}},
    };
    for (const auto& reader : readers)
    {
        const auto result = RunTool(reader.command, folder.Path());
        ASSERT_EQ(result.status, 0) << reader.name << result.err;
        const std::u32string out = Utf32FromUtf8(result.out);
        EXPECT_EQ(out.find(U'\uFFFD'), std::u32string::npos) << reader.name << "\n" << result.out;
        EXPECT_EQ(out.find(U'\0'), std::u32string::npos) << reader.name << "\n" << result.out;
        // Each line comes back on a line of its own: left-to-right ones as written, the
        // others with all their letters, points and marks included (readers differ in the
        // order they put them in). Joiners and the direction marks pdftotext adds are
        // nothing to see.
        // A ligature's presentation form is its letters.
        static const char32_t* const kLigatures[] = {U"ff", U"fi", U"fl", U"ffi", U"ffl", U"\u017Ft", U"st"};
        std::vector<std::u32string> outLines(1);
        for (char32_t ch : out)
            if (ch == U'\n')
                outLines.emplace_back();
            else if (ch >= 0xFB00 && ch <= 0xFB06)
                outLines.back() += kLigatures[ch - 0xFB00];
            else if (ch != U'\r' && ch != U'\u200D' && !(ch >= 0x202A && ch <= 0x202E))
                outLines.back() += ch;
        for (const ScriptText& line : lines)
        {
            const std::u32string want = Utf32(line.text);
            // Ghostscript 10 cannot take a text outside the Basic Multilingual Plane from a
            // ToUnicode map (cairo's files show the same), nor one of several characters
            // for one glyph, which marks, conjuncts and split vowels need: of a text of two
            // UTF-16 units, in whatever form the map gives it, it reads the second unit from
            // the first one's low byte and the second one's (U+0938 U+094D comes back as
            // U+0938 U+384D), and it writes a surrogate pair as two UTF-8 sequences.
            const bool clusters = std::any_of(std::begin(kClusterScripts), std::end(kClusterScripts) - 1,
                                              [&](const ScriptText& c) { return c.text == line.text; });
            if (reader.name == std::string("gs") &&
                (clusters || std::any_of(want.begin(), want.end(), [](char32_t ch) { return ch > 0xFFFF; })))
                continue;
            const bool rightToLeft = GetBidiLevels(want)[0] & 1;
            const std::u32string wanted = Letters(want);
            const bool found = std::any_of(outLines.begin(), outLines.end(),
                                           [&](const std::u32string& got)
                                           {
                                               if (!rightToLeft)
                                                   return got.find(want) != std::u32string::npos;
                                               const std::u32string letters = Letters(got);
                                               return std::includes(letters.begin(), letters.end(),
                                                                    wanted.begin(), wanted.end());
                                           });
            EXPECT_TRUE(found) << reader.name << ": " << line.script << "\n" << result.out;
        }
    }
}

// A glyph's outline as FreeType reads it: contour ends, then each point and its tag.
std::vector<long> OutlineOf(FT_Face face, unsigned glyph)
{
    std::vector<long> outline;
    if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE) != 0)
        return outline;
    const FT_Outline& o = face->glyph->outline;
    outline.assign(o.contours, o.contours + o.n_contours);
    for (int i = 0; i < o.n_points; ++i)
        outline.insert(outline.end(), {o.points[i].x, o.points[i].y, long(o.tags[i] & 1)});
    outline.push_back(face->glyph->metrics.horiAdvance);
    return outline;
}

TEST(FontLinking, ALaterFaceOfACollectionEmbedsItsOwnGlyphsAndReadsBack)
{
    // WenQuanYi Zen Hei Mono is the second face of its collection file.
    const char* const collection = SnapTestFonts::kLinkingFontFiles[3];
    const std::u16string line = u"你好世界 日本語のテキスト 한국어";
    TempFolder folder;
    const std::string path = folder / "mono.pdf";
    Document d;
    const std::string mono = d.AddFont(Request(L"WenQuanYi Zen Hei Mono"));
    ASSERT_FALSE(mono.empty());
    ASSERT_EQ(d.Show(mono, line.c_str()), 1);
    ASSERT_TRUE(d.Save(path));
    EXPECT_TRUE(d.doc.GetCharsWithoutFont().empty());
    CPdfType0Font* font = d.Font(mono);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(FontName(font).substr(7), "WenQuanYiZenHeiMono");

    // Each code's glyph in the embedded program is the one the face itself has for its
    // character: the same outline and advance.
    FT_Library library;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    FT_Face source = nullptr, embedded = nullptr;
    ASSERT_EQ(FT_New_Face(library, collection, 1, &source), 0);
    EXPECT_STREQ(source->family_name, "WenQuanYi Zen Hei Mono");
    CPdfCIDType2Font* cid = font->GetDescendant();
    const std::string map = StreamData(d.doc, cid->GetDictItem("CIDToGIDMap"));
    CPdfDictionary* descriptor = PdfItemAsDictionary(d.doc.Resolve(cid->GetDictItem("FontDescriptor")));
    ASSERT_NE(descriptor, nullptr);
    const std::string program = StreamData(d.doc, descriptor->GetItem("FontFile2"));
    ASSERT_EQ(FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(program.data()),
                                 FT_Long(program.size()), 0, &embedded),
              0);
    std::u32string compared;
    for (const auto& [code, text] : cid->GetCIDTexts())
    {
        ASSERT_LT(2 * code + 1, map.size());
        const unsigned glyph = uint8_t(map[2 * code]) << 8 | uint8_t(map[2 * code + 1]);
        const char32_t ch = Utf32(text)[0];
        const std::vector<long> want = OutlineOf(source, FT_Get_Char_Index(source, ch));
        EXPECT_EQ(OutlineOf(embedded, glyph), want) << "U+" << std::hex << unsigned(ch);
        if (want.size() > 1)
            compared += ch;
    }
    FT_Done_Face(embedded);
    FT_Done_Face(source);
    FT_Done_FreeType(library);
    std::u32string letters = Utf32(line);
    std::erase(letters, U' ');
    EXPECT_EQ(Letters(compared), Letters(letters));

    for (const std::vector<std::string>& reader :
         {std::vector<std::string>{"pdftotext", path, "-"},
          std::vector<std::string>{"mutool", "draw", "-q", "-N", "-F", "txt", path}})
    {
        const auto result = RunTool(reader, folder.Path());
        ASSERT_EQ(result.status, 0) << reader[0] << result.err;
        EXPECT_NE(result.out.find(Utf8(line)), std::string::npos) << reader[0] << "\n" << result.out;
    }
    const auto check = RunTool({"qpdf", "--check", path}, folder.Path());
    EXPECT_EQ(check.status, 0) << check.out << check.err;
}

TEST(FontLinking, TwoThousandSymbolsOutsideTheBmpAreAllDrawnAndReadBack)
{
    // More characters outside the Basic Multilingual Plane than one font had codes for.
    std::ifstream file(SnapTestFonts::kLinkingFontFiles[4], std::ios::binary);
    const std::vector<uint8_t> symbola((std::istreambuf_iterator<char>(file)),
                                       std::istreambuf_iterator<char>());
    ASSERT_FALSE(symbola.empty());
    CTextShaper shaper(symbola.data(), symbola.size());
    std::u32string symbols;
    for (char32_t ch = 0x1D400; ch < 0x20000 && symbols.size() < 2100; ++ch)
        if (shaper.GetGlyph(ch) && !ContinuesCluster(ch) && !IsDefaultIgnorable(ch))
            symbols += ch;
    ASSERT_EQ(symbols.size(), 2100u);

    TempFolder folder;
    const std::string path = folder / "symbols.pdf";
    Document d;
    const std::string arial = d.AddFont(Request(L"Arial"));
    ASSERT_FALSE(arial.empty());
    // Blank-separated, so that readers give one symbol a word.
    std::vector<std::u16string> lines;
    for (size_t i = 0; i < symbols.size(); i += 30)
    {
        std::u32string line;
        for (size_t k = i; k < std::min(symbols.size(), i + 30); ++k)
            line += std::u32string{symbols[k], U' '};
        lines.push_back(Utf16FromUtf32(line));
    }
    for (size_t i = 0; i < lines.size(); ++i)
    {
        if (i % 60 == 0 && i > 0)
            d.page = d.doc.AddPage();
        ASSERT_EQ(d.Show(arial, lines[i].c_str(), 800 - 12.0 * (i % 60), 20), 1) << "line " << i;
    }
    ASSERT_TRUE(d.Save(path));
    EXPECT_TRUE(d.doc.GetCharsWithoutFont().empty());

    std::u32string shown;
    for (CPdfType0Font* font : AllFonts(d.Font(arial)))
        if (!font->GetDescendant()->GetUsedWidths().empty()) // Arial itself drew nothing
            shown += CharactersWithOutlines(d.doc, font);
    const std::set<char32_t> drawn(shown.begin(), shown.end());
    size_t missing = 0;
    for (char32_t ch : symbols)
        missing += drawn.count(ch) ? 0 : 1;
    EXPECT_EQ(missing, 0u) << "of " << symbols.size();

    const auto text = RunTool({"pdftotext", path, "-"}, folder.Path());
    ASSERT_EQ(text.status, 0) << text.err;
    const std::u32string read = Utf32FromUtf8(text.out);
    const std::set<char32_t> back(read.begin(), read.end());
    size_t unread = 0;
    for (char32_t ch : symbols)
        unread += back.count(ch) ? 0 : 1;
    EXPECT_EQ(unread, 0u) << "of " << symbols.size();
}

TEST(FontLinking, AFontWithNoCodeLeftDrawsTheBoxAndNamesTheCharacter)
{
    Document d;
    const std::string dejavu = d.AddFont(Request(L"DejaVu Sans"));
    CPdfCIDType2Font* cid = d.Font(dejavu)->GetDescendant();
    for (uint32_t ch = 0x20000; cid->AddUsedChar(ch, nullptr, 0); ++ch)
    {
    }
    // Every code is taken, "A"'s own too: the box stands for it, and it is named as a
    // character no font has, as the missing-font case is.
    ASSERT_EQ(d.Show(dejavu, u"A"), 1);
    EXPECT_NE(d.Content().find(std::string("[(\0\0)]TJ", 8)), std::string::npos) << d.Content();
    EXPECT_EQ(d.doc.GetCharsWithoutFont(), (std::set<uint32_t>{'A'}));
}

TEST(FontLinking, RightToLeftTextIsWrittenInVisualOrderAndJoined)
{
    Document d;
    const std::string dejavu = d.AddFont(Request(L"DejaVu Sans"));
    ASSERT_EQ(d.Show(dejavu, u"\u05E9\u05DC\u05D5\u05DD"), 1); // shalom
    CPdfCIDType2Font* cid = d.Font(dejavu)->GetDescendant();
    // The leftmost glyph is the last letter: final mem, U+05DD.
    const std::string content = d.Content();
    const size_t first = content.find("[(");
    ASSERT_NE(first, std::string::npos) << content;
    EXPECT_EQ(content.substr(first + 2, 2), std::string("\x05\xDD", 2)) << content;

    // Arabic letters take their joined forms: glyphs of their own, read back as the letters.
    ASSERT_EQ(d.Show(dejavu, u"\u0628\u0628\u0628", 700), 1); // beh beh beh
    std::u16string joined;
    for (const auto& [code, text] : cid->GetCIDTexts())
        if (code >= 0xD800)
            joined += text;
    EXPECT_EQ(joined, u"\u0628\u0628\u0628") << "initial, medial and final forms";
    // Lam and alef make one ligature that gives both letters back.
    ASSERT_EQ(d.Show(dejavu, u"\u0644\u0627", 680), 1);
    bool ligature = false;
    for (const auto& [code, text] : cid->GetCIDTexts())
        ligature = ligature || (code >= 0xD800 && text == u"\u0644\u0627");
    EXPECT_TRUE(ligature);
}

TEST(FontLinking, KerningIsWrittenAsMovesBetweenGlyphs)
{
    Document d;
    const std::string arial = d.AddFont(Request(L"Arial"));
    ASSERT_EQ(d.Show(arial, u"AV"), 1);
    // Liberation Sans kerns A and V by -152 of 2048 units: A's advance is (1366 - 152) / 2048
    // em against its width of 667 thousandths, so V moves 74.227 thousandths left.
    using namespace std::string_literals;
    EXPECT_EQ(d.Content(), "100 Tz\nBT\n/F1 12 Tf\n1 0 0 1 72 720 Tm\n[(\0A)74.227(\0V)]TJ\nET\n"s);

    // Synthetic bold and italic: the size moves into the matrix, the moves stay in thousandths
    // of it.
    double x = 10, y = 20;
    ASSERT_EQ(d.page->ShowText(&x, &y, u"AV", 0, 100, 0, 0, 0, 1, 1), 1);
    EXPECT_NE(d.Content().find(
                  "BT\n/F1 1 Tf\n12 0 4.104 12 10 20 Tm\n0 G\n2 Tr\n0.24 w\n[(\0A)74.227(\0V)]TJ\nET\n"s),
              std::string::npos)
        << d.Content();
}

TEST(FontLinking, MovesUnderHalfAThousandthAreCarriedNotWritten)
{
    using namespace std::string_literals;
    // DejaVu Sans has 2048 units an em: its advances are whole thousandths only now and then.
    Document d;
    const std::string dejavu = d.AddFont(Request(L"DejaVu Sans"));
    ASSERT_EQ(d.Show(dejavu, u"minimum"), 1);
    // The widths' roundings add up to one move in the word, the glyphs share one string.
    EXPECT_EQ(d.Content(),
              "100 Tz\nBT\n/F1 12 Tf\n1 0 0 1 72 720 Tm\n[(\0m\0i\0n\0i\0m\0u)0.516(\0m)]TJ\nET\n"s);
    double y = 700;
    for (const ScriptText& line : kScripts)
        ASSERT_EQ(d.Show(dejavu, line.text.c_str(), y -= 20), 1) << line.script;
    const std::string content = d.Content();
    const std::regex move(R"(\)(-?[0-9.]+)\()");
    size_t moves = 0;
    for (auto it = std::sregex_iterator(content.begin(), content.end(), move); it != std::sregex_iterator();
         ++it, ++moves)
        EXPECT_GE(std::fabs(std::stod((*it)[1])), 0.5) << (*it)[0];
    EXPECT_GT(moves, 0u);
}

TEST(FontLinking, CharacterNoFontHasIsTheMissingGlyphBoxAndReported)
{
    Document d;
    const std::string arial = d.AddFont(Request(L"Arial"));
    ASSERT_EQ(d.Show(arial, u"a\U00016A40b"), 1); // Mro letter: no installed font has it
    EXPECT_EQ(d.doc.GetCharsWithoutFont(), (std::set<uint32_t>{0x16A40}));
    CPdfCIDType2Font* cid = d.Font(arial)->GetDescendant();
    uint32_t code = 0;
    for (const auto& [c, text] : cid->GetCIDTexts())
        if (text == u"\U00016A40")
            code = c;
    ASSERT_NE(code, 0u);
    EXPECT_EQ(cid->GetGlyphIndexOfCID(code), 0u) << "the missing-glyph box";
    ASSERT_TRUE(cid->GetUsedWidths().count(code));
    EXPECT_GT(cid->GetUsedWidths().at(code), 0) << "the box takes its own width";
    EXPECT_TRUE(d.Font(arial)->GetLinkedFonts().empty());
}

TEST(FontLinking, ChosenFontsThatNeedOneFallbackEmbedItOnce)
{
    TempFolder folder;
    const std::string path = folder / "shared.pdf";
    Document d;
    const std::string arial = d.AddFont(Request(L"Arial"));
    const std::string dejavu = d.AddFont(Request(L"DejaVu Sans"));
    ASSERT_EQ(d.Show(arial, u"A\u4e2d\u6587"), 1);
    ASSERT_EQ(d.Show(dejavu, u"B\u6587", 680), 1);
    ASSERT_TRUE(d.Save(path));

    // The second font draws the ideograph with the first one's font object, whose one
    // program holds the characters of both.
    ASSERT_EQ(d.Font(dejavu)->GetLinkedFonts().size(), 1u);
    CPdfType0Font* shared = d.Font(dejavu)->GetLinkedFonts()[0].get();
    const auto& first = d.Font(arial)->GetLinkedFonts();
    EXPECT_NE(
        std::find_if(first.begin(), first.end(), [&](const auto& font) { return font.get() == shared; }),
        first.end());
    EXPECT_NE(CharactersWithOutlines(d.doc, shared).find(U'\u6587'), std::u32string::npos);

    const std::string base = FontName(shared).substr(7);
    const auto fonts = RunTool({"pdffonts", path}, folder.Path());
    size_t embedded = 0;
    for (size_t at = fonts.out.find("+" + base + " "); at != std::string::npos;
         at = fonts.out.find("+" + base + " ", at + 1))
        ++embedded;
    EXPECT_EQ(embedded, 1u) << fonts.out;
}

TEST(FontDetails, TagsToUnicodeChecksumsAndFontsThatDrawNothing)
{
    TempFolder folder;
    const std::string path = folder / "details.pdf";
    Document d;
    const std::string first = d.AddFont(Request(L"Arial"));
    const std::string second = d.AddFont(Request(L"Arial"));
    const std::string unused = d.AddFont(Request(L"Arial", 700));
    const std::string cjkOnly = d.AddFont(Request(L"DejaVu Sans"));
    ASSERT_EQ(d.Show(first, u"Same text"), 1);
    ASSERT_EQ(d.Show(second, u"Same text", 700), 1);
    ASSERT_EQ(d.Show(cjkOnly, u"中文", 680), 1);
    ASSERT_TRUE(d.Save(path));

    // Two subsets of one font with the same characters still get tags of their own.
    const std::string a = FontName(d.Font(first)), b = FontName(d.Font(second));
    ASSERT_EQ(a.size(), 7 + std::strlen("LiberationSans"));
    EXPECT_EQ(a.substr(6), "+LiberationSans");
    EXPECT_EQ(b.substr(6), "+LiberationSans");
    EXPECT_NE(a.substr(0, 6), b.substr(0, 6));

    // The ToUnicode CMap names itself.
    const std::string cmap = StreamData(d.doc, d.Font(first)->GetDictItem("ToUnicode"));
    EXPECT_EQ(
        cmap.substr(0, cmap.find("1 begincodespacerange")),
        "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n/CIDSystemInfo 3 dict dup begin\n"
        "/Registry (Adobe) def\n/Ordering (UCS) def\n/Supplement 0 def\nend def\n"
        "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n");

    // Each embedded program sums to the TrueType magic number, head's checksum counting its
    // adjustment as 0.
    for (const std::string& name : {first, cjkOnly})
        for (CPdfType0Font* font : AllFonts(d.Font(name)))
        {
            if (!font->GetDictItem("BaseFont"))
                continue;
            CPdfDictionary* descriptor =
                PdfItemAsDictionary(d.doc.Resolve(font->GetDescendant()->GetDictItem("FontDescriptor")));
            ASSERT_NE(descriptor, nullptr);
            std::string program = StreamData(d.doc, descriptor->GetItem("FontFile2"));
            ASSERT_GE(program.size(), 12u);
            program.resize((program.size() + 3) & ~size_t(3), '\0');
            const auto u32 = [&](size_t at)
            {
                return uint32_t(uint8_t(program[at])) << 24 | uint32_t(uint8_t(program[at + 1])) << 16 |
                       uint32_t(uint8_t(program[at + 2])) << 8 | uint8_t(program[at + 3]);
            };
            uint32_t sum = 0;
            for (size_t i = 0; i < program.size(); i += 4)
                sum += u32(i);
            EXPECT_EQ(sum, 0xB1B0AFBAu) << FontName(font);
            for (uint16_t i = 0; i < (uint8_t(program[4]) << 8 | uint8_t(program[5])); ++i)
            {
                const size_t entry = 12 + 16 * size_t(i);
                const std::string tag = program.substr(entry, 4);
                const uint32_t at = u32(entry + 8), length = u32(entry + 12);
                uint32_t tableSum = 0;
                for (uint32_t k = 0; k < length; k += 4)
                    tableSum += tag == "head" && k == 8 ? 0 : u32(at + k);
                EXPECT_EQ(tableSum, u32(entry + 4)) << FontName(font) << " " << tag;
            }
        }

    // The chosen fonts that drew nothing (all of one's text went to a linked font) are not
    // in the file.
    const auto fonts = RunTool({"pdffonts", path}, folder.Path());
    EXPECT_EQ(fonts.out.find("DejaVuSans"), std::string::npos) << fonts.out;
    EXPECT_EQ(fonts.out.find("LiberationSans-Bold"), std::string::npos) << fonts.out;
    EXPECT_EQ(fonts.out.find("LiberationSans,Bold"), std::string::npos) << fonts.out;
    EXPECT_NE(fonts.out.find("WenQuanYiZenHei"), std::string::npos) << fonts.out;
    EXPECT_EQ(d.doc.GetPageResource()->GetSubDictionary("Font")->GetItem(unused), nullptr);
    EXPECT_EQ(d.doc.GetPageResource()->GetSubDictionary("Font")->GetItem(cjkOnly), nullptr);
    const auto check = RunTool({"qpdf", "--check", path}, folder.Path());
    EXPECT_EQ(check.status, 0) << check.out << check.err;
}

TEST(FontLinking, AMarkMovedPastTheGlyphBeforeItIsReachedByThatGlyphsBox)
{
    using namespace std::string_literals;
    const struct
    {
        const wchar_t* face;
        std::string content;
        std::map<uint32_t, int> widths;
    } cases[] = {
        // Liberation Sans moves the qamats 185 thousandths past final mem's box, onto the
        // lamed that comes after it: mem gets a code of its own whose width reaches the
        // qamats, which then follows without a move.
        {L"Arial", "[(\xE0\x00\x05\xB8)204.797(\x05\xDC)]TJ\n"s, {{0x05B8, 0}, {0x05DC, 530}, {0xE000, 863}}},
        // DejaVu Sans draws it back over the mem's box: the codes keep their widths.
        {L"DejaVu Sans",
         "[(\x05\xDD)80.016(\x05\xB8)-79.59(\x05\xDC)]TJ\n"s,
         {{0x05B8, 0}, {0x05DC, 568}, {0x05DD, 664}}},
    };
    for (const auto& c : cases)
    {
        Document d;
        const std::string font = d.AddFont(Request(c.face));
        ASSERT_EQ(d.Show(font, u"\u05DC\u05B8\u05DD"), 1); // lamed qamats final mem
        EXPECT_EQ(d.Content(), "100 Tz\nBT\n/F1 12 Tf\n1 0 0 1 72 720 Tm\n"s + c.content + "ET\n");
        CPdfCIDType2Font* cid = d.Font(font)->GetDescendant();
        EXPECT_EQ(cid->GetUsedWidths(), c.widths);
        for (const auto& [code, text] : cid->GetCIDTexts())
            EXPECT_EQ(text, code == 0x05B8 ? u"\u05B8" : code == 0x05DC ? u"\u05DC" : u"\u05DD") << code;
    }
}
