// The operators a page's drawing writes into its content stream, byte for byte.
#include "pdf/writer/PdfExport.h"
#include "pdf/writer/PdfNumericObject.h"
#include "pdf/writer/PdfStreamObj.h"
#include "tests/pdf/writer/ExportTestSupport.h"

#include <gtest/gtest.h>

using namespace PDFExport;
using namespace PdfTestSupport;
using namespace std::string_literals;

namespace
{
// A page of a new document with one font, F1, selected.
class PdfContent : public ::testing::Test
{
protected:
    // Declared before the document, so it is constructed first and destroyed last. The fake fonts
    // are thus in place for the document's whole life.
    FakeFontScope fonts;
    CPdfExport doc;
    // The document made the page and the fixture does not delete it.
    CPdfDocPageExp* page = nullptr;

    void SetUp() override
    {
        // A fatal failure here makes googletest skip the test body, so the tests can use page
        // without checking it.
        page = doc.AddPage();
        ASSERT_NE(page, nullptr);
        ASSERT_EQ(doc.AddFont(nullptr, nullptr), "F1");
        ASSERT_EQ(page->SetFont("F1"), 1);
    }

    // What the drawing calls wrote since the last call.
    std::string Written()
    {
        // Reads the whole stream but returns just the part past m_seen, then moves the mark to the
        // end. This relies on the content growing: substr throws if the stream becomes shorter
        // than the mark.
        CPdfStreamObj* stream = page->GetContentStream();
        std::string data = stream->GetData();
        std::string fresh = data.substr(m_seen);
        m_seen = data.size();
        return fresh;
    }

    // An image stream of the given pixel size, named Img1.
    CPdfImageExp MakeImage(double width, double height)
    {
        CPdfObject* object = doc.AddObject();
        auto* stream = new CPdfStreamObj;
        // DrawImage takes the picture's size from these two entries, so they decide the matrix
        // numbers: a width of 200 at scale 0.5 is drawn 100 wide.
        stream->GetDictionary()->SetItemPtr("Width", new CPdfNumericObject(width));
        stream->GetDictionary()->SetItemPtr("Height", new CPdfNumericObject(height));
        object->SetItem(stream);
        CPdfImageExp image(object, doc.GetPageResource());
        image.SetName("Img1");
        return image;
    }

    // The arguments are in a different order from ShowText, where bold and italic come last. Here
    // they come before the scaling so that tests can leave out the rest.
    int Show(const char16_t* text, double x = 10, double y = 20, double angle = 0, int bold = 0,
             int italic = 0, uint32_t scaling = 100, int map = 0, double skewA = 0, double skewB = 0)
    {
        return page->ShowText(&x, &y, text, angle, scaling, map, skewA, skewB, bold, italic);
    }

private:
    // Length of the content stream at the last call of Written.
    size_t m_seen = 0;
};
} // namespace

TEST_F(PdfContent, GraphicsStateAndColours)
{
    EXPECT_EQ(page->SaveGraphicsState(), 1);
    EXPECT_EQ(page->RestoreGraphicsState(), 1);
    EXPECT_EQ(Written(), "q\nQ\n");

    CPdfColor colour;
    colour.SetRGB(1, 0, 0.5);
    EXPECT_EQ(page->SetColor(colour), 1);
    EXPECT_EQ(Written(), "1 0 0.5 rg\n");
    const CPdfColorSpace* space = page->GetGraphicsState()->m_fillColorSpace.get();
    // Numbers are rounded when they are written, so 0.000000004 comes out as 0 without an
    // exponent. They are not limited to 1, so 2.5 passes through.
    colour.SetRGB(0.000000004, 2.5, 0.25);
    EXPECT_EQ(page->SetColor(colour), 1);
    EXPECT_EQ(Written(), "0 2.5 0.25 rg\n");
    EXPECT_EQ(page->GetGraphicsState()->m_fillColorSpace.get(), space) << "same kind, same space";

    CPdfColor gray;
    gray.SetKind(0);
    gray.components = {0.5};
    EXPECT_EQ(page->SetColor(gray), 1);
    CPdfColor cmyk;
    cmyk.SetCMYK(0.1, 0.2, 0.3, 0.4);
    EXPECT_EQ(page->SetColor(cmyk), 1);
    EXPECT_EQ(Written(), "0.5 g\n0.1 0.2 0.3 0.4 k\n");

    // An Indexed colour needs an Indexed fill space.
    CPdfColor indexed;
    indexed.SetKind(7);
    // The fill space is CMYK at this point. The refusal must come before any output, as an
    // operator without a fitting space would spoil the page.
    EXPECT_EQ(page->SetColor(indexed), 0);
    EXPECT_EQ(Written(), "");

    CPdfColor pattern;
    pattern.SetKind(8);
    pattern.name = "P1";
    EXPECT_EQ(page->SetColor(pattern), 1);
    EXPECT_EQ(Written(), "/P1 scn\n");
}

