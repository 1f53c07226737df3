// Ownership, cloning, casts, boxes and stream states of the object model.
#include "pdf/writer/PdfArray.h"
#include "pdf/writer/PdfBooleanObject.h"
#include "pdf/writer/PdfBox.h"
#include "pdf/writer/PdfDictionary.h"
#include "pdf/writer/PdfLibException.h"
#include "pdf/writer/PdfNamedObject.h"
#include "pdf/writer/PdfNullObject.h"
#include "pdf/writer/PdfNumericObject.h"
#include "pdf/writer/PdfObject.h"
#include "pdf/writer/PdfObjectReference.h"
#include "pdf/writer/PdfObjectTable.h"
#include "pdf/writer/PdfRectangle.h"
#include "pdf/writer/PdfStreamObj.h"
#include "pdf/writer/PdfStringObject.h"
#include "pdf/writer/PdfWriter.h"

#include <gtest/gtest.h>
#include <memory>

using namespace PDFExport;

namespace
{
// Counts live instances, so that tests can see what a container deletes.
struct Tracked : CPdfNullObject
{
    // All tests in the process share this counter, so a test that reads it sets it to zero first.
    static inline int alive = 0;
    Tracked() { ++alive; }
    // A copy is a live instance too. The implicit copy constructor would not count it, while the
    // destructor would still subtract it, and the counter would end below zero.
    Tracked(const Tracked&) : CPdfNullObject() { ++alive; }
    ~Tracked() override { --alive; }
    // Containers copy through this virtual call, so the override keeps the stored copy a Tracked
    // and therefore counted.
    CPdfItem* Clone() const override { return new Tracked(*this); }
};

// Each number is allocated here and handed to the array, which deletes it. A caller that passes
// the array on to a dictionary or object must release() the pointer, or it would be deleted twice.
std::unique_ptr<CPdfArray> NumberArray(std::initializer_list<double> values)
{
    auto array = std::make_unique<CPdfArray>();
    for (double v : values)
        array->AddPtr(new CPdfNumericObject(v));
    return array;
}
} // namespace

TEST(PdfItem, KindsAndTypedCasts)
{
    CPdfObject object;
    CPdfObjectReference reference;
    CPdfDictionary dictionary;
    CPdfArray array;
    CPdfStreamObj stream;
    CPdfBooleanObject boolean;
    CPdfNumericObject number;
    CPdfStringObject string;
    CPdfNamedObject name;
    CPdfNullObject null;
    CPdfRectangle rectangle;
    CPdfItem* items[] = {&object, &reference, &dictionary, &array, &stream,   &boolean,
                         &number, &string,    &name,       &null,  &rectangle};
    // Runs parallel to items, so a new entry needs the same position in both arrays. The values
    // are not contiguous: 9 is followed by 11.
    const uint32_t kinds[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12};
    for (size_t i = 0; i < std::size(items); ++i)
    {
        EXPECT_EQ(items[i]->GetType(), kinds[i]);
        // 4 is the version that a freshly built item of each of these kinds reports.
        EXPECT_EQ(items[i]->GetMinVersion(), 4);
        // Each cast accepts its own kind only.
        EXPECT_EQ(PdfItemAsReference(items[i]) != nullptr, kinds[i] == 2);
        EXPECT_EQ(PdfItemAsDictionary(items[i]) != nullptr, kinds[i] == 3);
        EXPECT_EQ(PdfItemAsArray(items[i]) != nullptr, kinds[i] == 4);
        EXPECT_EQ(PdfItemAsStream(items[i]) != nullptr, kinds[i] == 5);
        EXPECT_EQ(PdfItemAsBoolean(items[i]) != nullptr, kinds[i] == 6);
        EXPECT_EQ(PdfItemAsNumeric(items[i]) != nullptr, kinds[i] == 7);
        EXPECT_EQ(PdfItemAsString(items[i]) != nullptr, kinds[i] == 8);
        EXPECT_EQ(PdfItemAsName(items[i]) != nullptr, kinds[i] == 9);
        EXPECT_EQ(PdfItemAsNull(items[i]) != nullptr, kinds[i] == 11);
        EXPECT_EQ(PdfItemAsKind12(items[i]) != nullptr, kinds[i] == 12);
        // Clone returns a new object that belongs to the caller, hence the unique_ptr.
        std::unique_ptr<CPdfItem> copy(items[i]->Clone());
        EXPECT_EQ(copy->GetType(), kinds[i]);
    }
    // Null in gives null out, so a cast can wrap a lookup that may find nothing.
    EXPECT_EQ(PdfItemAsDictionary(static_cast<CPdfItem*>(nullptr)), nullptr);
    // A reference is not followed by a cast.
    EXPECT_EQ(PdfItemAsDictionary(&reference), nullptr);
}

