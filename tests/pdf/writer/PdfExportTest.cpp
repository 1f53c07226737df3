// The exporter's Save: its steps, their progress, the Info dictionary, the stream filter,
// the file version, and what a failure leaves behind.
#include "pdf/writer/PdfExport.h"
#include "pdf/writer/PdfArray.h"
#include "pdf/writer/PdfFilterChain.h"
#include "pdf/writer/PdfNumericObject.h"
#include "pdf/writer/PdfPattern.h"
#include "pdf/writer/PdfStreamObj.h"
#include "pdf/writer/PdfStringObject.h"
#include "pdf/writer/PdfWriter.h"
#include "platform/win32/headless/Path.h"
#include "tests/pdf/writer/ExportTestSupport.h"
#include "tests/pdf/writer/ToolRunner.h"

#include <filesystem>
#include <gtest/gtest.h>

using namespace PDFExport;
using namespace PdfTestSupport;
using namespace PdfTestTools;

namespace
{
// Runs CPdfExport::Save in temporary folders and checks the return code, the bytes on disk and the
// objects left in memory. Options go into the document before Save, which prepares fonts,
// compresses streams and writes the file, with the Info dictionary added on the way. It returns 0
// for success, while the failures tested here return 2 and leave a text in GetFailureReason. Fake
// fonts and a recording progress object make the order of the steps visible, and qpdf and pdfinfo
// read finished files independently. Wide turns the narrow paths used for reading back into the
// wide ones Save takes.
std::wstring Wide(const std::string& path)
{
    return snap::PathFromNative(path);
}

// Lets two separate readers judge the file: qpdf checks syntax and stream data, then pdfinfo must
// open the document. Passing false for hasPages skips the second reader.
void ExpectValidPdf(const std::string& path, const std::string& folder, bool hasPages = true)
{
    const ToolResult check = RunTool({"qpdf", "--check", path}, folder);
    EXPECT_EQ(check.status, 0) << check.out << check.err;
    EXPECT_NE(check.out.find("No syntax or stream encoding errors found"), std::string::npos) << check.out;
    // Poppler refuses a document without pages.
    if (!hasPages)
        return;
    const ToolResult info = RunTool({"pdfinfo", path}, folder);
    EXPECT_EQ(info.status, 0) << info.err;
    // pdfinfo can exit with 0 and still print complaints about a damaged file, so its error output
    // must be empty too.
    EXPECT_EQ(info.err, "");
}
} // namespace

TEST(PdfExport, NewDocumentSavedAtOnce)
{
    TempFolder folder;
    const std::string path = folder / "empty.pdf";
    CPdfExport doc;
    ASSERT_EQ(doc.Save(Wide(path).c_str(), nullptr), 0);
    const std::string file = ReadFile(path);
    // rfind with position 0 can match only at the very start, which makes this a prefix test.
    EXPECT_EQ(file.rfind("%PDF-1.4\r\n", 0), 0u);
    // Object 1 is the root of the page tree and is complete even without pages: Count 0, empty
    // Kids and an A4-sized media box in points. Its Resources entry points to object 3, still an
    // empty dictionary.
    EXPECT_NE(file.find("1 0 obj\r\n<</Count 0\r\n/Kids []\r\n/MediaBox [0 0 595.274 841.888 ]\r\n"
                        "/Resources 3 0 R\r\n/Type /Pages\r\n>>\r\nendobj\r\n"),
              std::string::npos);
    EXPECT_NE(file.find("3 0 obj\r\n<<>>\r\nendobj\r\n"), std::string::npos);
    // A new document holds objects 1 to 3, so the Info dictionary that Save adds becomes object 4.
    EXPECT_NE(file.find("/Info 4 0 R"), std::string::npos);
    const CPdfStringObject* title =
        PdfItemAsString(PdfItemAsDictionary(doc.GetObject(4, 0)->GetItem())->GetItem("Title"));
    ASSERT_NE(title, nullptr);
    // An empty title is still stored as UTF-16BE text, which leaves just the two bytes of the byte
    // order mark.
    EXPECT_EQ(title->GetText(), "\xFE\xFF");
    EXPECT_EQ(PdfItemAsDictionary(doc.GetObject(4, 0)->GetItem())->GetCount(), 6u);
    ExpectValidPdf(path, folder.Path(), false);
}

