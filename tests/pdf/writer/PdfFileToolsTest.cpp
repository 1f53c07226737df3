// A whole document with every kind of stream the writer encodes, checked by independent
// PDF readers: qpdf's structure check and MuPDF and Poppler rendering every image.
#include "pdf/writer/PdfArray.h"
#include "pdf/writer/PdfBooleanObject.h"
#include "pdf/writer/PdfFilterChain.h"
#include "pdf/writer/PdfNamedObject.h"
#include "pdf/writer/PdfNullObject.h"
#include "pdf/writer/PdfNumericObject.h"
#include "pdf/writer/PdfObjectTable.h"
#include "pdf/writer/PdfRectangle.h"
#include "pdf/writer/PdfStreamObj.h"
#include "pdf/writer/PdfStringObject.h"
#include "pdf/writer/PdfText.h"
#include "pdf/writer/PdfWriter.h"

#include "platform/win32/headless/Path.h"
#include "tests/pdf/writer/PictureSamples.h"
#include "tests/pdf/writer/ToolRunner.h"

#include <gtest/gtest.h>

using namespace PDFExport;
using namespace PdfTestPictures;
using namespace PdfTestTools;

namespace
{
// Builds one page carrying eight images, writes it to a temporary folder and hands the file to
// outside command-line readers. Small helpers make dictionaries, arrays, names and numbers on the
// heap and pass them on by raw pointer. The builder encodes an image, puts it in the object table,
// names it in the resources and appends its drawing operators to the page content, so that text is
// complete only after the last image. Then the page tree, the content stream and the trailer are
// filled in and written.
CPdfDictionary* Dictionary(std::initializer_list<std::pair<const char*, CPdfItem*>> entries)
{
    auto* dictionary = new CPdfDictionary;
    for (const auto& [key, value] : entries)
        dictionary->SetItemPtr(key, value);
    return dictionary;
}

CPdfArray* Array(std::initializer_list<CPdfItem*> items)
{
    auto* array = new CPdfArray;
    for (CPdfItem* item : items)
        array->AddPtr(item);
    return array;
}

CPdfNamedObject* Name(const char* name)
{
    return new CPdfNamedObject(name);
}
CPdfNumericObject* Number(double value)
{
    return new CPdfNumericObject(value);
}

class DocumentBuilder
{
public:
    CPdfObjectTable table;
    CPdfDictionary* xobjects = new CPdfDictionary;
    std::string content;

    // An image XObject with the given filters (encoded at once) placed on the page.
    void AddImage(const char* name, uint32_t width, uint32_t height, CPdfItem* colourSpace, int bits,
                  const std::string& data, std::initializer_list<const char*> filters,
                  CPdfItem* parms = nullptr, const int* quality = nullptr)
    {
        auto* dictionary = Dictionary({{"Type", Name("XObject")},
                                       {"Subtype", Name("Image")},
                                       {"Width", Number(width)},
                                       {"Height", Number(height)},
                                       {"ColorSpace", colourSpace},
                                       {"BitsPerComponent", Number(bits)}});
        auto* names = new CPdfArray;
        auto* decodeParms = new CPdfArray;
        for (const char* filter : filters)
        {
            names->AddPtr(Name(filter));
            // DecodeParms runs parallel to Filter, one entry per filter. The given parameters are
            // used only when there is a single filter; a longer chain gets nulls.
            decodeParms->AddPtr(parms && filters.size() == 1 ? parms : new CPdfNullObject);
        }
        dictionary->SetItemPtr("Filter", names);
        dictionary->SetItemPtr("DecodeParms", decodeParms);
        auto* stream = new CPdfStreamObj(dictionary);
        stream->AppendData(data);
        EXPECT_EQ(stream->EncodeData(quality), 1) << name;
        EXPECT_EQ(PdfItemAsArray(dictionary->GetItem("Filter"))->GetCount(), filters.size())
            << name << ": a filter was dropped";
        // Must follow EncodeData: Length has to be the count of encoded bytes, not of the raw
        // samples.
        stream->UpdateLength();
        CPdfObject* object = table.AddObject();
        object->SetItem(stream);
        const CPdfObjectReference reference = table.MakeReference(*object);
        xobjects->SetItem(name, &reference);
        const int slot = m_images++;
        // An image fills the unit square, so cm scales it to 150 x 100 points; q and Q keep the
        // matrices from piling up. Slots run three to a row: slot 4 is column 1, row 1, at (220,
        // 550).
        content += "q 150 0 0 100 " + FormatPdfNumber(40 + (slot % 3) * 180) + " " +
                   FormatPdfNumber(680 - (slot / 3) * 130) + " cm /" + name + " Do Q\n";
    }

private:
    int m_images = 0;
};
} // namespace