TEST_F(PdfContent, ImagePlacementScaleAndRotation)
{
    const CPdfImageExp image = MakeImage(200, 100);
    const double x = 30, y = 40;
    struct Case
    {
        double sx, sy, b, c, angle;
        const char* matrix;
    };
    // The matrix is width·cos, width·sin, -height·sin, height·cos, with the sizes already scaled
    // to 100 by 50. At 30 degrees that is 86.603, 50, -25 and 43.301, rounded to three decimals.
    // In the last row there is no rotation, so 0.25 and 0.5 go in as they are.
    const Case cases[] = {
        {0.5, 0.5, 0, 0, 0, "100 0 0 50 30 40"},        {0.5, 0.5, 0, 0, 90, "0 100 -50 0 30 40"},
        {0.5, 0.5, 0, 0, 180, "-100 0 0 -50 30 40"},    {0.5, 0.5, 0, 0, 30, "86.603 50 -25 43.301 30 40"},
        {1, 2, 0.25, 0.5, 0, "200 0.25 0.5 200 30 40"},
    };
    for (const Case& c : cases)
    {
        // The q and Q around the picture keep its matrix from acting on what is drawn next.
        EXPECT_EQ(page->DrawImage(&image, &x, &y, c.sx, c.sy, c.b, c.c, c.angle), 1);
        EXPECT_EQ(Written(), std::string("q\n") + c.matrix + " cm\n/Img1 Do\nQ\n") << c.angle;
    }
    EXPECT_EQ(page->DrawImage(nullptr, &x, &y, 1, 1, 0, 0, 0), 0);
    EXPECT_EQ(Written(), "");
}

TEST_F(PdfContent, TextObjectOfASimpleFont)
{
    EXPECT_EQ(Show(u"Hi"), 1);
    EXPECT_EQ(Written(), "100 Tz\nBT\n/F1 12 Tf\n1 0 0 1 10 20 Tm\n[(Hi)]TJ\nET\n");

    // Trailing blanks are dropped, leading and inner ones kept.
    EXPECT_EQ(Show(u"  a b  ", 0, 0, 0, 0, 0, 90), 1);
    EXPECT_EQ(Written(), "90 Tz\nBT\n/F1 12 Tf\n1 0 0 1 0 0 Tm\n[(  a b)]TJ\nET\n");

    // Delimiters, CR and LF leave the literal string for a hexadecimal one.
    EXPECT_EQ(Show(u"a(b\\\n"), 1);
    EXPECT_EQ(Written(), "100 Tz\nBT\n/F1 12 Tf\n1 0 0 1 10 20 Tm\n[(a)<28>(b)<5C>()<0A>()]TJ\nET\n");

    // Bytes above 127 go in raw.
    EXPECT_EQ(Show(u"\u00e9"), 1);
    EXPECT_EQ(Written(), "100 Tz\nBT\n/F1 12 Tf\n1 0 0 1 10 20 Tm\n[(\xE9)]TJ\nET\n");
    // The set adds up over the four calls above, including the blanks and the characters written
    // in hexadecimal.
    EXPECT_EQ(FakeFonts().made[0]->used,
              (std::set<uint32_t>{' ', 'H', 'i', 'a', 'b', '(', '\\', '\n', 0xE9}));
}