TEST(PdfItem, CloneCarriesTheMinimumVersion)
{
    CPdfDictionary dictionary;
    // 6 differs from the default of 4, so a clone that fell back to the default would be noticed.
    dictionary.SetMinVersion(6);
    std::unique_ptr<CPdfItem> copy(dictionary.Clone());
    EXPECT_EQ(copy->GetMinVersion(), 6);
}

// The sums spell out how a container's size is built: its own fixed part, a part for each entry,
// and the size of the items it holds. A change to one item's size therefore also moves the totals
// of the containers below.
TEST(PdfItem, Sizes)
{
    EXPECT_EQ(CPdfNumericObject().GetSize(), 24u);
    EXPECT_EQ(CPdfObjectReference().GetSize(), 24u);
    EXPECT_EQ(CPdfBooleanObject().GetSize(), 16u);
    EXPECT_EQ(CPdfNullObject().GetSize(), 12u);
    EXPECT_EQ(CPdfStringObject(0, "abc").GetSize(), 51u);
    EXPECT_EQ(CPdfNamedObject("Type").GetSize(), 44u);
    // 32 for the array, then 4 for each slot plus 24 for the number in it: 32 + 2 * 28 = 88.
    EXPECT_EQ(NumberArray({1, 2})->GetSize(), 32u + 2 * (4 + 24));
    EXPECT_EQ(CPdfRectangle().GetSize(), 28u + 4 * 24);
    CPdfDictionary dictionary;
    dictionary.SetItemPtr("A", new CPdfNullObject);
    // 28 for the empty dictionary, 44 for the entry and 12 for the null object, 84 in all.
    EXPECT_EQ(dictionary.GetSize(), 28u + 44 + 12);
    CPdfObject object;
    EXPECT_EQ(object.GetSize(), 24u);
    // The object is handed this pointer and its size grows by the 24 of the number, from 24 to 48.
    object.SetItem(new CPdfNumericObject);
    EXPECT_EQ(object.GetSize(), 48u);
    CPdfStreamObj stream;
    stream.AppendData("12345");
    // 5 is the length of the data and 28 is the stream's own dictionary, still empty, which gives
    // 389.
    EXPECT_EQ(stream.GetSize(), 356u + 5 + 28);
}

TEST(PdfDictionary, SetItemClonesAndReplaces)
{
    Tracked::alive = 0;
    {
        CPdfDictionary dictionary;
        Tracked mine;
        ASSERT_EQ(dictionary.SetItem("K", &mine), 1);
        // The two are the local item and the clone in the dictionary.
        EXPECT_EQ(Tracked::alive, 2) << "a clone is stored, the caller keeps its item";
        EXPECT_NE(dictionary.GetItem("K"), &mine);
        // A const item can be passed because SetItem stores a clone and leaves the argument alone.
        const CPdfNumericObject number(5);
        ASSERT_EQ(dictionary.SetItem("K", &number), 1);
        // Replacing the value deleted the clone, so the one left is the local item.
        EXPECT_EQ(Tracked::alive, 1) << "the old value is deleted";
        EXPECT_EQ(PdfItemAsNumeric(dictionary.GetItem("K"))->GetValue(), 5);
        // Null is refused here and the entry stays, whereas SetItemPtr takes null as a request to
        // remove the key.
        EXPECT_EQ(dictionary.SetItem("K", nullptr), 0);
        EXPECT_NE(dictionary.GetItem("K"), nullptr);
    }
    // Checked after the inner scope, when both the dictionary and the local item are gone.
    EXPECT_EQ(Tracked::alive, 0);
}

