// Numbering, lookup and resolution of indirect objects; inherited entries of document nodes.
#include "pdf/writer/PdfObjectTable.h"
#include "pdf/writer/PdfArray.h"
#include "pdf/writer/PdfDictionary.h"
#include "pdf/writer/PdfDocObj.h"
#include "pdf/writer/PdfNamedObject.h"
#include "pdf/writer/PdfNumericObject.h"
#include "pdf/writer/PdfStringObject.h"
#include "pdf/writer/PdfWriter.h"

#include <gtest/gtest.h>

using namespace PDFExport;

TEST(PdfObjectNumberPool, DocumentRangeSkipsItsLastNumber)
{
    PdfObjectNumberPool pool = PdfObjectNumberPool::ForDocument();
    EXPECT_EQ(pool.Allocate(), 1u);
    // Uses up 2 to 99997, so that the next call returns the last number before the gap.
    for (uint32_t n = 2; n < 99998; ++n)
        pool.Allocate();
    EXPECT_EQ(pool.Allocate(), 99998u);
    // 99999 is passed over. It is the end of the first range, and the end of a range is not handed
    // out.
    EXPECT_EQ(pool.Allocate(), 100000u);
    EXPECT_EQ(pool.Allocate(), 100001u);
}

TEST(PdfObjectNumberPool, RangesInOrderThenOverflow)
{
    // Each pair holds the first number and the one after the last, so {5, 7} gives 5 and 6, and
    // {20, 21} gives just 20.
    PdfObjectNumberPool pool({{5, 7}, {20, 21}});
    EXPECT_EQ(pool.Allocate(), 5u);
    EXPECT_EQ(pool.Allocate(), 6u);
    EXPECT_EQ(pool.Allocate(), 20u);
    // With the ranges used up, counting goes on past the final end value, which is itself skipped.
    EXPECT_EQ(pool.Allocate(), 22u) << "after the last range's next, 21";
    EXPECT_EQ(pool.Allocate(), 23u);

    // Without ranges the second argument is the last number taken, so allocation starts one above
    // it.
    PdfObjectNumberPool bare({}, 10);
    EXPECT_EQ(bare.Allocate(), 11u);
    EXPECT_EQ(bare.Allocate(), 12u);
}

TEST(PdfObjectTable, AddsNumbersFromOneAndFindsByNumberAndGeneration)
{
    CPdfObjectTable table;
    CPdfObject* first = table.AddObject();
    CPdfObject* second = table.AddObject();
    EXPECT_EQ(first->GetNumber(), 1u);
    EXPECT_EQ(first->GetGeneration(), 0u);
    EXPECT_EQ(first->GetItem(), nullptr);
    EXPECT_EQ(second->GetNumber(), 2u);
    // Pointers stay valid while the table grows.
    for (int i = 0; i < 1000; ++i)
        table.AddObject();
    // The pointers were taken before the thousand additions, so storage that moves its elements
    // when it grows would break this check and the code that keeps such pointers.
    EXPECT_EQ(table.GetObject(1, 0), first);
    EXPECT_EQ(table.GetObject(PdfObjectId{2, 0}), second);
    // Number 5 exists with generation 0. The generation is part of the identity, so asking for 1
    // finds nothing.
    EXPECT_EQ(table.GetObject(5, 1), nullptr);
    EXPECT_EQ(table.GetObject(5000, 0), nullptr);
    // Iteration runs in ascending number order without gaps here, as nothing but AddObject filled
    // the table.
    uint32_t expected = 1;
    for (const auto& [id, object] : table.GetObjects())
        EXPECT_EQ(object.GetNumber(), expected++);
}

TEST(PdfObjectTable, AddObjectCopyRefusesATakenIdentity)
{
    CPdfObjectTable table;
    CPdfObject* stored = table.AddObject();
    stored->SetItem(new CPdfNumericObject(1));

    CPdfObject clash(stored->GetNumber(), 0);
    clash.SetItem(new CPdfNumericObject(2));
    // The stored object wins: the call returns null and does not overwrite, since references to
    // that number would otherwise silently change their target.
    EXPECT_EQ(table.AddObjectCopy(clash), nullptr);
    EXPECT_EQ(PdfItemText(stored->GetItem()), "1");

    // The copy keeps the number it brings, 40, although the table has handed out just 1 so far.
    CPdfObject fresh(40, 0);
    fresh.SetItem(new CPdfNumericObject(3));
    CPdfObject* copy = table.AddObjectCopy(fresh);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, &fresh);
    // The item is cloned too, so the table and the local object each delete their own.
    EXPECT_NE(copy->GetItem(), fresh.GetItem());
    EXPECT_EQ(table.GetObject(40, 0), copy);
}

TEST(PdfObjectTable, ResolveFollowsChains)
{
    CPdfObjectTable table;
    CPdfObject* number = table.AddObject();
    number->SetItem(new CPdfNumericObject(42));
    CPdfObject* middle = table.AddObject();
    CPdfObjectReference toNumber = table.MakeReference(*number);
    // MakeReference returns a value on the stack, so a heap clone is made for the object to own.
    middle->SetItem(toNumber.Clone());
    CPdfObjectReference toMiddle = table.MakeReference(*middle);

    // Two steps are followed here, from toMiddle to the middle object's reference and on to the
    // item that holds 42.
    EXPECT_EQ(table.Resolve(&toMiddle), number->GetItem());
    CPdfStringObject plain;
    EXPECT_EQ(table.Resolve(&plain), &plain);
    EXPECT_EQ(table.Resolve(nullptr), nullptr);
    CPdfObjectReference dead(77, 0);
    EXPECT_EQ(table.Resolve(&dead), nullptr);
    // A cycle ends instead of hanging.
    CPdfObject* loop = table.AddObject();
    // The object's item refers to the object itself, so each step would lead back to the same
    // place.
    loop->SetItem(table.MakeReference(*loop).Clone());
    CPdfObjectReference toLoop = table.MakeReference(*loop);
    EXPECT_EQ(table.Resolve(&toLoop), nullptr);
}