TEST(PdfExport, InfoTextsComeFromTheOptionsAtSaveTime)
{
    TempFolder folder;
    const std::string path = folder / "info.pdf";
    CPdfExport doc;
    CPdfExportOptions options;
    options.SetTitle(L"Screens (May)");
    options.SetAuthor(L"Ann\u00e9e");
    doc.SetOptions(options);
    // Set on the document's own options after SetOptions. It still reaches the file because the
    // Info texts are built when Save runs.
    doc.GetOptions()->SetProducer(L"Snapcrest");
    doc.AddPage();
    ASSERT_EQ(doc.Save(Wide(path).c_str(), nullptr), 0);
    const std::string file = ReadFile(path);
    // The length is given explicitly because these UTF-16BE characters begin with a zero byte,
    // which would end an ordinary C string.
    EXPECT_NE(file.find(std::string("/Producer (\xFE\xFF\0S\0n\0a\0p\0c\0r\0e\0s\0t)", 30)),
              std::string::npos);
    // The backslash goes in front of the low byte, so an escaped parenthesis becomes the three
    // bytes 00 5C 28.
    EXPECT_NE(file.find(std::string("\0\\(\0M\0a\0y\0\\)", 12)), std::string::npos) << "parenthesis escaped";
    const ToolResult info = RunTool({"pdfinfo", path}, folder.Path());
    EXPECT_NE(info.out.find(" Screens (May)\n"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find(" Ann\u00e9e\n"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find(" Snapcrest\n"), std::string::npos) << info.out;
}

TEST(PdfExport, FileVersionFollowsTheEncryptionSetting)
{
    struct Case
    {
        // version is the digit after "1." in the file header. result is what SetOptions returns:
        // the method in force, or 0 with encryption off. Method 4 needs version 6, while methods 1
        // and 2 stay at 4.
        int encryption, method, version, result;
    };
    const Case cases[] = {{1, 4, 6, 4}, {1, 1, 4, 1}, {1, 2, 4, 2}, {0, 4, 4, 0}};
    for (const Case& c : cases)
    {
        CPdfExport doc;
        CPdfExportOptions options;
        options.SetEncryption(c.encryption);
        options.SetEncryptionMethod(c.method);
        EXPECT_EQ(doc.SetOptions(options), c.result);
        EXPECT_EQ(doc.GetVersion(), c.version) << c.encryption << " " << c.method;
    }

    // An item that needs a later version raises the header.
    CPdfExport doc;
    doc.GetObject(3, 0)->GetItem()->SetMinVersion(5);
    // Takes the higher of the two demands: the item's 5 wins over the document's 4.
    doc.UpdateVersion();
    EXPECT_EQ(doc.GetVersion(), 5);
}

TEST(PdfExport, ProgressOfFontsStreamsAndFile)
{
    FakeFontScope fonts;
    std::vector<std::string> log;
    // The fake fonts add a line here when they are written, which gives the order compared at the
    // end.
    FakeFonts().log = &log;
    TempFolder folder;
    CPdfExport doc;
    // Added out of name order; prepared in name order.
    for (int i = 0; i < 3; ++i)
        ASSERT_FALSE(doc.AddFont(nullptr, nullptr).empty());
    for (int i = 0; i < 17; ++i)
        doc.AddPage()->WriteContent("q\nQ\n");
    // 3 objects of a new document, 1 for each of 3 fonts and 2 for each of 17 pages (the page and
    // its content stream): 3 + 3 + 34 = 40.
    ASSERT_EQ(doc.GetObjects().size(), 40u);

    RecordingProgress progress;
    ASSERT_EQ(doc.Save(Wide(folder / "progress.pdf").c_str(), &progress), 0);
    std::vector<std::string> expected = Phase("Font preparing...", 3);
    // Compression counts the 40 objects above. Writing counts 41, because the Info dictionary has
    // joined them.
    for (const auto& phase : {Phase("Stream compression...", 40), Phase("File writing...", 41)})
        expected.insert(expected.end(), phase.begin(), phase.end());
    // The whole sequence is compared, so a missing, extra or misplaced call fails the test.
    EXPECT_EQ(progress.calls, expected);
    EXPECT_EQ(log, (std::vector<std::string>{"write F1", "write F2", "write F3"}));

    // Without fonts the font phase is not announced at all.
    CPdfExport plain;
    RecordingProgress quiet;
    ASSERT_EQ(plain.Save(Wide(folder / "plain.pdf").c_str(), &quiet), 0);
    // The 3 objects of a new document; writing again counts one more for Info.
    std::vector<std::string> short_ = Phase("Stream compression...", 3);
    const auto writing = Phase("File writing...", 4);
    short_.insert(short_.end(), writing.begin(), writing.end());
    EXPECT_EQ(quiet.calls, short_);
}

TEST(PdfExport, StreamFilterReachesEveryStreamButImages)
{
    TempFolder folder;
    const std::string path = folder / "filtered.pdf";
    CPdfExport doc;
    CPdfExportOptions options;
    options.SetStreamFilter(MakeFlateDecodeFilter().get());
    doc.SetOptions(options);
    CPdfDocPageExp* page = doc.AddPage();
    page->WriteContent("q\n1 0 0 rg\nQ\n");
    CPdfDocPageExp* blank = doc.AddPage();
    // Asks for the stream without writing to it, so this page has a content stream with no data.
    blank->GetContentStream();
    ASSERT_EQ(doc.GetPageResource()->AddIndexedColorSpace(1, 1, std::string("\xFF\0\0\0\0\xFF", 6)), "CS1");

    // A stream that is already encoded keeps its data and filters.
    CPdfObject* raw = doc.AddObject();
    auto* done = new CPdfStreamObj;
    done->AppendData("xyz");
    done->SetEncoded(1);
    raw->SetItem(done);

    ASSERT_EQ(doc.Save(Wide(path).c_str(), nullptr), 0);
    // Save encodes the stream object in place, so from here on GetData returns the compressed
    // bytes.
    CPdfStreamObj* content = page->GetContentStream();
    EXPECT_EQ(PdfItemText(content->GetDictionary()->GetItem("Filter")), "[/FlateDecode ]");
    // The chain in the options carries DecodeParms [null ], but a stream whose only filter has no
    // parameters gets no such entry.
    EXPECT_EQ(content->GetDictionary()->GetItem("DecodeParms"), nullptr);
    EXPECT_EQ(InflateZlib(content->GetData()), "q\n1 0 0 rg\nQ\n");
    // Length must count the encoded bytes, not the 13 bytes of plain content.
    EXPECT_EQ(PdfItemText(content->GetDictionary()->GetItem("Length")),
              std::to_string(content->GetDataLength()));
    // Nothing to compress: no filter named over raw (empty) data.
    EXPECT_EQ(PdfItemText(blank->GetContentStream()->GetDictionary()), "<</Length 0\n>>");
    EXPECT_EQ(done->GetData(), "xyz");
    EXPECT_EQ(done->GetDictionary()->GetItem("Filter"), nullptr);
    ExpectValidPdf(path, folder.Path());
}

TEST(PdfExport, MalformedStreamFilterLeavesStreamsRaw)
{
    TempFolder folder;
    CPdfExport doc;
    CPdfExportOptions options;
    CPdfDictionary filter;
    // A bare name, not an array; the setter turns it into a chain.
    filter.SetItemPtr("Filter", new CPdfNamedObject("FlateDecode"));
    options.SetStreamFilter(&filter);
    doc.SetOptions(options);
    // The options store a proper chain; break it by hand as a malformed caller would.
    const_cast<CPdfDictionary*>(doc.GetOptions()->GetStreamFilter())
        ->SetItemPtr("DecodeParms", new CPdfNamedObject("oops"));
    CPdfDocPageExp* page = doc.AddPage();
    page->WriteContent("q\nQ\n");
    // 0 says that the filter was not applied. Save does not treat this as a failure: it still
    // returns 0 and leaves the data raw.
    EXPECT_EQ(doc.ApplyStreamFilter(page->GetContentStream()), 0);
    ASSERT_EQ(doc.Save(Wide(folder / "raw.pdf").c_str(), nullptr), 0);
    EXPECT_EQ(page->GetContentStream()->GetData(), "q\nQ\n");
}

// The page resources list the pattern as P1. A cell that used them directly would refer back to
// itself through that table. PreparePatterns therefore makes a second dictionary, with the color
// spaces but no Pattern entry, and points the cell at it.
TEST(PdfExport, TilingPatternsPaintWithTheResourcesWithoutThePatternTable)
{
    TempFolder folder;
    CPdfExport doc;
    doc.AddPage()->WriteContent("q\nQ\n");
    CCSPattern pattern(MakeTilingPattern(true, nullptr), nullptr);
    ASSERT_EQ(doc.GetPageResource()->AddColorSpace(pattern), "P1");
    ASSERT_EQ(doc.GetPageResource()->AddIndexedColorSpace(0, 0, std::string("\0", 1)), "CS1");
    ASSERT_EQ(doc.PreparePatterns(), 1);
    // The objects are ordered by number, so the last one is the dictionary PreparePatterns has
    // just added.
    const CPdfObject& last = doc.GetObjects().rbegin()->second;
    EXPECT_EQ(PdfItemText(last.GetItem()), "<</ColorSpace <</CS1 7 0 R\n>>\n>>");
    // Object 6 is the pattern: 1 to 3 come with the document, 4 and 5 are the page and its content
    // stream, and 7 is the color space CS1.
    CPdfStreamObj* cell = PdfItemAsStream(doc.GetObject(6, 0)->GetItem());
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(PdfItemText(cell->GetDictionary()->GetItem("Resources")),
              std::to_string(last.GetNumber()) + " 0 R");
}

TEST(PdfExport, BadPathFailsAfterEveryStepAndLeavesNoFile)
{
    TempFolder folder;
    const std::string path = folder / "missing/x.pdf";
    CPdfExport doc;
    doc.AddPage()->WriteContent("q\nQ\n");
    RecordingProgress progress;
    EXPECT_EQ(doc.Save(Wide(path).c_str(), &progress), 2);
    // The system error must survive until Save returns, so clean-up on the way out may not reset
    // it.
    EXPECT_NE(GetLastError(), 0u);
    // The reason is put together from the path, the step that failed and the system's own message.
    EXPECT_EQ(doc.GetFailureReason(),
              path + ": the file cannot be made: The system cannot find the file specified.");
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
    ASSERT_NE(doc.GetTrailer().GetItem("Info"), nullptr) << "the Info step ran";
    // Without fonts the first announcement is compression, which shows that this phase ran
    // although the file could not be made.
    EXPECT_EQ(progress.calls.front(), "SetInfoText Stream compression... 0");
}

TEST(PdfExport, FailedStepWritesNoFileAndKeepsTheOldOne)
{
    FakeFontScope fonts;
    // Makes the fake fonts report a failed write, which stops Save in its font phase, before the
    // target is touched.
    FakeFonts().writeResult = 0;
    TempFolder folder;
    const std::string path = folder / "kept.pdf";
    {
        // The enclosing block closes the stream, so the old content is on disk before Save runs.
        std::ofstream old(path, std::ios::binary);
        old << "previous";
    }
    CPdfExport doc;
    ASSERT_EQ(doc.AddFont(nullptr, nullptr), "F1");
    EXPECT_EQ(doc.Save(Wide(path).c_str(), nullptr), 2);
    EXPECT_EQ(ReadFile(path), "previous");
    EXPECT_EQ(doc.GetFailureReason(), path + ": the fonts cannot be prepared: font F1 cannot be written");

    // Encryption asked for but impossible (a method without a handler): nothing is written
    // in the clear.
    FakeFonts().writeResult = 1;
    CPdfExport secret;
    CPdfExportOptions options;
    options.SetEncryption(1);
    // The setter takes 3 without complaint. The failure comes in Save, which finds no handler for
    // it at the default key length of 128.
    options.SetEncryptionMethod(3);
    options.SetUserPassword("pw");
    secret.SetOptions(options);
    EXPECT_EQ(secret.Save(Wide(folder / "secret.pdf").c_str(), nullptr), 2);
    // Read straight after Save, because a later system call could replace the value.
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // The / binds tighter than the +, so the path is joined first and the message text is appended
    // to it.
    EXPECT_EQ(secret.GetFailureReason(),
              folder / "secret.pdf" + ": the document cannot be encrypted: no encryption method 3 with "
                                      "128-bit keys: The parameter is incorrect.");
    EXPECT_FALSE(std::filesystem::exists(folder / "secret.pdf"));

    // A stream the writer cannot write ends in 2 as well.
    CPdfExport broken;
    // Passing nullptr gives a stream with no dictionary, unlike the default constructor used for
    // the encoded stream earlier.
    broken.AddObject()->SetItem(new CPdfStreamObj(nullptr));
    EXPECT_EQ(broken.Save(Wide(folder / "broken.pdf").c_str(), nullptr), 2);
    // The start and the cause are checked separately, which leaves the object number in the
    // message open.
    EXPECT_EQ(broken.GetFailureReason().rfind(folder / "broken.pdf" + ": object ", 0), 0u)
        << broken.GetFailureReason();
    EXPECT_NE(broken.GetFailureReason().find(": a stream without dictionary"), std::string::npos)
        << broken.GetFailureReason();
    EXPECT_FALSE(std::filesystem::exists(folder / "broken.pdf"));
}

TEST(PdfExport, WriteOfTheExporterRunsSave)
{
    TempFolder folder;
    CPdfExport doc;
    CPdfWriter& writer = doc;
    // Called through a base class reference, so the exporter's override must lead to Save. The
    // Info entry in the trailer, which Save adds, is the evidence.
    ASSERT_EQ(writer.Write(Wide(folder / "w.pdf").c_str(), nullptr), 0);
    EXPECT_NE(doc.GetTrailer().GetItem("Info"), nullptr);
}
