/*
 * Follows a font from request to finished file: a LOGFONTW goes to a font creator, the chosen font
 * is set on a page, characters are given codes, and the saved PDF is searched as text or handed to
 * outside tools. The Document helper ties these steps together, so a test picks a face, a
 * character set and a mode and then looks at codes, dictionary entries or the file. Order matters:
 * the font has to be chosen before text is shown, and text shown before saving, because the
 * characters used decide what the font writes about itself. Some tests leave out the helper and
 * drive font information objects by hand.
 */
#include "pdf/fonts/PdfFont.h"
#include "pdf/fonts/FontEmbedding.h"
#include "pdf/fonts/PdfBuiltInFontInfo.h"
#include "pdf/fonts/PdfFontCreator.h"
#include "pdf/fonts/PdfFreeTypedFontInfo.h"
#include "pdf/writer/PdfDocPage.h"
#include "pdf/writer/PdfExportOptions.h"
#include "pdf/writer/PdfNamedObject.h"
#include "platform/win32/gdi/GdiFont.h"
#include "tests/pdf/writer/ExportTestSupport.h"
#include "tests/pdf/writer/ToolRunner.h"
#include "tests/support/FixtureFonts.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using namespace PDFExport;
using PdfTestTools::RunTool;
using PdfTestTools::TempFolder;

namespace
{
// The charset comes in as an int so that tests can write plain numbers; it is cut to the BYTE that
// LOGFONTW holds.
LOGFONTW Request(const wchar_t* face, int charset, LONG weight = 400, BYTE italic = 0)
{
    // Zeroing the whole structure also supplies the terminator of the face name.
    LOGFONTW request{};
    request.lfHeight = 12;
    request.lfWeight = weight;
    request.lfItalic = italic;
    request.lfCharSet = static_cast<BYTE>(charset);
    // wcsncpy writes no terminator when the name fills the limit, so the last element is left
    // alone and stays zero.
    std::wcsncpy(request.lfFaceName, face, LF_FACESIZE - 1);
    return request;
}

// Supplies the document as the export target, returns a fixed preference and records the
// notifications. It holds the document by reference, so the document has to outlive it.
class TestCreator : public CPdfFontCreator
{
public:
    explicit TestCreator(IPdfFontExport& fonts, int prefer = 0) : m_fonts(fonts), m_prefer(prefer) {}
    IPdfFontExport* GetFontExport() override { return &m_fonts; }
    void OnFontChosen(const LOGFONTW&, int code) override { codes.push_back(code); }
    int PreferEmbeddedFont(const LOGFONTW&) override { return m_prefer; }
    // Codes in the order they were reported; the tests compare the whole sequence, so one pass
    // more or less shows up.
    std::vector<int> codes;

private:
    IPdfFontExport& m_fonts;
    int m_prefer;
};

// A document with one page and a font chosen for the request.
struct Document
{
    CPdfExport doc;
    // Comes from doc.AddPage and is not deleted here.
    CPdfDocPageExp* page = nullptr;
    CPdfFontCreator::FONT_INFO chosen;

    // The page must exist before the font is set on it. When no font suits the request the chosen
    // name is empty, SetFont is skipped, and such a document is good only for looking at the
    // chosen fields.
    Document(const LOGFONTW& request, int mode, const CPdfExportOptions& options = CPdfExportOptions())
    {
        doc.SetOptions(options);
        page = doc.AddPage();
        TestCreator creator(doc);
        chosen = creator.GetFontInfo(request, mode);
        if (!chosen.name.empty())
            page->SetFont(chosen.name.c_str());
    }
    // Looks the font up by its resource name on each call. The result is null when the object
    // found is not a CPdfFont, which is why tests assert it first.
    CPdfFont* Font() { return dynamic_cast<CPdfFont*>(doc.FindFont(chosen.name.c_str())); }
    // Gives "(none)" when the entry is missing or is not a name object, so a test can expect
    // absence with the same string comparison. It needs a document for which a font was chosen.
    std::string Name(std::string_view key)
    {
        const CPdfNamedObject* name = PdfItemAsName(Font()->GetDictItem(key));
        return name ? name->Name() : std::string("(none)");
    }
    // ShowText takes the position by pointer. x and y are this method's own copies, so nothing
    // written through the pointers reaches the caller. The result is 1 when the text was written
    // and 0 when it was refused.
    int Show(const char16_t* text, double x = 72, double y = 720)
    {
        return page->ShowText(&x, &y, text, 0, 100, 0, 0, 0, 0, 0);
    }
    // Widens the path one byte to one character, which fits ASCII paths. Any result of doc.Save
    // other than 0 counts as failure.
    bool Save(const std::string& path)
    {
        const std::wstring wide(path.begin(), path.end());
        return doc.Save(wide.c_str(), nullptr) == 0;
    }
};

// Asks for the code of a character and records the character as used, so calling it changes the
// font and the order of calls matters. On refusal the font must have written -1, which is then
// returned.
int32_t CodeOf(CPdfFont* font, uint32_t ch)
{
    // A value no test expects: a call that reports success without writing a code returns 12345
    // and fails the comparison.
    int32_t code = 12345;
    if (!font->AddUsedChar(ch, &code, 0))
    {
        EXPECT_EQ(code, -1);
    }
    return code;
}
} // namespace

