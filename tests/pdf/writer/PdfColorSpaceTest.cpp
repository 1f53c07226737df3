// Colour values, colour spaces and their conversion to RGB, and the objects they make.
#include "pdf/writer/PdfColorSpace.h"
#include "pdf/writer/ICMConverter.h"
#include "pdf/writer/PdfArray.h"
#include "pdf/writer/PdfLibException.h"
#include "pdf/writer/PdfNumericObject.h"
#include "pdf/writer/PdfObjectTable.h"
#include "pdf/writer/PdfPattern.h"
#include "pdf/writer/PdfStreamObj.h"
#include "pdf/writer/PdfWriter.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>

using namespace PDFExport;

namespace
{
// With bits at its default of 0 the components go in as colour values. With 8 they are samples
// from 0 to 255, which GetRGB maps through the space's decode ranges first.
RgbTriple Rgb(const CPdfColorSpace& space, std::vector<double> components, int bits = 0)
{
    RgbTriple out;
    space.GetRGB(out, components, bits);
    return out;
}

// The tolerance of 1e-9 is far finer than a byte: 158 / 255 is 0.619608, which would fail against
// an expected 0.6196. Results that pass through eight-bit values match only where the byte divides
// evenly, as 51 / 255 = 0.2 does.
void ExpectRgb(const RgbTriple& rgb, double r, double g, double b, const std::string& what)
{
    EXPECT_NEAR(rgb.r, r, 1e-9) << what;
    EXPECT_NEAR(rgb.g, g, 1e-9) << what;
    EXPECT_NEAR(rgb.b, b, 1e-9) << what;
}
} // namespace

TEST(PdfColor, SetKindFitsTheComponentsToTheKind)
{
    // result is what SetKind returns and stored is whether the kind is kept all the same. They
    // differ for kinds 3 and 11, which return false yet replace the old kind, while -1 and 12
    // leave it at 0.
    struct Case
    {
        int kind;
        bool result;
        bool stored;
        std::vector<double> components;
    };
    const Case cases[] = {
        {-1, false, false, {0.5}},    {12, false, false, {0.5}},       {0, true, true, {0.5}},
        {1, true, true, {0.5, 0, 0}}, {2, true, true, {0.5, 0, 0, 0}}, {7, true, true, {0.5}},
        {8, true, true, {}},          {3, false, true, {0.5}},         {11, false, true, {0.5}},
    };
    for (const Case& c : cases)
    {
        // Each row starts from kind 0 with one component and a name, so leftovers show. Kind 1
        // pads {0.5} with zeros to {0.5, 0, 0}, kind 8 empties both the components and the name,
        // and the refused kinds leave the components as they were.
        CPdfColor color;
        color.kind = 0;
        color.components = {0.5};
        color.name = "P1";
        EXPECT_EQ(color.SetKind(c.kind), c.result) << c.kind;
        EXPECT_EQ(color.kind, c.stored ? c.kind : 0) << c.kind;
        EXPECT_EQ(color.components, c.components) << c.kind;
        EXPECT_EQ(color.name, c.kind == 8 ? "" : "P1") << c.kind;
    }

    CPdfColor fresh;
    EXPECT_EQ(fresh.kind, 13);
    EXPECT_EQ(fresh.components, std::vector<double>(3, 0.0));
    // SetCMYK stores 1.5 as given. Limiting to [0, 1] belongs to the conversion in GetRGB, so a
    // colour object may hold values outside that range.
    fresh.SetCMYK(0.1, 0.2, 0.3, 1.5);
    EXPECT_EQ(fresh.kind, 2);
    EXPECT_EQ(fresh.components, (std::vector<double>{0.1, 0.2, 0.3, 1.5})) << "not clamped";
}

