// Defaults, filter chains, permissions and copies of the export options.
#include "pdf/writer/PdfExportOptions.h"

#include "pdf/writer/PdfFilterChain.h"
#include "pdf/writer/PdfNumericObject.h"
#include "pdf/writer/PdfWriter.h"

#include <gtest/gtest.h>

using namespace PDFExport;

// Pins down how CPdfExportOptions, a holder of export settings, stores, refuses and copies its
// values. The tests start from a fresh object, change it through setters and read it back through
// getters, comparing filter chains by their PDF text. The quality, threshold, permission and
// method setters return the value stored, while the key length setter returns 1 for accepted or 0
// for refused. Filter setters add to a chain that the options own, so two calls give two filters
// in a row, and a copied object gets chains of its own.
TEST(PdfExportOptions, Defaults)
{
    const CPdfExportOptions options;
    EXPECT_EQ(options.GetSubsetThreshold(), 50);
    EXPECT_EQ(options.GetSubsetMode(), 1);
    EXPECT_EQ(options.GetSubsetListMode(), 0);
    EXPECT_EQ(options.GetFontReserved(), 0);
    EXPECT_TRUE(options.GetNoSubsetFonts().empty());
    EXPECT_TRUE(options.GetSubsetFonts().empty());
    EXPECT_EQ(options.GetExportReserved(), 0);
    EXPECT_EQ(options.GetExportReserved2(), 0);
    EXPECT_EQ(options.GetDefaultResolution()[0], 0.0);
    EXPECT_EQ(options.GetDefaultResolution()[1], 0.0);
    EXPECT_EQ(options.GetColorImageFlag(), 1);
    EXPECT_EQ(options.GetGrayImageFlag(), 1);
    EXPECT_EQ(options.GetMonochromeImageFlag(), 1);
    EXPECT_EQ(options.GetColorImageResolution(), 300);
    EXPECT_EQ(options.GetGrayImageResolution(), 300);
    EXPECT_EQ(options.GetMonochromeImageResolution(), 300);
    EXPECT_EQ(options.GetConvertColorToGray(), 0);
    EXPECT_EQ(options.GetConvertToMonochrome(), 0);
    EXPECT_EQ(options.GetColorImageQuality(), 100);
    EXPECT_EQ(options.GetGrayImageQuality(), 100);
    EXPECT_EQ(options.GetColorImageAutoFilter(), 0);
    EXPECT_EQ(options.GetGrayImageAutoFilter(), 0);
    // Null means that no chain was started. It differs from an empty chain, which a filter setter
    // leaves behind when its argument names no filter.
    EXPECT_EQ(options.GetColorImageFilter(), nullptr);
    EXPECT_EQ(options.GetGrayImageFilter(), nullptr);
    EXPECT_EQ(options.GetMonochromeImageFilter(), nullptr);
    EXPECT_EQ(options.GetStreamFilter(), nullptr);
    EXPECT_EQ(options.GetEncryption(), 0);
    // The same value that SetPermissionFlags stores when print, modify, copy and annotate are all
    // false, so fresh options grant none of the four.
    EXPECT_EQ(options.GetPermissions(), -3904);
    EXPECT_EQ(options.GetKeyLength(), 128);
    EXPECT_EQ(options.GetEncryptionMethod(), 4);
    EXPECT_EQ(options.GetOwnerPassword(), "");
    EXPECT_EQ(options.GetUserPassword(), "");
    EXPECT_EQ(options.GetWatermarkValue(), 0);
    // Taking these addresses compiles only because the getters return references; the strings
    // belong to options, which outlives the loop.
    for (const std::wstring* text : {&options.GetTitle(), &options.GetAuthor(), &options.GetSubject(),
                                     &options.GetCreator(), &options.GetProducer(), &options.GetKeywords()})
        EXPECT_EQ(*text, L"");
}

TEST(PdfExportOptions, SettersReturnWhatTheyStore)
{
    CPdfExportOptions options;
    EXPECT_EQ(options.SetColorImageQuality(75), 75);
    // No range check happens here: a negative threshold is stored and returned unchanged.
    EXPECT_EQ(options.SetSubsetThreshold(-3), -3);
    EXPECT_EQ(options.SetPermissions(-44), -44);
    EXPECT_EQ(options.GetPermissions(), -44);
    EXPECT_EQ(options.SetEncryptionMethod(9), 9) << "checked only when the file is encrypted";
    EXPECT_EQ(options.GetEncryptionMethod(), 9);
    const double resolution[2] = {96, 120};
    options.SetDefaultResolution(resolution);
    EXPECT_EQ(options.GetDefaultResolution()[1], 120);
}