TEST(PdfDictionary, SetItemPtrTakesOwnershipAndNullRemoves)
{
    Tracked::alive = 0;
    CPdfDictionary dictionary;
    // Not deleted in this test, because the dictionary owns it from the next call on.
    auto* item = new Tracked;
    ASSERT_EQ(dictionary.SetItemPtr("K", item), 1);
    // The same pointer comes back, which shows that no clone was made.
    EXPECT_EQ(dictionary.GetItem("K"), item);
    ASSERT_EQ(dictionary.SetItemPtr("K", nullptr), 1);
    EXPECT_EQ(dictionary.GetItem("K"), nullptr);
    EXPECT_EQ(dictionary.GetCount(), 0u);
    EXPECT_EQ(Tracked::alive, 0);
    // Removing a key that is not there counts as success, so callers need not look it up first.
    EXPECT_EQ(dictionary.SetItemPtr("Absent", nullptr), 1);
}

TEST(PdfDictionary, NameEntry)
{
    CPdfDictionary dictionary;
    EXPECT_EQ(GetNameEntry(nullptr), "");
    EXPECT_EQ(GetNameEntry(&dictionary), "");
    // A string with the same text is not a name, so the result stays empty until the value has the
    // right kind.
    dictionary.SetItemPtr("Name", new CPdfStringObject(0, "F1"));
    EXPECT_EQ(GetNameEntry(&dictionary), "");
    dictionary.SetItemPtr("Name", new CPdfNamedObject("F1"));
    EXPECT_EQ(GetNameEntry(&dictionary), "F1");
}

TEST(PdfDictionary, DeepCopiesAreIndependent)
{
    auto first = std::make_unique<CPdfDictionary>();
    first->SetItemPtr("Box", NumberArray({1, 2, 3, 4}).release());
    std::unique_ptr<CPdfItem> second(first->Clone());
    // Copying the copy shows that a clone is complete enough to be cloned again.
    std::unique_ptr<CPdfItem> third(second->Clone());
    // The original is first changed and then destroyed. A shared array would show 99 or be a
    // dangling pointer in the checks below.
    PdfItemAsNumeric(PdfItemAsArray(first->GetItem("Box"))->GetAt(0))->SetValue(99);
    first.reset();
    const CPdfArray* box = PdfItemAsArray(PdfItemAsDictionary(third.get())->GetItem("Box"));
    ASSERT_NE(box, nullptr);
    // The text form puts a space after every element, the last one included, hence the space
    // before the bracket.
    EXPECT_EQ(PdfItemText(box), "[1 2 3 4 ]");
    EXPECT_EQ(PdfItemText(PdfItemAsDictionary(second.get())->GetItem("Box")), "[1 2 3 4 ]");
}

TEST(PdfArray, AddClonesAddPtrOwns)
{
    Tracked::alive = 0;
    {
        CPdfArray array;
        Tracked mine;
        array.Add(&mine);
        array.AddPtr(new Tracked);
        // Three are alive: the local item, the clone made by Add, and the item given to AddPtr.
        EXPECT_EQ(Tracked::alive, 3);
        EXPECT_EQ(array.GetCount(), 2u);
        EXPECT_EQ(array.Add(nullptr), 0);
        EXPECT_EQ(array.AddPtr(nullptr), 0);
        EXPECT_EQ(array.GetCount(), 2u);
        // An index equal to the count yields null, so reading past the end is a defined result.
        EXPECT_EQ(array.GetAt(2), nullptr);
    }
    EXPECT_EQ(Tracked::alive, 0);
}

TEST(PdfRectangle, ElementsAndWholeBox)
{
    CPdfRectangle rectangle;
    // The four elements have the indexes 0 to 3, so 4 is the first one outside.
    EXPECT_EQ(rectangle.GetAt(4), nullptr);
    EXPECT_EQ(rectangle.SetRect(1, 2, 3, 4), 1);
    // Replaces the fourth value alone; the other three must still be those given to SetRect.
    EXPECT_EQ(rectangle.SetTop(40), 1);
    double l = 0, b = 0, r = 0, t = 0;
    EXPECT_EQ(rectangle.GetRect(&l, &b, &r, &t), 1);
    EXPECT_EQ(l, 1);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(r, 3);
    EXPECT_EQ(t, 40);
}