TEST(PdfColorSpace, DeviceSpacesConvertAndClamp)
{
    std::unique_ptr<CPdfColorSpace> gray(CreateDeviceGrayColorSpace());
    std::unique_ptr<CPdfColorSpace> rgb(CreateDeviceRGBColorSpace());
    std::unique_ptr<CPdfColorSpace> cmyk(CreateDeviceCMYKColorSpace());

    ExpectRgb(Rgb(*gray, {1.5}), 1, 1, 1, "gray 1.5");
    ExpectRgb(Rgb(*rgb, {-0.2, 0.5, 2}), 0, 0.5, 1, "rgb out of range");
    ExpectRgb(Rgb(*cmyk, {0, 0, 0, 1}), 0, 0, 0, "cmyk black");
    ExpectRgb(Rgb(*cmyk, {0, 0, 0, 0}), 1, 1, 1, "cmyk white");
    // The numbers 0.6196 and 0.7804 come from the fixed formula. They hold as long as no profile
    // conversion answers for the process; with one, the result would be its bytes divided by 255.
    ExpectRgb(Rgb(*cmyk, {1, 0, 0, 0}), 0, 0.6196, 0.7804, "cmyk cyan");
    // Components beyond [0, 1] are clamped before they are converted.
    ExpectRgb(Rgb(*cmyk, {-3, 0, 0, 0}), 1, 1, 1, "negative cyan");
    ExpectRgb(Rgb(*cmyk, {7, 0, 0, 0}), 0, 0.6196, 0.7804, "cyan above 1");

    // Samples of 8 bits through the default decode range.
    ExpectRgb(Rgb(*gray, {255}, 8), 1, 1, 1, "sample 255");
    ExpectRgb(Rgb(*gray, {51}, 8), 0.2, 0.2, 0.2, "sample 51");
    // One low and high pair for the single gray component, so the count is 2. Sample 0 now lands
    // on the low end, 0.5, where the default range gave 0.
    const double ranges[] = {0.5, 1.0};
    gray->SetDecodeRanges(ranges, 2);
    ExpectRgb(Rgb(*gray, {0}, 8), 0.5, 0.5, 0.5, "decode range low end");

    // Initial colours and the current colour's conversion.
    EXPECT_EQ(gray->GetColor().components, std::vector<double>{0.0});
    EXPECT_EQ(rgb->GetColor().components, std::vector<double>(3, 0.0));
    // Black is the initial colour here as in the other device spaces, but for CMYK that takes K =
    // 1; four zeros would be white.
    EXPECT_EQ(cmyk->GetColor().components, (std::vector<double>{0, 0, 0, 1}));
    RgbTriple current;
    cmyk->GetCurrentRGB(current);
    ExpectRgb(current, 0, 0, 0, "cmyk initial colour");
}

TEST(PdfColorSpace, ProfileConversionGetsClampedComponents)
{
    // The lambda below captures nothing, so it can reach this vector only because it is static. A
    // static keeps its content if the test is repeated in the process, hence the clear().
    static std::vector<double> seen;
    seen.clear();
    SetCMYKConversionForTest(
        [](double c, double m, double y, double k, uint8_t bgr[3])
        {
            seen = {c, m, y, k};
            bgr[0] = 255; // blue
            bgr[1] = 51;  // green
            bgr[2] = 0;   // red
            return true;
        });
    std::unique_ptr<CPdfColorSpace> cmyk(CreateDeviceCMYKColorSpace());
    // The hook must see limited values: -0.5 arrives as 0, 1.7 and 2 as 1, and 0.25 unchanged. Its
    // bytes come back reversed and divided by 255, so green 51 reads as 0.2.
    ExpectRgb(Rgb(*cmyk, {-0.5, 1.7, 0.25, 2}), 0, 0.2, 1, "profile bytes are blue, green, red");
    EXPECT_EQ(seen, (std::vector<double>{0, 1, 0.25, 1}));
    // The hook outlives this test unless it is taken out, and would change the CMYK results of
    // later ones. The same space object then gives the formula's values, so the conversion is
    // chosen at each call and not when the space is made.
    SetCMYKConversionForTest(nullptr);
    ExpectRgb(Rgb(*cmyk, {1, 0, 0, 0}), 0, 0.6196, 0.7804, "formula again");
}