TEST_F(PdfContent, BlankEmptyAndImpossibleTexts)
{
    // Blank and empty texts count as shown, with nothing written, whereas a null text is refused.
    EXPECT_EQ(Show(u"   "), 1);
    EXPECT_EQ(Show(u""), 1);
    EXPECT_EQ(Show(nullptr), 0);
    EXPECT_EQ(Written(), "") << "not even BT";

    // A character the simple font cannot encode: nothing of the call reaches the page, and
    // the caller hears 0, never an exception.
    int shown = -1;
    EXPECT_NO_THROW(shown = Show(u"ok\u4e2d"));
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(Written(), "");
    EXPECT_EQ(Show(u"ok"), 1) << "the page is still usable";
    // Moves the mark past the successful text so that the next check sees new output only.
    Written();

    // Glyph indices map to the font's characters; unmapped ones are dropped.
    const char16_t glyphs[] = {7, 99, 8, 0};
    EXPECT_EQ(Show(glyphs, 10, 20, 0, 0, 0, 100, 1), 1);
    EXPECT_EQ(Written(), "100 Tz\nBT\n/F1 12 Tf\n1 0 0 1 10 20 Tm\n[(HI)]TJ\nET\n");
    // When no glyph at all can be mapped the call returns 0, unlike a text of blanks, which
    // returns 1.
    const char16_t unmapped[] = {99, 0};
    EXPECT_EQ(Show(unmapped, 10, 20, 0, 0, 0, 100, 1), 0);
    EXPECT_EQ(Written(), "");

    CPdfDocPageExp* fontless = doc.AddPage();
    const double x = 0, y = 0;
    EXPECT_EQ(fontless->ShowText(&x, &y, u"x", 0, 100, 0, 0, 0, 0, 0), 0);
    // Without a font the call must stop before the page gets a content stream, so not even the
    // Contents entry appears.
    EXPECT_EQ(fontless->GetItem("Contents"), nullptr);
}

TEST_F(PdfContent, ItalicBoldRotationAndSkew)
{
    // For italic the size moves from Tf, which becomes 1, into the matrix. The slant is the third
    // number: 4.104 is 12 times 0.342.
    EXPECT_EQ(Show(u"It", 10, 20, 0, 0, 1), 1);
    EXPECT_EQ(Written(), "100 Tz\nBT\n/F1 1 Tf\n12 0 4.104 12 10 20 Tm\n[(It)]TJ\nET\n");

    // Bold strokes the outlines in the fill colour.
    CPdfColor red;
    red.SetRGB(1, 0, 0);
    page->SetColor(red);
    Written();
    // Mode 2 fills and strokes, so the stroke colour is first set to the fill's red. The line
    // width 0.24 is a fiftieth of the size 12.
    EXPECT_EQ(Show(u"B", 10, 20, 0, 1), 1);
    EXPECT_EQ(Written(), "100 Tz\nBT\n/F1 12 Tf\n1 0 0 1 10 20 Tm\n1 0 0 RG\n2 Tr\n0.24 w\n[(B)]TJ\nET\n");

    EXPECT_EQ(Show(u"R", 10, 20, 90), 1);
    EXPECT_EQ(Written(), "100 Tz\nBT\n/F1 12 Tf\n0 1 -1 0 10 20 Tm\n[(R)]TJ\nET\n");
    // A first skew angle of 45 degrees puts its tangent, 1, in the second place of the matrix; the
    // second angle of 0 leaves the third place at 0.
    EXPECT_EQ(Show(u"S", 0, 0, 0, 0, 0, 100, 0, 45, 0), 1);
    EXPECT_EQ(Written(), "100 Tz\nBT\n/F1 12 Tf\n1 1 0 1 0 0 Tm\n[(S)]TJ\nET\n");
}

TEST(PdfContentComposite, TwoByteCodesHighByteFirst)
{
    FakeFontScope fonts;
    // Set before AddFont, which makes the font, so that F1 is a composite one.
    FakeFonts().simple = false;
    CPdfExport doc;
    CPdfDocPageExp* page = doc.AddPage();
    ASSERT_EQ(doc.AddFont(nullptr, nullptr), "F1");
    ASSERT_EQ(page->SetFont("F1"), 1);
    const double size = 9.5, x = 5, y = 6;
    page->SetFontSize(&size);
    EXPECT_EQ(page->ShowText(&x, &y, u"A(\u0128\u4e2d", 0, 100, 0, 0, 0, 0, 0), 1);
    // The escape rule works on bytes, not characters: U+0128 is no parenthesis, but its low byte
    // is 28 and so it is written as <0128>. The literal is split after \x00 because the A would be
    // read as another hex digit, and the s suffix keeps the zero byte.
    EXPECT_EQ(page->GetContentStream()->GetData(), "100 Tz\nBT\n/F1 9.5 Tf\n1 0 0 1 5 6 Tm\n[(\x00"
                                                   "A)<0028>()<0128>(\x4E\x2D)]TJ\nET\n"s);
    EXPECT_EQ(FakeFonts().made[0]->used, (std::set<uint32_t>{'A', '(', 0x128, 0x4E2D}));
}