TEST(PdfBox, ArraysRectanglesAndReferences)
{
    CPdfObjectTable table;
    CPdfObject* target = table.AddObject();
    target->SetItem(NumberArray({0, 0, 612, 792}).release());
    // The third argument lets the reference find its target. Without a table it cannot be
    // resolved, as with the dead reference in the next test.
    CPdfObjectReference reference(target->GetNumber(), 0, &table);

    double l = -1, b = -1, r = -1, t = -1;
    EXPECT_EQ(GetPdfBoxValues(&reference, &l, &b, &r, &t), 1);
    EXPECT_EQ(r, 612);
    EXPECT_EQ(t, 792);
    // Writing goes through the reference as well, so the array stored in the table changes and the
    // reference itself does not.
    EXPECT_EQ(SetPdfBoxValues(&reference, 1, 2, 3, 4), 1);
    EXPECT_EQ(PdfItemText(target->GetItem()), "[1 2 3 4 ]");

    CPdfRectangle rectangle(5, 6, 7, 8);
    EXPECT_EQ(GetPdfBoxValues(&rectangle, &l, &b, &r, &t), 1);
    EXPECT_EQ(l, 5);
    EXPECT_EQ(SetPdfBoxValues(&rectangle, 9, 9, 9, 9), 1);
    EXPECT_EQ(PdfItemText(&rectangle), "[9 9 9 9 ]");

    // An element behind a reference counts as a number.
    CPdfObject* element = table.AddObject();
    element->SetItem(new CPdfNumericObject(50));
    auto indirect = NumberArray({0, 0, 0});
    indirect->AddPtr(new CPdfObjectReference(element->GetNumber(), 0, &table));
    EXPECT_EQ(GetPdfBoxValues(indirect.get(), &l, &b, &r, &t), 1);
    EXPECT_EQ(t, 50);
}

TEST(PdfBox, WrongShapesFailAndChangeNothing)
{
    auto three = NumberArray({1, 2, 3});
    auto withString = NumberArray({1, 2, 3});
    withString->AddPtr(new CPdfStringObject(0, "4"));
    CPdfObjectReference dead(42, 0);
    CPdfNumericObject number(1);
    // In order: too few elements, an element that is not a number, a reference that leads nowhere,
    // an item that is no box at all, and null.
    const CPdfItem* bad[] = {three.get(), withString.get(), &dead, &number, nullptr};
    for (const CPdfItem* item : bad)
    {
        // The marker value shows partial writes. In withString the first three elements are valid,
        // so a function that stored each value as it read it would leave 1 in l before failing.
        double l = -7, b = -7, r = -7, t = -7;
        EXPECT_EQ(GetPdfBoxValues(item, &l, &b, &r, &t), 0);
        EXPECT_EQ(l, -7);
        EXPECT_EQ(t, -7);
    }
    EXPECT_EQ(SetPdfBoxValues(withString.get(), 0, 0, 0, 0), 0);
    // Setting also checks all four elements before it writes, otherwise the first three would now
    // be 0.
    EXPECT_EQ(PdfItemText(withString.get()), "[1 2 3 (4) ]");
}

TEST(PdfBox, ReadRectangleOrdersTheCorners)
{
    PdfBoxRecord box;
    // The corners come in the order right, top, left, bottom. The reader sorts each axis, so 612
    // and 0 become left 0 and right 612.
    auto swapped = NumberArray({612, 792, 0, 0});
    ASSERT_EQ(ReadPdfRectangle(swapped.get(), box), 1);
    EXPECT_EQ(box.left, 0);
    EXPECT_EQ(box.right, 612);
    EXPECT_EQ(box.top, 792);
    EXPECT_EQ(box.bottom, 0);

    // The braces follow the member order of the record, which starts with left and ends with
    // bottom, unlike the left, bottom, right, top order of a PDF array.
    PdfBoxRecord untouched{1, 2, 3, 4};
    auto withString = NumberArray({1, 2});
    withString->AddPtr(new CPdfStringObject);
    withString->AddPtr(new CPdfNumericObject);
    EXPECT_EQ(ReadPdfRectangle(withString.get(), untouched), 0);
    EXPECT_EQ(untouched.left, 1);
    EXPECT_EQ(untouched.bottom, 4);
    CPdfRectangle rectangle(10, 20, 30, 40);
    ASSERT_EQ(ReadPdfRectangle(&rectangle, box), 1);
    EXPECT_EQ(box.top, 40);
    EXPECT_EQ(box.bottom, 20);
}