TEST(PdfColorSpace, SetColorAcceptsOnlyItsOwnKind)
{
    std::unique_ptr<CPdfColorSpace> gray(CreateDeviceGrayColorSpace());
    CPdfColor red;
    red.SetRGB(1, 0, 0);
    // A refused colour returns 0 and changes nothing: the space keeps its kind and its initial
    // component.
    EXPECT_EQ(gray->SetColor(red), 0);
    EXPECT_EQ(gray->GetColor().kind, 0);
    EXPECT_EQ(gray->GetColor().components, std::vector<double>{0.0});

    CPdfColor light;
    light.SetKind(0);
    light.components = {0.75};
    EXPECT_EQ(gray->SetColor(light), 1);
    EXPECT_EQ(gray->GetColor().components, std::vector<double>{0.75});

    const std::vector<double> values{0.1, 0.2, 0.3, 0.4};
    std::unique_ptr<CPdfColorSpace> rgb(CreateDeviceRGBColorSpace());
    EXPECT_EQ(rgb->SetComponents(nullptr, 0, ""), 0);
    // Four values are offered to a space of three components. The first three are taken, the
    // fourth is dropped, and the 8 is kept as the colour's bits per component.
    EXPECT_EQ(rgb->SetComponents(&values, 8, ""), 1);
    EXPECT_EQ(rgb->GetColor().components, (std::vector<double>{0.1, 0.2, 0.3}));
    EXPECT_EQ(rgb->GetColor().bitsPerComponent, 8);
}

TEST(PdfColorSpace, AssignRefusesAnotherKind)
{
    std::unique_ptr<CPdfColorSpace> gray(CreateDeviceGrayColorSpace());
    std::unique_ptr<CPdfColorSpace> rgb(CreateDeviceRGBColorSpace());
    // The exception is caught by hand because its code and message are checked too. FAIL() leaves
    // the test at once, so an Assign that does not throw cannot pass unnoticed.
    try
    {
        gray->Assign(*rgb);
        FAIL() << "no exception";
    }
    catch (const CPdfLibInternalError& error)
    {
        EXPECT_EQ(error.GetCode(), 2u);
        EXPECT_EQ(error.GetMessage(), L"Colorspace types mismatch!");
    }
    // A Pattern space without a pattern has kind 13 and takes any colour.
    CCSPattern none(nullptr, nullptr);
    EXPECT_EQ(none.GetType(), 13);
    EXPECT_NO_THROW(none.Assign(*rgb));
    EXPECT_EQ(none.GetColor().kind, 1);
}

TEST(PdfColorSpace, IndexedLooksUpThroughItsBase)
{
    std::unique_ptr<CPdfColorSpace> base(CreateDeviceRGBColorSpace());
    // The length is given because the table contains zero bytes, which would end a C string. Entry
    // 0 is FF 00 00, red, and entry 1 is 00 00 FF, blue.
    const std::string lookup("\xFF\x00\x00\x00\x00\xFF", 6);
    // The 1 is the highest index, not the number of entries: two entries of three bytes make the
    // six bytes of the table. The base stays owned by the test and is destroyed after the Indexed
    // space.
    std::unique_ptr<CPdfColorSpace> indexed(CreateIndexedColorSpace(base.get(), 1, lookup));
    ASSERT_NE(indexed, nullptr);
    EXPECT_EQ(indexed->GetType(), 7);
    ExpectRgb(Rgb(*indexed, {0}), 1, 0, 0, "index 0");
    // Rounding would turn 1.9 into 2 and fall off the table. An index beyond the table gives
    // black, not the last entry, which is blue here.
    ExpectRgb(Rgb(*indexed, {1.9}), 0, 0, 1, "index 1.9 truncated");
    ExpectRgb(Rgb(*indexed, {5}), 0, 0, 0, "beyond the table");

    std::unique_ptr<CPdfColorSpace> copy(indexed->Clone());
    EXPECT_TRUE(copy->IsSameAs(*indexed));
    std::unique_ptr<CPdfColorSpace> other(CreateIndexedColorSpace(base.get(), 1, "\xFF\x00\x00\x00\x00\xFE"));
    EXPECT_FALSE(other->IsSameAs(*indexed));
}