// Runs one request per row through a fixed mode. In this table modes 2 and 16 yield a font of the
// same kind or none, while modes 1 and 64 both yield kind 1, the embedded font.
TEST(FontChoice, ModesAndStandardFaces)
{
    // The rows pin down the edges. Weight 600 still gives plain Times-Roman while 700 and 900 give
    // bold, and the lower-case face name matches as well. Charset 128 gets no font in mode 16,
    // although the same face with charset 0 does.
    struct Case
    {
        const wchar_t* face;
        int charset;
        LONG weight;
        BYTE italic;
        int mode;
        int kind;
        // Null where no font is expected; the name must then be empty and the kind 0.
        const char* baseFont;
    } cases[] = {
        {L"Times New Roman", 0, 700, 1, 2, 2, "Times-BoldItalic"},
        {L"times new roman", 0, 600, 0, 2, 2, "Times-Roman"},
        {L"Courier New", 0, 900, 0, 2, 2, "Courier-Bold"},
        {L"Helv", 77, 400, 1, 2, 2, "Helvetica-Oblique"},
        {L"Arial", 0, 400, 0, 2, 0, nullptr},
        {L"Symbol", 2, 700, 0, 2, 0, nullptr},
        {L"Times New Roman", 1, 400, 0, 2, 0, nullptr},
        {L"DejaVu Sans", 128, 400, 0, 16, 0, nullptr},
        {L"DejaVu Sans", 0, 400, 0, 16, 16, "DejaVuSans"},
        {L"DejaVu Sans", 204, 700, 1, 16, 16, "DejaVuSans,BoldItalic"},
        {L"DejaVu Sans", 204, 400, 0, 64, 1, "DejaVuSans"},
        {L"DejaVu Sans", 0, 800, 0, 1, 1, "DejaVuSans,Bold"},
    };
    for (const Case& c : cases)
    {
        // The row number is the distance from the start of the array, which works only because c
        // is a reference into it.
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        Document d(Request(c.face, c.charset, c.weight, c.italic), c.mode);
        EXPECT_EQ(d.chosen.kind, c.kind);
        EXPECT_EQ(d.chosen.name.empty(), c.baseFont == nullptr);
        // Checked for rows without a font too, so the measures must not be negative even then.
        EXPECT_GE(d.chosen.descent, 0.0);
        EXPECT_GE(d.chosen.underlineThickness, 0.0);
        if (c.baseFont)
        {
            // Each row has a fresh document, so its first font is F1.
            EXPECT_EQ(d.chosen.name, "F1");
            EXPECT_EQ(d.Name("BaseFont"), c.baseFont);
            EXPECT_EQ(d.chosen.embedded, c.kind == 1);
        }
    }
}

// Mode 0 tries the kinds in turn and reports along the way. A request met by a simple font ends
// after three reports of 0; one that needs embedding adds a fourth, 2; one that nothing can meet
// ends with 1.
TEST(FontChoice, AutomaticModeNotifiesEveryPass)
{
    // The three creators share this document, but each keeps its own list of codes.
    CPdfExport doc;
    TestCreator simpleFirst(doc, 0);
    const CPdfFontCreator::FONT_INFO simple = simpleFirst.GetFontInfo(Request(L"DejaVu Sans", 0), 0);
    EXPECT_EQ(simple.kind, 16);
    EXPECT_EQ(simpleFirst.codes, (std::vector<int>{0, 0, 0}));

    // A CJK character set has neither a standard nor a simple font, so the second pass
    // embeds.
    TestCreator cjk(doc, 0);
    const CPdfFontCreator::FONT_INFO embedded = cjk.GetFontInfo(Request(L"DejaVu Sans", 128), 0);
    EXPECT_EQ(embedded.kind, 1);
    EXPECT_EQ(cjk.codes, (std::vector<int>{0, 0, 0, 2}));

    // Charset 128 rules out the standard and simple kinds as before, and this face yields no
    // embedded font either, so the name stays empty.
    TestCreator nothing(doc, 0);
    const CPdfFontCreator::FONT_INFO none = nothing.GetFontInfo(Request(L"Snap Fixture Restricted", 128), 0);
    EXPECT_TRUE(none.name.empty());
    EXPECT_EQ(none.kind, 0);
    EXPECT_EQ(nothing.codes.back(), 1);
}

