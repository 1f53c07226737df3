// The page tree of a document: nodes and pages, boxes and their inheritance, paper sizes,
// orientation, the text state and the content stream of a page.
#include "pdf/writer/PdfArray.h"
#include "pdf/writer/PdfExport.h"
#include "pdf/writer/PdfLibException.h"
#include "pdf/writer/PdfNumericObject.h"
#include "pdf/writer/PdfText.h"
#include "pdf/writer/PdfWriter.h"
#include "tests/pdf/writer/ExportTestSupport.h"

#include <gtest/gtest.h>

using namespace PDFExport;
using namespace PdfTestSupport;

namespace
{
// A null object reads as "(none)", so a failed lookup shows up as a text mismatch in the
// expectation and not as a crash.
std::string TextOf(const CPdfObject* object)
{
    return object ? PdfItemText(object->GetItem()) : "(none)";
}

std::string BoxOf(const CPdfDocPageBase& node, const char* key = "MediaBox")
{
    // The corners start at -1, which none of the expected boxes holds, so a corner that GetBox
    // left unset while reporting success would show in the text.
    double l = -1, b = -1, r = -1, t = -1;
    if (!node.GetBox(&l, &b, &r, &t, key))
        return "none";
    return FormatPdfNumber(l) + " " + FormatPdfNumber(b) + " " + FormatPdfNumber(r) + " " +
           FormatPdfNumber(t);
}
} // namespace

TEST(PdfPages, NewDocumentHoldsRootCatalogAndResourcesInThatOrder)
{
    CPdfExport doc;
    // The numbers follow from the order of creation: root node 1, catalog 2, resources 3. The root
    // already refers to 3 0 R, and the tests below count on the first object added later getting
    // number 4.
    EXPECT_EQ(TextOf(doc.GetObject(1, 0)),
              "<</Count 0\n/Kids []\n/MediaBox [0 0 595.274 841.888 ]\n/Resources 3 0 R\n/Type /Pages\n>>");
    EXPECT_EQ(TextOf(doc.GetObject(2, 0)), "<</Pages 1 0 R\n/Type /Catalog\n>>");
    EXPECT_EQ(TextOf(doc.GetObject(3, 0)), "<<>>");
    EXPECT_EQ(doc.GetRootNumber(), 2u);
    EXPECT_EQ(doc.GetRoot()->IsLeaf(), 0);
    EXPECT_EQ(doc.GetObjects().size(), 3u);

    // A document made with these arguments starts without objects, so there is no root node for a
    // page to hang under and AddPage returns null.
    CPdfExport empty(nullptr, 0);
    EXPECT_TRUE(empty.GetObjects().empty());
    EXPECT_EQ(empty.AddPage(), nullptr);
}

TEST(PdfPages, ThreePagesUnderTheRootShareTheResources)
{
    CPdfExport doc;
    std::vector<CPdfDocPageExp*> pages;
    for (int i = 0; i < 3; ++i)
        pages.push_back(doc.AddPage());
    for (CPdfDocPageExp* page : pages)
        ASSERT_NE(page, nullptr);
    EXPECT_EQ(TextOf(doc.GetObject(1, 0)),
              "<</Count 3\n/Kids [4 0 R 5 0 R 6 0 R ]\n/MediaBox [0 0 595.274 841.888 ]\n"
              "/Resources 3 0 R\n/Type /Pages\n>>");
    // The page has no MediaBox entry and takes the root's through Parent, while Resources is
    // written into the page itself as a reference to the shared object 3.
    EXPECT_EQ(TextOf(pages[1]->m_object), "<</Parent 1 0 R\n/Resources 3 0 R\n/Type /Page\n>>");
    EXPECT_EQ(pages[0]->IsLeaf(), 1);
    EXPECT_EQ(doc.GetRoot()->GetChildren().size(), 3u);
}

TEST(PdfPages, NodesBelowTheRootCountTheirPagesUpTheTree)
{
    CPdfExport doc;
    CPdfDocPagesCollExp* node = CreatePagesNode(doc.GetRoot(), &doc);
    ASSERT_NE(node, nullptr);
    ASSERT_NE(doc.AddPage(node), nullptr);
    ASSERT_NE(doc.AddPage(node), nullptr);
    EXPECT_EQ(TextOf(node->m_object), "<</Count 2\n/Kids [5 0 R 6 0 R ]\n/Parent 1 0 R\n/Type /Pages\n>>");
    // Count adds up the leaf pages through the levels, while Kids lists direct children: the root
    // has two pages below it but the single kid 4, the node in between.
    EXPECT_NE(TextOf(doc.GetObject(1, 0)).find("/Count 2\n/Kids [4 0 R ]"), std::string::npos);
    EXPECT_EQ(CreatePage(nullptr, &doc), nullptr);
    EXPECT_EQ(CreatePage(node, nullptr), nullptr);
}