TEST(PdfColorSpace, PdfObjectsOfTheSpaces)
{
    CPdfObjectTable table;
    std::unique_ptr<CPdfColorSpace> cmyk(CreateDeviceCMYKColorSpace());
    std::unique_ptr<CPdfItem> name(cmyk->MakePdfObject(&table));
    EXPECT_EQ(PdfItemText(name.get()), "/DeviceCMYK");
    EXPECT_TRUE(table.GetObjects().empty()) << "device spaces add no object";

    std::unique_ptr<CPdfColorSpace> gray(CreateDeviceGrayColorSpace());
    std::unique_ptr<CPdfColorSpace> indexed(
        CreateIndexedColorSpace(gray.get(), 2, std::string("\x00\x80\xFF", 3)));
    // An Indexed space needs two objects, the array as 1 and its lookup stream as 2, and the
    // caller gets a reference to the array. A device space is just a name and leaves the table
    // empty.
    std::unique_ptr<CPdfItem> reference(indexed->MakePdfObject(&table));
    EXPECT_EQ(PdfItemText(reference.get()), "1 0 R");
    ASSERT_EQ(table.GetObjects().size(), 2u);
    EXPECT_EQ(PdfItemText(table.GetObject(1, 0)->GetItem()), "[/Indexed /DeviceGray 2 2 0 R ]");
    CPdfStreamObj* lookup = PdfItemAsStream(table.GetObject(2, 0)->GetItem());
    ASSERT_NE(lookup, nullptr);
    EXPECT_EQ(lookup->GetData(), std::string("\x00\x80\xFF", 3));
    // Length reads 0 although the stream holds three bytes, so at this stage the entry does not
    // follow the data.
    EXPECT_EQ(PdfItemText(lookup->GetDictionary()), "<</Length 0\n>>");

    // An Indexed space over an Indexed space describes nothing a reader knows.
    std::unique_ptr<CPdfColorSpace> nested(CreateIndexedColorSpace(indexed.get(), 0, "\x01"));
    EXPECT_EQ(nested->MakePdfObject(&table), nullptr);
}

TEST(PdfPattern, TilingPatternStreamAndComparison)
{
    std::unique_ptr<CPdfTilingPattern> bare(MakeTilingPattern(false, nullptr));
    EXPECT_EQ(bare->GetDictionary(), nullptr);
    CCSPattern space(bare.release(), nullptr);
    EXPECT_EQ(space.GetType(), 8);
    EXPECT_EQ(space.IsPattern(), 1);
    EXPECT_EQ(space.GetComponentCount(), 0);
    // A null component list is accepted here, unlike in the RGB space, because a pattern colour
    // has no components and is chosen by its name.
    EXPECT_EQ(space.SetComponents(nullptr, 0, "P3"), 1);
    EXPECT_EQ(space.GetColor().kind, 8);
    EXPECT_EQ(space.GetColor().name, "P3");

    auto* given = new CPdfDictionary;
    // A wrong PatternType of 5 goes in on purpose: making the pattern must overwrite it with 1 and
    // add the Type entry, whatever the given dictionary says.
    given->SetItemPtr("PatternType", new CPdfNumericObject(5));
    std::unique_ptr<CPdfTilingPattern> cell(MakeTilingPattern(true, given));
    ASSERT_NE(cell->GetDictionary(), nullptr);
    EXPECT_EQ(PdfItemText(cell->GetDictionary()), "<</PatternType 1\n/Type /Pattern\n>>");
    cell->AppendContent("0 0 10 10 re f\n");

    // The clone is taken after the content was added and before either one is in a table. Both
    // still resolve to object 1 below, so they share one stream instead of writing it twice.
    std::unique_ptr<CPdfPatternBase> twin(cell->Clone());
    EXPECT_TRUE(twin->IsSameAs(*cell));
    std::unique_ptr<CPdfTilingPattern> without(MakeTilingPattern(false, nullptr));
    EXPECT_FALSE(without->IsSameAs(*cell));

    // The stream joins the table once; clones refer to the same object.
    CPdfObjectTable table;
    std::unique_ptr<CPdfItem> first(cell->MakeReference(&table));
    std::unique_ptr<CPdfItem> second(twin->MakeReference(&table));
    EXPECT_EQ(PdfItemText(first.get()), "1 0 R");
    EXPECT_EQ(PdfItemText(second.get()), "1 0 R");
    EXPECT_EQ(table.GetObjects().size(), 1u);
    EXPECT_EQ(PdfItemAsStream(table.GetObject(1, 0)->GetItem())->GetData(), "0 0 10 10 re f\n");
}