// Compares the four ways a standard font can be encoded: WinAnsi, MacRoman, a symbol face's own
// encoding, and the Latin faces' own.
TEST(StandardFont, CodesComeFromTheNamedEncoding)
{
    Document winAnsi(Request(L"Helvetica", 0), 2);
    CPdfFont* font = winAnsi.Font();
    ASSERT_TRUE(font);
    EXPECT_EQ(winAnsi.Name("Encoding"), "WinAnsiEncoding");
    // In WinAnsi é keeps its Unicode value, but the euro sign and the curly quotes sit between
    // 0x80 and 0x9F. Characters the encoding lacks give -1.
    struct Case
    {
        uint32_t ch;
        int32_t code;
    } cases[] = {{'A', 0x41},    {0xE9, 0xE9},   {0x20AC, 0x80}, {0x2018, 0x91}, {0x2019, 0x92},
                 {0x201C, 0x93}, {0x201D, 0x94}, {0x0100, -1},   {0x4E00, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(CodeOf(font, c.ch), c.code) << std::hex << c.ch;
    // Starts at -1 so that the 0 expected after a success proves the call wrote it.
    int reason = -1;
    EXPECT_EQ(font->CanEncodeText(u"caf\u00E9 \u20AC", 6, reason), 1);
    EXPECT_EQ(reason, 0);
    EXPECT_EQ(font->CanEncodeText(u"\u0100", 1, reason), 0);
    // Reason 2 stands for a character missing from the encoding; a simple TrueType font that has
    // run out of codes gives 1 instead.
    EXPECT_EQ(reason, 2);
    EXPECT_EQ(font->GetCharset(), 1);
    EXPECT_EQ(font->GetSubtypeKind(), 2);
    double width = 0;
    font->GetCharWidth(0x41, width);
    // Widths are fractions of the font size: 667 thousandths for the Helvetica A.
    EXPECT_DOUBLE_EQ(width, 0.667);

    Document macRoman(Request(L"Times New Roman", 77), 2);
    EXPECT_EQ(macRoman.Name("Encoding"), "MacRomanEncoding");
    // The same é that has code 0xE9 in WinAnsi.
    EXPECT_EQ(CodeOf(macRoman.Font(), 0xE9), 0x8E);

    // Symbol and ZapfDingbats keep their built-in encodings: no /Encoding.
    Document symbol(Request(L"Symbol", 2), 2);
    EXPECT_EQ(symbol.Name("Encoding"), "(none)");
    EXPECT_EQ(CodeOf(symbol.Font(), 0x3B1), 0x61); // alpha
    Document dingbats(Request(L"ZapfDingbats", 0), 2);
    EXPECT_EQ(dingbats.Name("Encoding"), "(none)");
    EXPECT_EQ(CodeOf(dingbats.Font(), 0x2701), 0x21); // a1

    // The Latin faces' own encoding is StandardEncoding, which a PDF does not name.
    Document symbolSet(Request(L"Times New Roman", 2), 2);
    EXPECT_EQ(symbolSet.Name("Encoding"), "(none)");
    // Under WinAnsi the same character has code 0x92, so this proves that another encoding is in
    // use.
    EXPECT_EQ(CodeOf(symbolSet.Font(), 0x2019), 0x27); // quoteright
}

// ASCII characters keep their value as the code, others take the next code from 0x80 up. Here é
// gets 0x80, ü 0x81, U+4E00 0x82 and U+4E01 0x83, and asking again returns the code already given.
TEST(SimpleTrueTypeFont, CodesInOrderOfFirstUseAndNoCodeShared)
{
    Document d(Request(L"DejaVu Sans", 0), 16);
    CPdfFont* font = d.Font();
    ASSERT_TRUE(font);
    EXPECT_EQ(CodeOf(font, 'A'), 65);
    EXPECT_EQ(CodeOf(font, 'B'), 66);
    EXPECT_EQ(CodeOf(font, 0xE9), 0x80);
    EXPECT_EQ(CodeOf(font, 0xFC), 0x81);
    EXPECT_EQ(CodeOf(font, 0xE9), 0x80);
    // Characters the glyph list has no name for get "uniXXXX" names and codes of their own.
    EXPECT_EQ(CodeOf(font, 0x4E00), 0x82);
    EXPECT_EQ(CodeOf(font, 0x4E01), 0x83);
    EXPECT_EQ(CodeOf(font, 0x4E00), 0x82);
    // Tab lies in the ASCII range and so keeps 9, which makes it the lowest code in the file.
    EXPECT_EQ(CodeOf(font, 9), 9);
    EXPECT_EQ(CodeOf(font, 9), 9);
    // Half of a surrogate pair is refused and must not use up a code.
    EXPECT_EQ(CodeOf(font, 0xD800), -1);
    EXPECT_EQ(font->GetCharset(), 0);
    EXPECT_EQ(font->GetSubtypeKind(), 16);

    TempFolder folder;
    ASSERT_TRUE(d.Save(folder / "simple.pdf"));
    const std::string file = PdfTestTools::ReadFile(folder / "simple.pdf");
    // The entries are sorted by code and not by use: tab was asked for last but stands first.
    // Codes 0x80 to 0x83 appear as 128 to 131.
    EXPECT_NE(file.find("/Differences [9 /controlHT 65 /A 66 /B 128 /eacute 129 /udieresis 130 /uni4E00 "
                        "131 /uni4E01 ]"),
              std::string::npos);
    // ü used under 0x81 also counts at its WinAnsi code 0xFC.
    EXPECT_NE(file.find("/FirstChar 9"), std::string::npos);
    // 252 is 0xFC, well above 131, the highest code handed out.
    EXPECT_NE(file.find("/LastChar 252"), std::string::npos);
    EXPECT_NE(file.find("/ToUnicode "), std::string::npos);
}

// Codes 0x80 to 0xFF make 128 places. The loop fills them with U+0410 to U+048F, the last one
// getting 0xFF, so U+0490 finds none left.
TEST(SimpleTrueTypeFont, HoldsAtMost128CharactersOutsideAscii)
{
    Document d(Request(L"DejaVu Sans", 0), 16);
    CPdfFont* font = d.Font();
    ASSERT_TRUE(font);
    for (uint32_t i = 0; i < 128; ++i)
        ASSERT_EQ(CodeOf(font, 0x410 + i), static_cast<int32_t>(0x80 + i));
    const char16_t next[2] = {0x490, 0};
    int reason = 0;
    // Asked before CodeOf, so the question alone must already notice that the font is full.
    EXPECT_EQ(font->CanEncodeText(next, 1, reason), 0);
    EXPECT_EQ(reason, 1);
    EXPECT_EQ(CodeOf(font, 0x490), -1);
    // A known character still has its code, and ShowText writes nothing for a text with
    // one that does not fit.
    EXPECT_EQ(CodeOf(font, 0x410), 0x80);
    // The first letter has a code and the second has none; the text is refused as a whole instead
    // of being cut short.
    EXPECT_EQ(d.Show(u"\u0410\u0490"), 0);
}

// With no character recorded there is nothing to narrow the range to, so the font falls back to
// all 256 codes and a named encoding, without a table of differences.
TEST(SimpleTrueTypeFont, UnusedFontWritesFullRangeAndNoToUnicode)
{
    Document d(Request(L"DejaVu Sans", 0), 16);
    TempFolder folder;
    ASSERT_TRUE(d.Save(folder / "unused.pdf"));
    const std::string file = PdfTestTools::ReadFile(folder / "unused.pdf");
    EXPECT_NE(file.find("/Encoding /WinAnsiEncoding"), std::string::npos);
    EXPECT_NE(file.find("/FirstChar 0"), std::string::npos);
    EXPECT_NE(file.find("/LastChar 255"), std::string::npos);
    EXPECT_EQ(file.find("/ToUnicode"), std::string::npos);
}

// With Identity-H the two-byte code is the CID itself. A character of the Basic Multilingual Plane
// uses its own value where that is free, others borrow a code, and the CID-to-text map tells which
// character a code stands for.
TEST(CompositeFont, CodesAndCidsOfCharactersInAndOutsideTheBmp)
{
    Document d(Request(L"DejaVu Sans", 204), 1);
    auto* font = dynamic_cast<CPdfType0Font*>(d.Font());
    ASSERT_TRUE(font);
    EXPECT_EQ(d.Name("Encoding"), "Identity-H");
    // Not present while characters are still being added; pdffonts does find a Unicode map in the
    // saved file of a later test.
    EXPECT_EQ(font->GetDictItem("ToUnicode"), nullptr);
    EXPECT_EQ(CodeOf(font, 0x41), 0x41);
    EXPECT_EQ(CodeOf(font, 0x416), 0x416);
    // Outside the Basic Multilingual Plane: codes of the Private Use Area, which readers
    // take for nothing else.
    EXPECT_EQ(CodeOf(font, 0x10300), 0xE000);
    EXPECT_EQ(CodeOf(font, 0x10301), 0xE001);
    EXPECT_EQ(CodeOf(font, 0x10300), 0xE000);
    EXPECT_EQ(CodeOf(font, 0xDC00), -1); // a lone surrogate is no character
    // The caller may pass null when it only wants the character recorded.
    EXPECT_EQ(font->AddUsedChar(0x42, nullptr, 0), 1);
    EXPECT_EQ(font->GetCharset(), 1);
    CPdfCIDType2Font* cid = font->GetDescendant();
    EXPECT_NE(cid->GetGlyphIndexOfCID(0xE000), 0u);
    // U+0043 was never used, so its CID has no glyph yet; glyph indexes exist only for recorded
    // characters.
    EXPECT_EQ(cid->GetGlyphIndexOfCID(0x43), 0u);
    // A character of the Private Use Area whose code is taken gets another one.
    EXPECT_EQ(CodeOf(font, 0xE001), 0xE002);
    EXPECT_EQ(CodeOf(font, 0xE003), 0xE003);
    // The texts keep borrowed codes readable: U+10301 took 0xE001, so the real U+E001 moved on to
    // 0xE002, while U+E003 found its own value free.
    const std::map<uint32_t, std::u16string> texts = cid->GetCIDTexts();
    EXPECT_EQ(texts.at(0xE001), u"\U00010301");
    EXPECT_EQ(texts.at(0xE002), u"\uE001");
    EXPECT_EQ(texts.at(0xE003), u"\uE003");
    EXPECT_EQ(d.Show(u"A\xDC00"), 0); // nothing written for a text with a lone surrogate
}

// Exhausts the font's codes to fix the order in which spare ones are taken: first the Private Use
// Area, then the surrogate codes, then from the top down whatever is free.
TEST(CompositeFont, SpareCodesOutlastThePrivateUseAreaUntilEveryCodeIsTaken)
{
    Document d(Request(L"DejaVu Sans", 204), 1);
    auto* font = dynamic_cast<CPdfType0Font*>(d.Font());
    ASSERT_TRUE(font);
    // Takes 0xFFFD first, so the later search downwards has to step over it and begin at 0xFFFC.
    EXPECT_EQ(CodeOf(font, 0xFFFD), 0xFFFD);
    // The Private Use Area E000 to F8FF has 6400 codes, so the next character gets 0xD800. That is
    // the first of 2048 surrogate codes; 2047 more use up the rest, and the one after gets 0xFFFC.
    struct Step
    {
        uint32_t count;   // characters outside the BMP recorded before
        int32_t expected; // the code of the next one
    } steps[] = {
        {6400, 0xD800}, // the Private Use Area is full: the surrogate codes
        {2047, 0xFFFC}, // then the codes from FFFD down that no character took
    };
    // Runs on through both steps and the final loop. A repeated character would get its old code
    // back and use up nothing.
    uint32_t ch = 0x20000;
    for (const Step& step : steps)
    {
        for (uint32_t i = 0; i < step.count; ++i)
            ASSERT_GE(CodeOf(font, ch++), 0);
        EXPECT_EQ(CodeOf(font, ch++), step.expected) << step.count;
    }
    // Until nothing is left: the codes 1 to FFFD (0 is the missing-glyph box, FFFE and
    // FFFF are no characters).
    int32_t code = 0;
    while ((code = CodeOf(font, ch)) > 0)
        ++ch;
    EXPECT_EQ(code, -1);
    // One width per code from 1 to 0xFFFD, so no code was skipped or given twice.
    EXPECT_EQ(font->GetDescendant()->GetUsedWidths().size(), 0xFFFDu);
}

// Checks the map from CID to glyph of the subset, packed and unpacked.
TEST(CompositeFont, CidToGlyphMapIsWrittenCompressed)
{
    Document d(Request(L"DejaVu Sans", 204), 1);
    auto* font = dynamic_cast<CPdfType0Font*>(d.Font());
    ASSERT_TRUE(font);
    ASSERT_EQ(d.Show(u"A\u0416"), 1);
    // Builds the font objects without writing a file. The text has to be shown before, since the
    // map covers the characters used.
    ASSERT_EQ(d.doc.PrepareFonts(nullptr), 1);
    CPdfCIDType2Font* cid = font->GetDescendant();
    auto* stream = PdfItemAsStream(d.doc.Resolve(cid->GetDictItem("CIDToGIDMap")));
    ASSERT_NE(stream, nullptr);
    // Brings /Length in line with the packed data before the dictionary is compared as text.
    stream->UpdateLength();
    const std::string packed = stream->GetData();
    EXPECT_EQ(PdfItemText(stream->GetDictionary()),
              "<</Filter /FlateDecode\n/Length " + std::to_string(packed.size()) + "\n>>");
    // Two bytes a CID up to the highest one used: the subset's glyphs 1 and 2, zero elsewhere.
    std::string expected(2 * (0x416 + 1), '\0');
    // Each entry is big-endian, so a small glyph number sits in the second byte: for A at 2 * 65 +
    // 1 = 131, for U+0416 at 2093, the last of 2094 bytes.
    expected[2 * 0x41 + 1] = 1;
    expected[2 * 0x416 + 1] = 2;
    EXPECT_EQ(PdfTestSupport::InflateZlib(packed), expected);
    // The map is nearly all zeros: 2094 bytes have to shrink to 104 or fewer.
    EXPECT_LT(packed.size() * 20, expected.size());
}

namespace
{
// The dark pixels' bounding box of a binary PGM (P5) image: left, top, right, bottom.
bool DarkBox(const std::string& pgm, int box[4])
{
    // %n stores how many characters were read but does not count in sscanf's result, so a complete
    // header gives 3.
    int width = 0, height = 0, maximum = 0, consumed = 0;
    if (std::sscanf(pgm.c_str(), "P5 %d %d %d%n", &width, &height, &maximum, &consumed) != 3 ||
        maximum != 255)
        return false;
    // One whitespace byte separates the header from the pixels.
    const size_t start = static_cast<size_t>(consumed) + 1;
    if (pgm.size() < start + static_cast<size_t>(width) * height)
        return false;
    // Starts inside out, so the first dark pixel sets all four sides. If the right side is still
    // -1 at the end the image had no dark pixel, and the result is false.
    box[0] = width, box[1] = height, box[2] = -1, box[3] = -1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (static_cast<uint8_t>(pgm[start + static_cast<size_t>(y) * width + x]) < 128)
            {
                box[0] = std::min(box[0], x), box[1] = std::min(box[1], y);
                box[2] = std::max(box[2], x), box[3] = std::max(box[3], y);
            }
    return box[2] >= 0;
}
} // namespace

// Reads the saved file with independent programs, so a mistake shared by the writer and its own
// reading code cannot hide.
TEST(CompositeFont, OutsideReadersSeeAnEmbeddedSubsetWithUnicode)
{
    TempFolder folder;
    const std::string path = folder / "header.pdf";
    {
        // The document lives only in this block; the tools work from the file alone.
        Document d(Request(L"DejaVu Sans", 204), 1);
        ASSERT_EQ(d.chosen.kind, 1);
        ASSERT_EQ(d.Show(u"Seite 1: caf\u00E9 \u0416\u0443\u043A \U00010300 \u20AC"), 1);
        ASSERT_TRUE(d.Save(path));
    }
    const auto fonts = RunTool({"pdffonts", path}, folder.Path());
    ASSERT_EQ(fonts.status, 0) << fonts.err;
    // The output ends with a newline. Searching from the second last character skips it and finds
    // the newline before the last row, which describes the font.
    const std::string row = fonts.out.substr(fonts.out.rfind('\n', fonts.out.size() - 2) + 1);
    EXPECT_NE(row.find("+DejaVuSans"), std::string::npos) << fonts.out;
    // A subset's name begins with a tag of six letters and a plus sign.
    EXPECT_EQ(row[6], '+') << fonts.out;
    // The three yes columns are embedded, subset and Unicode map.
    EXPECT_NE(row.find("CID TrueType      Identity-H       yes yes yes"), std::string::npos) << fonts.out;

    const auto text = RunTool({"pdftotext", path, "-"}, folder.Path());
    EXPECT_EQ(text.out.substr(0, text.out.find('\n')),
              "Seite 1: caf\u00E9 \u0416\u0443\u043A \U00010300 \u20AC");

    const auto check = RunTool({"qpdf", "--check", path}, folder.Path());
    EXPECT_EQ(check.status, 0) << check.out << check.err;

    // mutool extract writes into its current directory, so env moves to the temporary folder,
    // where the loop below looks for the font.
    const auto extract = RunTool({"env", "-C", folder.Path(), "mutool", "extract", path}, folder.Path());
    EXPECT_EQ(extract.status, 0) << extract.err;
    std::string fontFile;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
        if (entry.path().extension() == ".ttf")
            fontFile = entry.path();
    ASSERT_FALSE(fontFile.empty());
    // ttx has to parse the extracted program, which shows that it stands as a font on its own.
    const auto ttx = RunTool({"ttx", "-q", "-o", folder / "font.ttx", fontFile}, folder.Path());
    EXPECT_EQ(ttx.status, 0) << ttx.err;
    const std::string dump = PdfTestTools::ReadFile(folder / "font.ttx");
    EXPECT_NE(dump.find("<glyf>"), std::string::npos);
    const std::vector<uint8_t> subset = SnapTestFonts::ReadBytes(fontFile);
    const std::vector<uint8_t> whole = SnapTestFonts::ReadBytes(SnapTestFonts::kDejaVuSans);
    EXPECT_LT(subset.size() * 20, whole.size());
}

// Draws a large H, renders it and compares the dark area with the outline FreeType reads from the
// original face. A wrong glyph, scale or position moves at least one side.
TEST(CompositeFont, RenderedGlyphHasFreeTypesBoundingBox)
{
    TempFolder folder;
    const std::string path = folder / "glyph.pdf";
    const double size = 200, x = 100, y = 300;
    double pageTop = 0;
    {
        Document d(Request(L"DejaVu Sans", 204), 1);
        double left, bottom, right;
        d.page->GetMediaBox(&left, &bottom, &right, &pageTop);
        ASSERT_TRUE(d.page->SetFontSize(&size));
        // Copies, because ShowText takes pointers and x and y are needed unchanged for the
        // expected box.
        double px = x, py = y;
        ASSERT_EQ(d.page->ShowText(&px, &py, u"H", 0, 100, 0, 0, 0, 0, 0), 1);
        ASSERT_TRUE(d.Save(path));
    }
    // At 72 dots per inch one pixel is one point, so the box needs no conversion. Without
    // anti-aliasing there are no grey edges to blur it.
    const auto render =
        RunTool({"pdftoppm", "-r", "72", "-gray", "-aa", "no", path, folder / "glyph"}, folder.Path());
    ASSERT_EQ(render.status, 0) << render.err;
    std::string image;
    // pdftoppm adds the page number to the name it is given, so the image is found by its
    // extension.
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
        if (entry.path().extension() == ".pgm")
            image = PdfTestTools::ReadFile(entry.path());
    int box[4];
    ASSERT_TRUE(DarkBox(image, box));

    FT_Library library;
    FT_Face face;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    ASSERT_EQ(FT_New_Face(library, SnapTestFonts::kDejaVuSans, 0, &face), 0);
    // Unscaled loading gives the outline in font units, which the scale below turns into points.
    ASSERT_EQ(FT_Load_Char(face, 'H', FT_LOAD_NO_SCALE), 0);
    FT_BBox outline;
    FT_Outline_Get_CBox(&face->glyph->outline, &outline);
    const double scale = size / face->units_per_EM;
    // PDF heights count up from the bottom and image rows down from the top, so both vertical
    // sides are subtracted from the page top and yMax gives the upper one. With 2048 units per em
    // the scale is 200 / 2048, about 0.098 points a unit.
    const double expected[4] = {x + outline.xMin * scale, pageTop - (y + outline.yMax * scale),
                                x + outline.xMax * scale, pageTop - (y + outline.yMin * scale)};
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    // Two pixels of slack cover the rounding of outline edges to whole pixels.
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(box[i], expected[i], 2.0) << i;
}

TEST(StandardFont, HelveticaTextRoundTripsThroughPdftotext)
{
    TempFolder folder;
    const std::string path = folder / "helvetica.pdf";
    {
        Document d(Request(L"Helvetica", 0), 2);
        ASSERT_EQ(d.chosen.kind, 2);
        ASSERT_EQ(d.Show(u"caf\u00E9 \u20AC \u2018quoted\u2019 \u201Cdouble\u201D"), 1);
        ASSERT_TRUE(d.Save(path));
    }
    const auto text = RunTool({"pdftotext", path, "-"}, folder.Path());
    EXPECT_EQ(text.out.substr(0, text.out.find('\n')),
              "caf\u00E9 \u20AC \u2018quoted\u2019 \u201Cdouble\u201D");
    const auto fonts = RunTool({"pdffonts", path}, folder.Path());
    // Three times no: a standard font is neither embedded nor subset and has no Unicode map. The
    // text still comes out right, through WinAnsiEncoding.
    EXPECT_NE(
        fonts.out.find("Helvetica                            Type 1            WinAnsi          no  no  no"),
        std::string::npos)
        << fonts.out;
    EXPECT_EQ(RunTool({"qpdf", "--check", path}, folder.Path()).status, 0);
}

TEST(CompositeFont, NoFontProgramFailsTheSaveInsteadOfAnEmptyFontFile)
{
    // A font that may be embedded but can neither be cut down to its nine tables (no
    // "prep") nor subset (the composite glyph of U+00C5 refers back to itself).
    std::vector<uint8_t> bytes = SnapTestFonts::ReadBytes(SnapTestFonts::FixturePath("component-cycle.ttf"));
    // The search result is an index into the table directory, and a negative one means the table
    // is missing.
    const int prep = FindTrueTypeTableIndex(bytes.data(), bytes.size(), 0, "prep");
    ASSERT_GE(prep, 0);
    // The directory follows a 12-byte header with 16 bytes a table, tag first; index 3 would be at
    // 12 + 48 = 60. Renaming the tag hides the table without moving any data.
    std::memcpy(&bytes[12 + 16 * static_cast<size_t>(prep)], "xrep", 4);
    std::vector<uint8_t> program;
    // The permission check still passes, so what fails next is the making of the program and not
    // the right to embed.
    ASSERT_EQ(CanEmbedAsSubset(bytes.data(), bytes.size()), 1);
    CodeToGlyph map{{0xC5, 6}};
    ASSERT_EQ(PrepareEmbeddedFontData(bytes.data(), bytes.size(), 1, {0xC5}, map, program), 0);

    CPdfExport doc;
    doc.SetOptions(CPdfExportOptions());
    CPdfDocPageExp* page = doc.AddPage();
    // No creator takes part here: the font information goes straight to AddFont, with the factory
    // installed first.
    InstallPdfFontFactory();
    CPdfFreeTypedFontInfo* info = new CPdfFreeTypedFontInfo(bytes.data(), bytes.size());
    const LOGFONTW request = Request(L"Fixture", 0);
    const std::string name = doc.AddFont(info, &request);
    info->Release();
    ASSERT_FALSE(name.empty());
    ASSERT_TRUE(page->SetFont(name.c_str()));
    double x = 10, y = 10;
    // Showing the text succeeds. The missing program comes to light only at saving, which must
    // give 2 and leave no file behind.
    ASSERT_EQ(page->ShowText(&x, &y, u"\u00C5", 0, 100, 0, 0, 0, 0, 0), 1);
    TempFolder folder;
    const std::string path = folder / "broken.pdf";
    EXPECT_EQ(doc.Save(std::wstring(path.begin(), path.end()).c_str(), nullptr), 2);
    EXPECT_FALSE(std::filesystem::exists(path));
}

// Makes two fonts from one information object and checks which of them keeps it.
TEST(CompositeFont, MeasuresAndEmbedsFromTheFaceItWasMadeFrom)
{
    // A CJK face is megabytes: the font keeps the information object it was given, its
    // bytes not copied, while a simple TrueType face still gets one of its kind.
    const LOGFONTW request = Request(L"DejaVu Sans", 204);
    CPdfFreeTypedFontInfo* info = CreateFreeTypedFontInfo(&request, nullptr);
    ASSERT_NE(info, nullptr);
    // Declared before the fonts, so they are destroyed while the document and its table still
    // exist.
    CPdfExport doc;
    std::unique_ptr<CPdfType0Font> font(CreatePdfType0Font(info, doc.GetTable(), &request));
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->GetFontInfo(), info);
    EXPECT_EQ(font->GetDescendant()->GetFontInfo()->GetFontData(), info->GetFontData());
    std::unique_ptr<CPdfTrueTypeFont> simple(CreatePdfTrueTypeFont(info, doc.GetTable(), &request));
    ASSERT_NE(simple, nullptr);
    EXPECT_NE(dynamic_cast<CPdfTrueTypeFontInfo*>(simple->GetFontInfo()), nullptr);
    // Gives up the test's own reference before the font is used; the calls below work only if the
    // composite font holds one of its own.
    info->Release();
    EXPECT_EQ(CodeOf(font.get(), 0x416), 0x416);
    double width = 0;
    EXPECT_TRUE(font->GetUnicodeCharWidth(0x416, width));
    EXPECT_GT(width, 0);
}

// Weights 800 and 900 add Bold, the italic flag adds Italic after it, and spaces drop out of the
// name. A null request adds no style.
TEST(FontObjects, NamesAndTextConversion)
{
    LOGFONTW arial = Request(L"Arial", 0, 800);
    EXPECT_EQ(MakeBaseFontName("Arial", &arial), "Arial,Bold");
    arial.lfWeight = 900, arial.lfItalic = 1;
    EXPECT_EQ(MakeBaseFontName("Arial", &arial), "Arial,BoldItalic");
    arial.lfWeight = 400, arial.lfItalic = 0;
    EXPECT_EQ(MakeBaseFontName("Arial", &arial), "Arial");
    EXPECT_EQ(MakeBaseFontName("Times New Roman", nullptr), "TimesNewRoman");

    // Starts with content to show that converting null clears the string instead of leaving it as
    // it was.
    std::wstring out = L"x";
    EXPECT_EQ(MultiByteToWString(out, nullptr, 0), L"");
    EXPECT_EQ(MultiByteToWString(out, "\xE9", 1252), L"\u00E9");
    // Bytes of a code page that cannot be converted keep their value.
    EXPECT_EQ(MultiByteToWString(out, "\xE9", 932), L"\u00E9");
    EXPECT_EQ(MultiByteToWString(out, "A\x80\xFF", 932), L"A\u0080\u00FF");
    // With code page 0 both spellings give é: C3 A9 is read as UTF-8, while a lone E9 is not valid
    // UTF-8 and keeps its value.
    EXPECT_EQ(MultiByteToWString(out, "caf\xE9", 0), L"caf\u00E9");
    EXPECT_EQ(MultiByteToWString(out, "caf\xC3\xA9", 0), L"caf\u00E9");
}