TEST(PdfPages, BoxesAreOwnOrInherited)
{
    CPdfExport doc;
    CPdfDocPageExp* page = doc.AddPage();
    EXPECT_EQ(BoxOf(*page), "0 0 595.274 841.888");
    EXPECT_EQ(BoxOf(*page, "CropBox"), "0 0 595.274 841.888") << "a CropBox never set reads the MediaBox";

    EXPECT_EQ(page->SetMediaBox(0, 0, 612, 792), 1);
    EXPECT_EQ(PdfItemText(page->GetItem("MediaBox")), "[0 0 612 792 ]");
    // The write above went into the page's own dictionary; the root keeps its box, so pages
    // without a box still inherit the old size.
    EXPECT_EQ(BoxOf(*doc.GetRoot()), "0 0 595.274 841.888");
    EXPECT_EQ(page->SetCropBox(10, 10, 600, 780), 1);
    EXPECT_EQ(BoxOf(*page, "CropBox"), "10 10 600 780");

    // An entry that is not a box is left alone.
    CPdfDictionary* dictionary = PdfItemAsDictionary(page->m_object->GetItem());
    dictionary->SetItemPtr("TrimBox", new CPdfNumericObject(4));
    EXPECT_EQ(page->SetBox(0, 0, 1, 1, "TrimBox"), 0);
    EXPECT_EQ(PdfItemText(page->GetItem("TrimBox")), "4");
}

TEST(PdfPages, PaperSizesAndTheirRecognition)
{
    CPdfExport doc;
    CPdfDocPageExp* page = doc.AddPage();
    // Paper codes run from 1 to 40. A code on either side of that range returns 0 and writes no
    // MediaBox, so the page goes on inheriting.
    EXPECT_EQ(page->SetPaperSize(41), 0);
    EXPECT_EQ(page->SetPaperSize(0), 0);
    EXPECT_EQ(page->GetItem("MediaBox"), nullptr);
    EXPECT_EQ(page->SetPaperSize(4), 1);
    EXPECT_EQ(PdfItemText(page->GetItem("MediaBox")), "[0 0 1224 792 ]");

    struct Case
    {
        double width, height;
        int code;
    };
    // Width and height are compared in order, so 792 x 612 is not code 1, and 792 x 1224 and 1224
    // x 792 are two papers. Being 0.4 points off still matches and 0.6 does not. The metric A4
    // width, 210 / 25.4 * 72 = 595.2756, is 0.0012 away from the table's 595.2744, well within
    // that.
    const Case cases[] = {
        {612, 792, 1},
        {792, 612, -1},
        {1224, 792, 4},
        {792, 1224, 3},
        {210 / 25.4 * 72, 297 / 25.4 * 72, 9},
        {595.2744, 841.88808, 9}, // the inch values of the table, rounded
        {595.2744 + 0.4, 841.88808 - 0.4, 9},
        {595.2744 + 0.6, 841.88808, -1},
        {100, 100, -1},
    };
    for (const Case& c : cases)
    {
        ASSERT_EQ(page->SetMediaBox(0, 0, c.width, c.height), 1);
        EXPECT_EQ(page->GetPaperSize(), c.code) << c.width << " x " << c.height;
    }
    // Every code made by SetPaperSize is recognised, as the lowest code of its size.
    for (int code = 1; code <= 40; ++code)
    {
        ASSERT_EQ(page->SetPaperSize(code), 1);
        // Codes may share one size, and the box alone cannot tell them apart. The inner loop finds
        // the first code with the same inches, which is the one GetPaperSize has to report.
        int expected = code;
        for (int lower = 1; lower < code; ++lower)
            if (GetPdfPaperSize(lower)->widthInches == GetPdfPaperSize(code)->widthInches &&
                GetPdfPaperSize(lower)->heightInches == GetPdfPaperSize(code)->heightInches)
            {
                expected = lower;
                break;
            }
        EXPECT_EQ(page->GetPaperSize(), expected) << "code " << code;
    }
    CPdfExport bare(nullptr, 0);
    EXPECT_EQ(bare.SetPaperSize(9), 0) << "no root node";
}