TEST(PdfStream, AppendFailsOnceEncodedAndResetClears)
{
    CPdfStreamObj stream;
    stream.GetDictionary()->SetItemPtr("Filter", new CPdfNamedObject("ASCIIHexDecode"));
    EXPECT_EQ(stream.AppendData("ab"), 1);
    EXPECT_EQ(stream.EncodeData(nullptr), 1);
    EXPECT_EQ(stream.IsEncoded(), 1);
    // The bytes of "a" and "b" are 0x61 and 0x62, written as hex digits. The data is replaced in
    // place, so the plain bytes are gone.
    EXPECT_EQ(stream.GetData(), "6162");
    // Plain bytes added after encoded ones would make the data unreadable for the filter, so this
    // throws instead of returning 0.
    EXPECT_THROW(stream.AppendData("c"), CPdfLibException);
    EXPECT_EQ(stream.EncodeData(nullptr), 0) << "a second encoding does nothing";
    EXPECT_EQ(stream.GetData(), "6162");
    // The length is that of the encoded data, 4, not of the two bytes appended.
    EXPECT_EQ(stream.UpdateLength(), 1);
    EXPECT_EQ(PdfItemText(stream.GetDictionary()), "<</Filter /ASCIIHexDecode\n/Length 4\n>>");

    // Reset clears data, state and dictionary entries together. A Filter entry left behind would
    // describe data that is no longer there.
    stream.Reset();
    EXPECT_EQ(stream.IsEncoded(), 0);
    EXPECT_EQ(stream.GetDataLength(), 0u);
    EXPECT_EQ(stream.GetDictionary()->GetItem("Filter"), nullptr);
    EXPECT_EQ(stream.AppendData("x"), 1);
}

TEST(PdfStream, CopyKeepsDataStateAndOwnDictionary)
{
    CPdfStreamObj stream;
    stream.AppendData("data");
    // 2 rather than 1, so that a copy which reduced the state to yes or no would be noticed.
    stream.SetEncoded(2);
    std::unique_ptr<CPdfItem> copy(stream.Clone());
    CPdfStreamObj* other = PdfItemAsStream(copy.get());
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->GetData(), "data");
    EXPECT_EQ(other->IsEncoded(), 2);
    EXPECT_NE(other->GetDictionary(), stream.GetDictionary());
    // Copying a stream onto itself must keep the data, so the target may not be cleared before the
    // source is read.
    other->CopyData(*other);
    EXPECT_EQ(other->GetData(), "data");
}

TEST(PdfStream, EncryptionWithoutAHandlerIsRefused)
{
    // Nothing may look encrypted that is not.
    CPdfStreamObj stream;
    CPdfStringObject string(0, "secret");
    CPdfArray array;
    // The array holds a clone of the string, and a failure to encrypt that element makes the whole
    // array fail.
    array.Add(&string);
    CPdfNumericObject number;
    EXPECT_EQ(stream.Encrypt(nullptr, nullptr), 0);
    EXPECT_EQ(string.Encrypt(nullptr, nullptr), 0);
    EXPECT_EQ(array.Encrypt(nullptr, nullptr), 0);
    // A number has nothing to encrypt, so a missing handler does not matter and the call succeeds.
    EXPECT_EQ(number.Encrypt(nullptr, nullptr), 1);
    IPdfEncryptExp& asEncryptable = string;
    // The same refusal must come through the interface, which is how code that does not know the
    // concrete kind calls it.
    EXPECT_EQ(asEncryptable.Encrypt(nullptr, nullptr), 0);
}