// A refused length returns 0 and leaves the previous one in force: after 64 the default 128 still
// stands.
TEST(PdfExportOptions, KeyLengthTakesFortyOrOneHundredTwentyEight)
{
    CPdfExportOptions options;
    // The one method that has both lengths.
    options.SetEncryptionMethod(2);
    EXPECT_EQ(options.SetKeyLength(64), 0);
    EXPECT_EQ(options.GetKeyLength(), 128);
    EXPECT_EQ(options.SetKeyLength(40), 1);
    EXPECT_EQ(options.GetKeyLength(), 40);
    EXPECT_EQ(options.SetKeyLength(0), 0);
    EXPECT_EQ(options.SetKeyLength(128), 1);
    EXPECT_EQ(options.GetKeyLength(), 128);
}

TEST(PdfExportOptions, PermissionFlags)
{
    // Each row holds four flags and the expected signed word. Starting from -4, whose two lowest
    // bits are clear, a false flag clears two more bits: 0x804 for print, 0x408 for modify, 0x210
    // for copy, 0x120 for annotate. With modify and copy both off, 0x408 | 0x210 gives the 0x618
    // of the last row. With all four off the mask is 0xF3C, and -4 & ~0xF3C is -3904.
    const struct
    {
        bool print, modify, copy, annotate;
        int p;
    } cases[] = {
        {true, true, true, true, -4},
        {false, false, false, false, -3904},
        {false, true, true, true, -2056},
        {true, false, true, true, -4 & ~0x408},
        {true, true, false, true, -4 & ~0x210},
        {true, true, true, false, -4 & ~0x120},
        {true, false, false, true, -4 & ~0x618},
    };
    for (const auto& c : cases)
    {
        // A new object for each row, so no result depends on bits left by the row before.
        CPdfExportOptions options;
        EXPECT_EQ(options.SetPermissionFlags(c.print, c.modify, c.copy, c.annotate), c.p);
        EXPECT_EQ(options.GetPermissions(), c.p);
    }
}

// DecodeParms and Filter run in parallel: entry n of one belongs to entry n of the other. DCT and
// Flate come without parameters, so each adds a null that holds its place. The filters stand in
// the order of the calls.
TEST(PdfExportOptions, FilterSettersAppendToTheChain)
{
    CPdfExportOptions options;
    options.SetColorImageFilter(MakeDCTDecodeFilter().get());
    options.SetColorImageFilter(MakeFlateDecodeFilter().get());
    EXPECT_EQ(PdfItemText(options.GetColorImageFilter()),
              "<</DecodeParms [null null ]\n/Filter [/DCTDecode /FlateDecode ]\n>>");

    // A filter without "Filter" only makes the (empty) chain.
    CPdfDictionary nothing;
    options.SetGrayImageFilter(&nothing);
    // A null filter is accepted as well and adds nothing to the chain made above.
    options.SetGrayImageFilter(nullptr);
    ASSERT_NE(options.GetGrayImageFilter(), nullptr);
    EXPECT_EQ(PdfItemText(options.GetGrayImageFilter()), "<<>>");

    // The arguments are K, Columns and Rows in that order; BlackIs1 comes from the maker itself.
    // This filter has parameters, so its dictionary stands where the others put null.
    options.SetMonochromeImageFilter(MakeCCITTFaxFilter(-1, 0, 0).get());
    EXPECT_EQ(
        PdfItemText(options.GetMonochromeImageFilter()),
        "<</DecodeParms [<</BlackIs1 true\n/Columns 0\n/K -1\n/Rows 0\n>> ]\n/Filter [/CCITTFaxDecode ]\n>>");

    options.SetStreamFilter(MakeFlateDecodeFilter().get());
    EXPECT_EQ(PdfItemText(options.GetStreamFilter()), "<</DecodeParms [null ]\n/Filter [/FlateDecode ]\n>>");
}

TEST(PdfExportOptions, AppendFilterKeepsTheCallersDictionary)
{
    CPdfExportOptions options;
    auto filter = MakeCCITTFaxFilter(-1, 10, 20);
    std::unique_ptr<CPdfDictionary> chain;
    // The chain goes in as null; AppendFilter creates the dictionary, and the caller owns it
    // through the unique_ptr.
    options.AppendFilter(chain, filter.get());
    ASSERT_NE(chain, nullptr);
    // Changing the caller's parameters afterwards does not reach the chain.
    const CPdfNumericObject wide(999);
    // A single filter keeps DecodeParms as a plain dictionary, not as the array a chain uses.
    PdfItemAsDictionary(filter->GetItem("DecodeParms"))->SetItem("Columns", &wide);
    EXPECT_NE(PdfItemText(chain.get()).find("/Columns 10"), std::string::npos);
}