TEST(PdfPages, OrientationKeepsOrSwapsTheAxes)
{
    CPdfExport doc;
    EXPECT_EQ(doc.SetOrientation(2), 1);
    EXPECT_EQ(PdfItemText(doc.GetRoot()->GetItem("MediaBox")), "[0 0 841.888 595.274 ]");
    // The orientation asks for a shape and is not a toggle: a second call with 2 must leave the
    // box as the first one made it.
    EXPECT_EQ(doc.SetOrientation(2), 1);
    EXPECT_EQ(PdfItemText(doc.GetRoot()->GetItem("MediaBox")), "[0 0 841.888 595.274 ]");
    EXPECT_EQ(doc.SetOrientation(1), 1);
    EXPECT_EQ(PdfItemText(doc.GetRoot()->GetItem("MediaBox")), "[0 0 595.274 841.888 ]");
    EXPECT_EQ(doc.SetOrientation(3), 0);

    // Ledger (code 4) and the other papers that are wider than high by definition keep
    // their shape as portrait.
    CPdfDocPageExp* page = doc.AddPage();
    for (int code : {4, 35, 39})
    {
        // Setting the paper anew writes its box afresh, so the turn made at the end of the
        // previous round does not leak into the shape read as natural here.
        page->SetPaperSize(code);
        const std::string natural = PdfItemText(page->GetItem("MediaBox"));
        EXPECT_EQ(page->SetOrientation(1), 1);
        EXPECT_EQ(PdfItemText(page->GetItem("MediaBox")), natural) << code;
        EXPECT_EQ(page->SetOrientation(2), 1);
        EXPECT_NE(PdfItemText(page->GetItem("MediaBox")), natural) << code;
    }
    // Here no code is given. The size alone has to identify the paper as one that is wide by
    // definition, so orientation 2 stands it up instead of keeping it wide.
    page->SetMediaBox(0, 0, 1224, 792);
    EXPECT_EQ(page->SetOrientation(2), 1);
    EXPECT_EQ(PdfItemText(page->GetItem("MediaBox")), "[0 0 792 1224 ]");

    // The page has no box of its own: the orientation writes the inherited one into it.
    CPdfDocPageExp* second = doc.AddPage();
    // The inherited box is the root's 595.274 x 841.888, set back to portrait above. The turned
    // copy lands in the page, and the root is not the one that changes.
    EXPECT_EQ(second->SetOrientation(2), 1);
    EXPECT_EQ(PdfItemText(second->GetItem("MediaBox")), "[0 0 841.888 595.274 ]");
}

TEST(PdfPages, FontAndSizeOfTheTextState)
{
    // The scope has to be alive before AddFont is called; with it the same null arguments give the
    // names F1 and F2 in turn.
    FakeFontScope fonts;
    CPdfExport doc;
    CPdfDocPageExp* page = doc.AddPage();
    EXPECT_EQ(page->GetFontSize(), 12);
    EXPECT_EQ(page->SetFont("F1"), 0);
    EXPECT_EQ(page->GetFont(), nullptr);
    EXPECT_EQ(doc.AddFont(nullptr, nullptr), "F1");
    EXPECT_EQ(doc.AddFont(nullptr, nullptr), "F2");
    EXPECT_EQ(page->SetFont("F1"), 1);
    EXPECT_EQ(page->GetFont(), doc.FindFont("F1"));
    EXPECT_EQ(page->SetFont("F9"), 0);
    EXPECT_EQ(page->GetFont(), doc.FindFont("F1")) << "an unknown name keeps the font";
    const double size = 10.5;
    EXPECT_EQ(page->SetFontSize(&size), 1);
    EXPECT_EQ(page->GetFontSize(), 10.5);
    // Font size belongs to the page: a new page starts at 12 again although the first one was set
    // to 10.5.
    EXPECT_EQ(doc.AddPage()->GetFontSize(), 12);
}

TEST(PdfPages, WithoutAFontLibraryNoFontIsMade)
{
    CPdfExport doc;
    EXPECT_EQ(doc.AddFont(nullptr, nullptr), "");
    EXPECT_EQ(doc.FindFont(""), nullptr);
}

TEST(PdfPages, ContentStreamCollectsWritesInOrder)
{
    CPdfExport doc;
    CPdfDocPageExp* page = doc.AddPage();
    EXPECT_EQ(page->GetItem("Contents"), nullptr);
    EXPECT_EQ(page->WriteContent("q\n"), 1);
    EXPECT_EQ(page->WriteContent("Q\n"), 1);
    // Objects 1 to 3 come with the document and 4 is the page, so the stream made by the first
    // write is 5. The second write appends to that same stream.
    EXPECT_EQ(PdfItemText(page->GetItem("Contents")), "5 0 R");
    CPdfStreamObj* stream = page->GetContentStream();
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->GetData(), "q\nQ\n");
    // Writing content does not touch Length, which still says 0 with six bytes collected.
    // UpdateLength has to run after the last append for the entry to be right.
    EXPECT_EQ(PdfItemText(stream->GetDictionary()), "<</Length 0\n>>");
    EXPECT_EQ(doc.GetObjects().size(), 5u) << "one content stream";

    // Once encoded, the stream takes no more content.
    stream->SetEncoded(1);
    EXPECT_EQ(page->IsEncoded(), 1);
    EXPECT_THROW(page->WriteContent("q\n"), CPdfLibException);
}