TEST(PdfObjectTable, MakeReferenceCarriesNoTable)
{
    CPdfObjectTable table;
    CPdfObject* object = nullptr;
    for (int i = 0; i < 7; ++i)
        object = table.AddObject();
    const CPdfObjectReference reference = table.MakeReference(*object);
    EXPECT_EQ(PdfItemText(&reference), "7 0 R");
    // A reference made by the table cannot resolve itself. It has to be passed to the table's
    // Resolve, as in the test above.
    EXPECT_EQ(reference.m_table, nullptr);
    EXPECT_EQ(reference.Resolve(), nullptr);
    const CPdfObjectReference bound(7, 0, &table);
    // Resolve on a reference yields the indirect object, whereas the table's Resolve yields the
    // item inside it.
    EXPECT_EQ(bound.Resolve(), object);
}

namespace
{
// The table owns the object and the object owns the dictionary, so the returned pointer must not
// be deleted and is valid while the table lives.
CPdfObject* NodeObject(CPdfObjectTable& table, const char* type)
{
    CPdfObject* object = table.AddObject();
    auto* dictionary = new CPdfDictionary;
    dictionary->SetItemPtr("Type", new CPdfNamedObject(type));
    object->SetItem(dictionary);
    return object;
}

// Returns an array that nobody owns yet; the caller has to hand it to a container at once.
CPdfArray* Box(double l, double b, double r, double t)
{
    auto* box = new CPdfArray;
    for (double v : {l, b, r, t})
        box->AddPtr(new CPdfNumericObject(v));
    return box;
}
} // namespace

TEST(PdfDocObj, InheritedEntriesAndBoxes)
{
    CPdfObjectTable table;
    CPdfDocObj root(NodeObject(table, "Pages"));
    // The second argument is the parent node, the path along which inherited entries are searched.
    CPdfDocObj page(NodeObject(table, "Page"), &root);
    PdfItemAsDictionary(root.m_object->GetItem())->SetItemPtr("MediaBox", Box(0, 0, 612, 792));
    PdfItemAsDictionary(root.m_object->GetItem())->SetItemPtr("Rotate", new CPdfNumericObject(90));

    // GetItem looks at the node's own dictionary, while GetInheritedItem also climbs to the
    // parent.
    EXPECT_EQ(page.GetItem("Rotate"), nullptr);
    EXPECT_EQ(PdfItemText(page.GetInheritedItem("Rotate")), "90");
    double l = -1, b = -1, r = -1, t = -1;
    EXPECT_EQ(page.GetBox(&l, &b, &r, &t, "CropBox"), 1) << "falls back to the inherited MediaBox";
    EXPECT_EQ(l, 0);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(r, 612);
    EXPECT_EQ(t, 792);

    PdfItemAsDictionary(page.m_object->GetItem())->SetItemPtr("CropBox", Box(10, 10, 20, 20));
    // Now that the page has its own CropBox, it takes precedence over the inherited MediaBox: r
    // becomes 20 instead of 612.
    EXPECT_EQ(page.GetBox(&l, &b, &r, &t, "CropBox"), 1);
    EXPECT_EQ(r, 20);
}

TEST(PdfDocObj, MissingMediaBoxHasNoFallBack)
{
    CPdfObjectTable table;
    CPdfDocObj root(NodeObject(table, "Pages"));
    CPdfDocObj page(NodeObject(table, "Page"), &root);
    PdfItemAsDictionary(page.m_object->GetItem())->SetItemPtr("CropBox", Box(1, 1, 2, 2));
    double l = -5, b = -5, r = -5, t = -5;
    // The fallback works in one direction: a missing CropBox is replaced by the MediaBox, but not
    // the reverse. The outputs keep their values on failure.
    EXPECT_EQ(page.GetBox(&l, &b, &r, &t, "MediaBox"), 0);
    EXPECT_EQ(l, -5);
    EXPECT_EQ(t, -5);
    // A node without an object answers with null or 0, so callers can ask before one is attached.
    CPdfDocObj detached;
    EXPECT_EQ(detached.GetItem("Type"), nullptr);
    EXPECT_EQ(detached.GetBox(&l, &b, &r, &t, "CropBox"), 0);
}

TEST(PdfDocObj, PageAndPagesNodes)
{
    CPdfObjectTable table;
    CPdfObject* pages = NodeObject(table, "Pages");
    CPdfObject* page = NodeObject(table, "Page");
    CPdfObject* stringType = table.AddObject();
    auto* dictionary = new CPdfDictionary;
    // The text matches but the kind is string, not name, so the node must not count as a page.
    dictionary->SetItemPtr("Type", new CPdfStringObject(0, "Page"));
    stringType->SetItem(dictionary);

    EXPECT_TRUE(IsPagesNode(pages));
    EXPECT_FALSE(IsPageNode(pages));
    EXPECT_TRUE(IsPageNode(page));
    EXPECT_FALSE(IsPagesNode(page));
    EXPECT_FALSE(IsPageNode(stringType));
    EXPECT_FALSE(IsPageNode(nullptr));
    // A new object has no item yet, which has to be handled like a missing type.
    EXPECT_FALSE(IsPageNode(table.AddObject()));
}