// The values set on source differ from the defaults, for example quality 60 against 100 or key
// length 40 against 128, so a field the copy left out would show up as its default and fail.
TEST(PdfExportOptions, CopiesAreDeepAndComplete)
{
    CPdfExportOptions source;
    source.SetColorImageFilter(MakeDCTDecodeFilter().get());
    source.SetStreamFilter(MakeFlateDecodeFilter().get());
    source.SetColorImageQuality(60);
    source.SetGrayImageQuality(70);
    source.SetConvertToMonochrome(1);
    source.SetSubsetMode(0);
    source.SetNoSubsetFonts({L"Arial", L"Times New Roman"});
    source.SetSubsetFonts({L"Courier New"});
    source.SetEncryption(1);
    source.SetOwnerPassword("owner");
    source.SetUserPassword("user");
    // Works out as -4 & ~0x618, that is -1564, which also differs from the default -3904.
    source.SetPermissionFlags(true, false, false, true);
    source.SetEncryptionMethod(2);
    source.SetKeyLength(40);
    source.SetTitle(L"Title");
    source.SetProducer(L"Producer");
    source.SetExportReserved2(5);

    CPdfExportOptions copy;
    // The target first gets a chain that the source lacks, so assignment has to remove it and not
    // just copy what the source holds.
    copy.SetGrayImageFilter(MakeFlateDecodeFilter().get());
    copy = source;
    EXPECT_EQ(copy.GetColorImageQuality(), 60);
    EXPECT_EQ(copy.GetGrayImageQuality(), 70);
    EXPECT_EQ(copy.GetConvertToMonochrome(), 1);
    EXPECT_EQ(copy.GetSubsetMode(), 0);
    EXPECT_EQ(copy.GetNoSubsetFonts(), source.GetNoSubsetFonts());
    EXPECT_EQ(copy.GetSubsetFonts().count(L"Courier New"), 1u);
    EXPECT_EQ(copy.GetEncryption(), 1);
    EXPECT_EQ(copy.GetOwnerPassword(), "owner");
    EXPECT_EQ(copy.GetUserPassword(), "user");
    EXPECT_EQ(copy.GetPermissions(), source.GetPermissions());
    EXPECT_EQ(copy.GetKeyLength(), 40);
    EXPECT_EQ(copy.GetEncryptionMethod(), 2);
    EXPECT_EQ(copy.GetTitle(), L"Title");
    EXPECT_EQ(copy.GetProducer(), L"Producer");
    EXPECT_EQ(copy.GetExportReserved2(), 5);
    EXPECT_EQ(copy.GetGrayImageFilter(), nullptr) << "the source had none";

    // Own dictionaries: changing the copy's chain leaves the source's alone.
    ASSERT_NE(copy.GetColorImageFilter(), source.GetColorImageFilter());
    // Appends to the DCT filter that came with the copy, so the copy ends with two entries while
    // the source still has one.
    copy.SetColorImageFilter(MakeFlateDecodeFilter().get());
    EXPECT_EQ(PdfItemText(source.GetColorImageFilter()), "<</DecodeParms [null ]\n/Filter [/DCTDecode ]\n>>");
    EXPECT_EQ(PdfItemText(copy.GetColorImageFilter()),
              "<</DecodeParms [null null ]\n/Filter [/DCTDecode /FlateDecode ]\n>>");

    // This goes through the copy constructor, not operator=, so the chain it makes is checked
    // separately.
    const CPdfExportOptions constructed(source);
    EXPECT_EQ(PdfItemText(constructed.GetStreamFilter()), PdfItemText(source.GetStreamFilter()));
    // An operator= that cleared its own members before reading the source would lose the title
    // here.
    copy = copy;
    EXPECT_EQ(copy.GetTitle(), L"Title");
}

TEST(PdfExportOptions, NameListAssignedToItselfStays)
{
    CPdfExportOptions options;
    options.SetNoSubsetFonts({L"Arial"});
    // Hands the getter's result straight back to the setter. A setter that emptied its list before
    // reading an argument referring to that same list would end with 0 names, not 1.
    options.SetNoSubsetFonts(options.GetNoSubsetFonts());
    EXPECT_EQ(options.GetNoSubsetFonts().size(), 1u);
}