TEST(PdfFileTools, ReadersAcceptTheDocumentAndEveryImage)
{
    // An array rather than a pointer to a literal, because mkdtemp writes the chosen name over the
    // X's.
    char templ[] = "/tmp/snappdftools.XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    const std::string folder = templ;
    const std::string path = folder + "/document.pdf";

    DocumentBuilder doc;
    // The five objects are added empty so that references to them can be made before their
    // contents exist; page and pages refer to each other.
    CPdfObject* catalog = doc.table.AddObject();
    CPdfObject* pages = doc.table.AddObject();
    CPdfObject* page = doc.table.AddObject();
    CPdfObject* resources = doc.table.AddObject();
    CPdfObject* contents = doc.table.AddObject();

    const Picture colour = ColourPicture(48, 32);
    const Picture gray = GrayPalettePicture(40, 30);
    // 61 pixels do not end on a byte: at one bit each a row takes 8 bytes, the last 3 bits being
    // padding.
    const uint32_t faxWidth = 61, faxHeight = 40;
    const std::string fax = BilevelRows(faxWidth, faxHeight);
    // Index 0 is black and index 1 white. Each call builds a new array, so the two fax images do
    // not share one.
    auto indexed = [] {
        return Array(
            {Name("Indexed"), Name("DeviceRGB"), Number(1), new CPdfStringObject(1, "000000FFFFFF")});
    };
    // A negative K means Group 4 and 0 means one-dimensional Group 3. Columns and Rows must agree
    // with the image's Width and Height.
    auto faxParms = [&](double k)
    {
        return Dictionary({{"K", Number(k)},
                           {"Columns", Number(faxWidth)},
                           {"Rows", Number(faxHeight)},
                           {"BlackIs1", new CPdfBooleanObject(1)}});
    };
    const int quality = 80;

    doc.AddImage("ImFlate", colour.width, colour.height, Name("DeviceRGB"), 8,
                 std::string(colour.pixels.begin(), colour.pixels.end()), {"FlateDecode"});
    // The DCT and JPX images are fed a whole bitmap from MakeDib, the others plain sample rows.
    // This is the one image given a quality; the rest pass null.
    doc.AddImage("ImDct", colour.width, colour.height, Name("DeviceRGB"), 8, MakeDib(colour), {"DCTDecode"},
                 nullptr, &quality);
    doc.AddImage("ImDctGray", gray.width, gray.height, Name("DeviceGray"), 8, MakeDib(gray), {"DCTDecode"});
    doc.AddImage("ImJpx", colour.width, colour.height, Name("DeviceRGB"), 8, MakeDib(colour), {"JPXDecode"});
    doc.AddImage("ImFaxG4", faxWidth, faxHeight, indexed(), 1, fax, {"CCITTFaxDecode"}, faxParms(-1));
    doc.AddImage("ImFaxG3", faxWidth, faxHeight, indexed(), 1, fax, {"CCITTFaxDecode"}, faxParms(0));
    // Readers undo the filters in array order, run length first and then hex, so encoding has to
    // apply them the other way round.
    doc.AddImage("ImRunHex", gray.width, gray.height, Name("DeviceGray"), 8,
                 std::string(gray.pixels.begin(), gray.pixels.end()), {"RunLengthDecode", "ASCIIHexDecode"});
    doc.AddImage("ImFlateHex", colour.width, colour.height, Name("DeviceRGB"), 8,
                 std::string(colour.pixels.begin(), colour.pixels.end()), {"FlateDecode", "ASCIIHexDecode"});

    // MakeReference gives a temporary, so the dictionary is handed a heap clone that outlives the
    // statement.
    catalog->SetItem(
        Dictionary({{"Type", Name("Catalog")}, {"Pages", doc.table.MakeReference(*pages).Clone()}}));
    // The page has no MediaBox of its own and inherits this one. Count must match the single entry
    // in Kids.
    pages->SetItem(Dictionary({{"Type", Name("Pages")},
                               {"Kids", Array({doc.table.MakeReference(*page).Clone()})},
                               {"Count", Number(1)},
                               {"MediaBox", new CPdfRectangle(0, 0, 595.2744, 841.88808)}}));
    page->SetItem(Dictionary({{"Type", Name("Page")},
                              {"Parent", doc.table.MakeReference(*pages).Clone()},
                              {"Resources", doc.table.MakeReference(*resources).Clone()},
                              {"Contents", doc.table.MakeReference(*contents).Clone()}}));
    resources->SetItem(Dictionary({{"XObject", doc.xobjects}}));
    auto* content = new CPdfStreamObj(
        Dictionary({{"Filter", Array({Name("FlateDecode")})}, {"DecodeParms", Array({new CPdfNullObject})}}));
    // Placed after the last AddImage, since each call appends to this text.
    content->AppendData(doc.content);
    ASSERT_EQ(content->EncodeData(nullptr), 1);
    content->UpdateLength();
    contents->SetItem(content);

    // The information dictionary far above the other numbers: the table has a gap.
    CPdfObject info(40, 0);
    // The title has parentheses, which delimit literal strings in PDF, and two characters outside
    // ASCII, one of them (0x20AC) too large for a single byte of Latin-1.
    info.SetItem(
        Dictionary({{"Title", new CPdfStringObject(0, MakePdfTextString(L"Snapcrest (test) \u00E4\u20AC"))},
                    {"Producer", new CPdfStringObject(0, MakePdfTextString(L"Snapcrest"))}}));
    ASSERT_NE(doc.table.AddObjectCopy(info), nullptr);

    CPdfWriter writer(&doc.table);
    writer.SetRoot(catalog->GetNumber(), 0);
    // Number and generation must repeat those given to the info object above.
    writer.GetTrailer().SetItemPtr("Info", new CPdfObjectReference(40, 0));
    ASSERT_EQ(writer.Write(snap::PathFromNative(path).c_str(), nullptr), 0);

    const ToolResult check = RunTool({"qpdf", "--check", path}, folder);
    EXPECT_EQ(check.status, 0) << check.out << check.err;
    // Standard error must be empty as well, because a reader may repair a damaged file and report
    // no more than a warning.
    EXPECT_EQ(check.err, "");
    EXPECT_NE(check.out.find("No syntax or stream encoding errors found"), std::string::npos) << check.out;

    const ToolResult info1 = RunTool({"mutool", "info", path}, folder);
    EXPECT_EQ(info1.status, 0) << info1.err;
    EXPECT_EQ(info1.err, "");
    EXPECT_NE(info1.out.find("Pages: 1"), std::string::npos) << info1.out;

    // -N: this MuPDF build has no colour management and would say so on every page.
    const ToolResult draw =
        RunTool({"mutool", "draw", "-q", "-N", "-r", "30", "-o", folder + "/page.png", path}, folder);
    // Drawing makes the reader decode the images. Only the exit status and the messages are
    // checked here; the pixels are not compared.
    EXPECT_EQ(draw.status, 0) << draw.err;
    EXPECT_EQ(draw.err, "");

    const ToolResult poppler = RunTool({"pdftoppm", "-r", "30", "-png", path, folder + "/poppler"}, folder);
    EXPECT_EQ(poppler.status, 0) << poppler.err;
    EXPECT_EQ(poppler.err, "");

    // The listing names each image's encoding, which shows that the codec streams are recognised
    // as such. One match per kind is enough, so the two JPEG images are not told apart.
    const ToolResult images = RunTool({"pdfimages", "-list", path}, folder);
    EXPECT_EQ(images.status, 0) << images.err;
    EXPECT_EQ(images.err, "");
    for (const char* kind : {"jpeg", "jpx", "ccitt"})
        EXPECT_NE(images.out.find(kind), std::string::npos) << kind << "\n" << images.out;

    // Failed EXPECTs do not stop the test, so the folder is removed after reader complaints too;
    // their text is already in the messages.
    std::system(("rm -rf '" + folder + "'").c_str());
}
