// Names and entries of the document's resource dictionary.
#include "pdf/writer/PdfPageResource.h"
#include "pdf/writer/PdfColorSpace.h"
#include "pdf/writer/PdfNamedObject.h"
#include "pdf/writer/PdfObjectTable.h"
#include "pdf/writer/PdfPattern.h"
#include "pdf/writer/PdfWriter.h"

#include <gtest/gtest.h>
#include <memory>

using namespace PDFExport;

TEST(PdfPageResource, NamesCountPerKindInRegistrationOrder)
{
    CPdfObjectTable table;
    CPdfDictionary resources;
    // New entries go into the given dictionary and new indirect objects into the given table, so
    // both are inspected directly at the end.
    CPdfPageResource resource(&resources, &table);
    EXPECT_EQ(resource.AddDocumentFont(CPdfObjectReference(10, 0)), "F1");
    EXPECT_EQ(resource.AddXObject(CPdfObjectReference(11, 0)), "Img1");
    EXPECT_EQ(resource.AddDocumentFont(CPdfObjectReference(12, 0)), "F2");
    // Takes two object numbers, 1 for the array and 2 for the colour table it refers to, which is
    // why CS2 lands on object 3.
    EXPECT_EQ(resource.AddIndexedColorSpace(1, 0, "\x01\x02\x03"), "CS1");
    EXPECT_EQ(resource.AddIndexedColorSpace(1, 0, "\x01\x02\x03"), "CS2") << "no reuse of an equal space";
    EXPECT_EQ(resource.AddIndexedColorSpace(5, 0, "\x01"), "") << "no such base kind";

    CCSPattern pattern(MakeTilingPattern(true, nullptr), nullptr);
    // A pattern is filed under Pattern with its own counter, not among the colour spaces.
    EXPECT_EQ(resource.AddColorSpace(pattern), "P1");
    std::unique_ptr<CPdfColorSpace> gray(CreateDeviceGrayColorSpace());
    // The refused call above used up neither a name nor an object number: this is CS3, and the
    // pattern got object 5. Device gray is written as a plain name without an object.
    EXPECT_EQ(resource.AddColorSpace(*gray), "CS3");
    CCSPattern empty(nullptr, nullptr);
    EXPECT_EQ(resource.AddColorSpace(empty), "") << "no object, no entry";

    // The entries print in alphabetical order, not in the order of the calls.
    EXPECT_EQ(PdfItemText(&resources), "<</ColorSpace <</CS1 1 0 R\n/CS2 3 0 R\n/CS3 /DeviceGray\n>>\n"
                                       "/Font <</F1 10 0 R\n/F2 12 0 R\n>>\n"
                                       "/Pattern <</P1 5 0 R\n>>\n"
                                       "/XObject <</Img1 11 0 R\n>>\n>>");
    EXPECT_EQ(PdfItemText(table.GetObject(1, 0)->GetItem()), "[/Indexed /DeviceRGB 0 2 0 R ]");
    EXPECT_EQ(PdfItemText(table.GetObject(5, 0)->GetItem()),
              "<</PatternType 1\n/Type /Pattern\n>>\nstream\n\nendstream");
}

TEST(PdfPageResource, PicksUpSubDictionariesBehindReferences)
{
    CPdfObjectTable table;
    CPdfObject* fonts = table.AddObject();
    auto* fontDictionary = new CPdfDictionary;
    fontDictionary->SetItemPtr("F1", new CPdfObjectReference(7, 0));
    fontDictionary->SetItemPtr("F2", new CPdfObjectReference(8, 0));
    fonts->SetItem(fontDictionary);

    CPdfDictionary resources;
    // The reference carries no table, so the resource has to resolve it through the table it was
    // given.
    const CPdfObjectReference link = table.MakeReference(*fonts);
    resources.SetItem("Font", &link);
    resources.SetItemPtr("ColorSpace", new CPdfNamedObject("NotADictionary"));
    CPdfPageResource resource(&resources, &table);
    // Numbering continues after the names already present; starting at F1 would replace an
    // existing font.
    EXPECT_EQ(resource.AddDocumentFont(CPdfObjectReference(9, 0)), "F3");
    // The new font went into the dictionary behind the reference, not into a second one beside it.
    EXPECT_EQ(fontDictionary->GetCount(), 3u);
    EXPECT_EQ(resource.AddIndexedColorSpace(0, 0, "\x00"), "") << "the entry is not a dictionary";
    EXPECT_EQ(resource.GetSubDictionary("ColorSpace"), nullptr);
    // A missing sub-dictionary is created and stored on request, whereas an entry of the wrong
    // kind is left alone and gives null.
    EXPECT_NE(resource.GetSubDictionary("Shading"), nullptr);
    EXPECT_EQ(PdfItemText(resources.GetItem("Shading")), "<<>>");

    EXPECT_EQ(CreatePageResource(nullptr, &table), nullptr);
}
