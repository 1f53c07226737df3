// The file around the objects: header, line ends, offsets, cross-reference table, trailer,
// atomic replacement and failure reporting.
#include "pdf/writer/PdfWriter.h"

#include "pdf/writer/PdfArray.h"
#include "pdf/writer/PdfNamedObject.h"
#include "pdf/writer/PdfNumericObject.h"
#include "pdf/writer/PdfObjectTable.h"
#include "pdf/writer/PdfStreamObj.h"
#include "pdf/writer/PdfStringObject.h"

#include "platform/win32/headless/Path.h"
#include "tests/pdf/writer/ExportTestSupport.h"

#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace PDFExport;

namespace
{
// Gives each test an empty folder of its own, so that a test can also check that nothing besides
// the expected file was left behind.
class PdfWriterFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A writable array and not a pointer to a literal, because mkdtemp replaces the six X
        // characters in place.
        char templ[] = "/tmp/snappdfwriter.XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        m_dir = templ;
    }
    void TearDown() override { std::system(("rm -rf '" + m_dir + "'").c_str()); }

    std::wstring Target(const char* name = "out.pdf") const
    {
        return snap::PathFromNative(m_dir + "/" + name);
    }
    static std::string Read(const std::wstring& path)
    {
        std::ifstream in(snap::NativePath(path), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    // Names starting with a dot, among them the folder's own two entries, are left out. The order
    // is whatever the directory gives; the tests expect one name or none, so there is no need to
    // sort.
    std::vector<std::string> Entries() const
    {
        std::vector<std::string> names;
        DIR* d = opendir(m_dir.c_str());
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.')
                names.push_back(e->d_name);
        closedir(d);
        return names;
    }

    std::string m_dir;
};

// Builds the bytes a file must hold and remembers where each object starts, independently
// of the writer: text with CR LF line ends, stream data verbatim.
class ExpectedFile
{
public:
    // Line feeds become CR LF here, so offsets taken later count two bytes for each line end, as
    // the file on disk does. Stream data must go through Raw, or its own line feeds would be
    // changed too.
    ExpectedFile& Text(std::string_view text)
    {
        for (char c : text)
        {
            if (c == '\n')
                m_bytes += "\r\n";
            else
                m_bytes += c;
        }
        return *this;
    }
    ExpectedFile& Raw(std::string_view bytes)
    {
        m_bytes += bytes;
        return *this;
    }
    // Take the offset before appending an object: it is the position where the next byte will go,
    // which is what the cross-reference table records.
    size_t Offset() const { return m_bytes.size(); }
    const std::string& Bytes() const { return m_bytes; }

private:
    std::string m_bytes;
};

// Ten digits, a space, five digits, a space and the letter make 18 characters. Text turns the
// closing line feed into CR LF, which brings the entry to the 20 bytes a reader relies on to jump
// straight to an entry.
std::string Entry(size_t offset)
{
    char line[32];
    std::snprintf(line, sizeof line, "%010zu 00000 n\n", offset);
    return line;
}

// A writer without an ID entry makes a fresh one, which would make the bytes unpredictable. Call
// this before Write in tests that compare whole files.
void FixIdentifier(CPdfWriter& writer)
{
    auto* id = new CPdfArray;
    id->AddPtr(new CPdfStringObject(1, "AAAA"));
    id->AddPtr(new CPdfStringObject(1, "BBBB"));
    writer.GetTrailer().SetItemPtr("ID", id);
}

// Lets a test choose the object number, which AddObject does not offer, to make tables with gaps.
// The local object dies on return; the pointer handed back is to the copy in the table.
CPdfObject* AddNumbered(CPdfObjectTable& table, uint32_t number, CPdfItem* item)
{
    CPdfObject object(number, 0);
    object.SetItem(item);
    return table.AddObjectCopy(object);
}

} // namespace

TEST_F(PdfWriterFile, ThreeObjectsByteForByte)
{
    CPdfObjectTable table;
    // The objects get the numbers 1, 2 and 3 in this order. The reference to 2 0 R and SetRoot(1,
    // 0) below depend on it.
    CPdfObject* catalog = table.AddObject();
    CPdfObject* pages = table.AddObject();
    CPdfObject* data = table.AddObject();
    auto* catalogDictionary = new CPdfDictionary;
    catalogDictionary->SetItemPtr("Type", new CPdfNamedObject("Catalog"));
    catalogDictionary->SetItemPtr("Pages", new CPdfObjectReference(2, 0));
    catalog->SetItem(catalogDictionary);
    auto* pagesDictionary = new CPdfDictionary;
    pagesDictionary->SetItemPtr("Type", new CPdfNamedObject("Pages"));
    pagesDictionary->SetItemPtr("Kids", new CPdfArray);
    pagesDictionary->SetItemPtr("Count", new CPdfNumericObject(0));
    pages->SetItem(pagesDictionary);
    auto* stream = new CPdfStreamObj;
    // Five bytes including LF, CR and NUL: they must reach the file untouched although the text
    // around them gets CR LF line ends.
    stream->AppendData(std::string("A\nB\r\x00", 5));
    stream->UpdateLength();
    data->SetItem(stream);

    CPdfWriter writer(&table);
    writer.SetRoot(1, 0);
    FixIdentifier(writer);
    ASSERT_EQ(writer.Write(Target().c_str(), nullptr), 0);

    ExpectedFile file;
    file.Text("%PDF-1.4\n%").Raw("\xFF\xFF\xFF\xFF").Text("\n");
    const size_t o1 = file.Offset();
    file.Text("1 0 obj\n<</Pages 2 0 R\n/Type /Catalog\n>>\nendobj\n");
    const size_t o2 = file.Offset();
    file.Text("2 0 obj\n<</Count 0\n/Kids []\n/Type /Pages\n>>\nendobj\n");
    const size_t o3 = file.Offset();
    file.Text("3 0 obj\n<</Length 5\n>>\nstream\n")
        .Raw(std::string("A\nB\r\x00", 5))
        .Text("\nendstream\nendobj\n");
    const size_t xref = file.Offset();
    // The section starts at object 0 and has four entries: the free entry that heads the table and
    // the three objects. Size is the highest number plus one, here also 4, and startxref gives the
    // offset of the word xref.
    file.Text("xref\n0 4\n0000000000 65535 f\n" + Entry(o1) + Entry(o2) + Entry(o3));
    file.Text("trailer\n<</ID [<AAAA> <BBBB> ]\n/Root 1 0 R\n/Size 4\n>>\nstartxref\n" +
              std::to_string(xref) + "\n%%EOF");

    const std::string written = Read(Target());
    EXPECT_EQ(written, file.Bytes());
    // Each cross-reference line, with its CR LF, is 20 bytes.
    const size_t table0 = written.find("0000000000 65535 f");
    ASSERT_NE(table0, std::string::npos);
    EXPECT_EQ(written.substr(table0 + 20, 20), Entry(o1).substr(0, 18) + "\r\n");
    EXPECT_EQ(writer.GetXref().at(3).offset, o3);
}

TEST_F(PdfWriterFile, StreamsLargerThanTheBufferKeepTheirBytesAndTheOffsets)
{
    // Stream data of several sizes around the buffer's 64 KiB, full of LFs that text would
    // turn into CR LF, each followed by an object whose offset the table must give.
    const size_t sizes[] = {65535, 65536, 300001};
    CPdfObjectTable table;
    CPdfObject* catalog = table.AddObject();
    auto* catalogDictionary = new CPdfDictionary;
    catalogDictionary->SetItemPtr("Type", new CPdfNamedObject("Catalog"));
    catalog->SetItem(catalogDictionary);
    std::vector<std::string> datas;
    for (size_t size : sizes)
    {
        std::string data(size, '\0');
        for (size_t i = 0; i < size; ++i)
            data[i] = i % 7 == 0 ? '\n' : static_cast<char>(i * 31);
        auto* stream = new CPdfStreamObj;
        stream->AppendData(data);
        stream->UpdateLength();
        table.AddObject()->SetItem(stream);
        // The small object after each stream is the probe: if the stream's bytes were miscounted,
        // the offset recorded for this object would be off by the difference.
        table.AddObject()->SetItem(new CPdfNumericObject(static_cast<double>(size)));
        datas.push_back(std::move(data));
    }

    CPdfWriter writer(&table);
    writer.SetRoot(1, 0);
    FixIdentifier(writer);
    ASSERT_EQ(writer.Write(Target().c_str(), nullptr), 0);

    ExpectedFile file;
    file.Text("%PDF-1.4\n%").Raw("\xFF\xFF\xFF\xFF").Text("\n");
    std::vector<size_t> offsets{file.Offset()};
    file.Text("1 0 obj\n<</Type /Catalog\n>>\nendobj\n");
    for (size_t i = 0; i < datas.size(); ++i)
    {
        // The catalog is object 1, so the stream of size i has number 2 + 2 * i and the number
        // after it 3 + 2 * i. The last pair is 6 and 7, which gives the table its eight entries
        // with the free one.
        const std::string number = std::to_string(2 + 2 * i);
        offsets.push_back(file.Offset());
        file.Text(number + " 0 obj\n<</Length " + std::to_string(sizes[i]) + "\n>>\nstream\n")
            .Raw(datas[i])
            .Text("\nendstream\nendobj\n");
        offsets.push_back(file.Offset());
        file.Text(std::to_string(3 + 2 * i) + " 0 obj\n" + std::to_string(sizes[i]) + "\nendobj\n");
    }
    const size_t xref = file.Offset();
    file.Text("xref\n0 8\n0000000000 65535 f\n");
    for (size_t offset : offsets)
        file.Text(Entry(offset));
    file.Text("trailer\n<</ID [<AAAA> <BBBB> ]\n/Root 1 0 R\n/Size 8\n>>\nstartxref\n" +
              std::to_string(xref) + "\n%%EOF");
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both files on a mismatch, each
    // over 400 KB of binary data.
    EXPECT_TRUE(Read(Target()) == file.Bytes()) << "the file differs from the expected bytes";
}

TEST_F(PdfWriterFile, GapsGiveSubsectionsOfOneSection)
{
    CPdfObjectTable table;
    for (uint32_t n : {1u, 2u, 5u, 6u})
        AddNumbered(table, n, new CPdfNumericObject(n));
    CPdfWriter writer(&table);
    writer.SetRoot(1, 0);
    FixIdentifier(writer);
    ASSERT_EQ(writer.Write(Target().c_str(), nullptr), 0);

    ExpectedFile file;
    file.Text("%PDF-1.4\n%").Raw("\xFF\xFF\xFF\xFF").Text("\n");
    std::vector<size_t> offsets;
    for (int n : {1, 2, 5, 6})
    {
        offsets.push_back(file.Offset());
        file.Text(std::to_string(n) + " 0 obj\n" + std::to_string(n) + "\nendobj\n");
    }
    const size_t xref = file.Offset();
    // Numbers 3 and 4 are missing, so a second subsection "5 2" starts at 5 and holds two entries;
    // the gap gets no free entries. Size is 7, one above the highest number, and not the count of
    // objects.
    file.Text("xref\n0 3\n0000000000 65535 f\n" + Entry(offsets[0]) + Entry(offsets[1]) + "5 2\n" +
              Entry(offsets[2]) + Entry(offsets[3]));
    file.Text("trailer\n<</ID [<AAAA> <BBBB> ]\n/Root 1 0 R\n/Size 7\n>>\nstartxref\n" +
              std::to_string(xref) + "\n%%EOF");
    EXPECT_EQ(Read(Target()), file.Bytes());
}

TEST_F(PdfWriterFile, TableStartingAboveOne)
{
    CPdfObjectTable table;
    AddNumbered(table, 3, new CPdfNumericObject(3));
    AddNumbered(table, 4, new CPdfNumericObject(4));
    CPdfWriter writer(&table);
    writer.SetRoot(3, 0);
    FixIdentifier(writer);
    ASSERT_EQ(writer.Write(Target().c_str(), nullptr), 0);

    ExpectedFile file;
    file.Text("%PDF-1.4\n%").Raw("\xFF\xFF\xFF\xFF").Text("\n");
    const size_t o3 = file.Offset();
    file.Text("3 0 obj\n3\nendobj\n");
    const size_t o4 = file.Offset();
    file.Text("4 0 obj\n4\nendobj\n");
    const size_t xref = file.Offset();
    // The free entry for object 0 stands alone in a subsection "0 1" when the table does not go on
    // with object 1. The objects follow under "3 2".
    file.Text("xref\n0 1\n0000000000 65535 f\n3 2\n" + Entry(o3) + Entry(o4));
    file.Text("trailer\n<</ID [<AAAA> <BBBB> ]\n/Root 3 0 R\n/Size 5\n>>\nstartxref\n" +
              std::to_string(xref) + "\n%%EOF");
    EXPECT_EQ(Read(Target()), file.Bytes());
}

TEST_F(PdfWriterFile, HeaderVersion)
{
    // 4, 5 and 6 select their own version; the values tried on either side, 0 and 7, both give
    // 1.6.
    const struct
    {
        int version;
        const char* header;
    } cases[] = {{4, "%PDF-1.4\r\n"},
                 {5, "%PDF-1.5\r\n"},
                 {6, "%PDF-1.6\r\n"},
                 {7, "%PDF-1.6\r\n"},
                 {0, "%PDF-1.6\r\n"}};
    for (const auto& c : cases)
    {
        CPdfObjectTable table;
        // One object is needed for the save to succeed, as Write fails on an empty table.
        table.AddObject();
        CPdfWriter writer(&table);
        writer.SetVersion(c.version);
        ASSERT_EQ(writer.Write(Target().c_str(), nullptr), 0);
        EXPECT_EQ(Read(Target()).substr(0, 10), c.header);
    }
}

TEST_F(PdfWriterFile, FreshIdentifierIsKeptForTheNextSave)
{
    CPdfObjectTable table;
    table.AddObject();
    CPdfWriter writer(&table);
    ASSERT_EQ(writer.Write(Target().c_str(), nullptr), 0);
    const std::string first = Read(Target());
    std::smatch match;
    // The match keeps iterators into the string first, which therefore has to be a named variable
    // and stay unchanged while the match is used. Each half of the identifier is 32 hexadecimal
    // digits, that is 16 bytes.
    ASSERT_TRUE(
        std::regex_search(first, match, std::regex("/ID \\[<([0-9a-f]{32})> <([0-9a-f]{32})> \\]\r\n")));
    EXPECT_NE(match[1].str(), match[2].str());
    const std::string id = match[0].str();

    ASSERT_EQ(writer.Write(Target("second.pdf").c_str(), nullptr), 0);
    EXPECT_NE(Read(Target("second.pdf")).find(id), std::string::npos);

    // The identifier stays with the writer and not with the object table: a second writer on the
    // same table makes a new one.
    CPdfWriter other(&table);
    ASSERT_EQ(other.Write(Target("third.pdf").c_str(), nullptr), 0);
    EXPECT_EQ(Read(Target("third.pdf")).find(id), std::string::npos) << "every file gets its own identifier";
}

TEST_F(PdfWriterFile, ReportsProgressPerObject)
{
    CPdfObjectTable table;
    for (int i = 0; i < 3; ++i)
        table.AddObject();
    CPdfWriter writer(&table);
    PdfTestSupport::RecordingProgress progress;
    ASSERT_EQ(writer.Write(Target().c_str(), &progress), 0);
    EXPECT_EQ(progress.calls, PdfTestSupport::Phase("File writing...", 3));
}

TEST_F(PdfWriterFile, MissingFolderFails)
{
    CPdfObjectTable table;
    table.AddObject();
    CPdfWriter writer(&table);
    const std::wstring path = snap::PathFromNative(m_dir + "/no/such/out.pdf");
    // Write returns 0 for success and 2 for the failures tested here; the cause is left in the
    // last error. It does not create the missing folders, as the empty listing below shows.
    EXPECT_EQ(writer.Write(path.c_str(), nullptr), 2);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_TRUE(Entries().empty());
}

TEST_F(PdfWriterFile, EmptyTableOrNoPathFails)
{
    CPdfObjectTable table;
    CPdfWriter writer(&table);
    EXPECT_EQ(writer.Write(Target().c_str(), nullptr), 2);
    // From here the table is no longer empty, so the two failures that follow can come from the
    // path alone.
    table.AddObject();
    EXPECT_EQ(writer.Write(nullptr, nullptr), 2);
    EXPECT_EQ(writer.Write(L"", nullptr), 2);
    CPdfWriter noTable(nullptr);
    EXPECT_EQ(noTable.Write(Target().c_str(), nullptr), 2);
    EXPECT_TRUE(Entries().empty());
}

TEST_F(PdfWriterFile, FailureKeepsThePreviousFileAndLeavesNoTemporary)
{
    const std::string previous = "the user's previous document";
    ASSERT_TRUE(snap::ReplaceFileContent(Target(), std::string_view(previous)));

    CPdfObjectTable table;
    table.AddObject()->SetItem(new CPdfNumericObject(1));
    // A stream without a dictionary cannot be written; the failure comes mid-file.
    table.AddObject()->SetItem(new CPdfStreamObj(nullptr));
    CPdfWriter writer(&table);
    EXPECT_EQ(writer.Write(Target().c_str(), nullptr), 2);
    EXPECT_EQ(Read(Target()), previous);
    // The old content and the single name together show that the new bytes do not go into the
    // target before they are complete, and that a half-written file is removed on failure.
    EXPECT_EQ(Entries(), std::vector<std::string>{"out.pdf"});
}

TEST_F(PdfWriterFile, FullDiskIsReportedAndKeepsThePreviousFile)
{
    const std::string previous = "old";
    ASSERT_TRUE(snap::ReplaceFileContent(Target(), std::string_view(previous)));
    // The test runs in a child process because the size limit and the signal setting hold for the
    // whole process: a lowered hard limit could not normally be raised again for the tests that
    // follow.
    const pid_t child = fork();
    if (child == 0)
    {
        // A file-size limit makes a write fail part way, as a full disk would.
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{64 * 1024, 64 * 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
        CPdfObjectTable table;
        auto* stream = new CPdfStreamObj;
        // 1 MiB against a limit of 64 KiB, so the failure comes after part of the data is already
        // written. With SIGXFSZ ignored the write returns an error and the child is not killed.
        stream->AppendData(std::string(1 << 20, 'x'));
        stream->UpdateLength();
        table.AddObject()->SetItem(stream);
        CPdfWriter writer(&table);
        const int result = writer.Write(Target().c_str(), nullptr);
        // Exit code 0 means the save failed with an error code set, 1 that it claimed success, and
        // 2 that something else went wrong, such as a failure without an error code. _exit skips
        // the exit handlers the child inherited from the test program.
        _exit(result == 2 && GetLastError() != ERROR_SUCCESS ? 0 : result == 0 ? 1 : 2);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // Fatal because the exit status has a meaning only if the child ended normally and was not
    // killed by a signal.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 1) << "a write past the size limit reported success";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the failure came without an error code";
    EXPECT_EQ(Read(Target()), previous);
    EXPECT_EQ(Entries(), std::vector<std::string>{"out.pdf"});
}

TEST(PdfXref, EntryLines)
{
    EXPECT_EQ(FormatXrefEntry(0, 65535, false), "0000000000 65535 f");
    EXPECT_EQ(FormatXrefEntry(17, 0, true), "0000000017 00000 n");
    // Offsets are 64-bit: past 4 GiB they still fit the ten digits.
    EXPECT_EQ(FormatXrefEntry(4294967296ull, 0, true), "4294967296 00000 n");
    EXPECT_EQ(FormatXrefEntry(9999999999ull, 2, true), "9999999999 00002 n");
    // One more than the largest number of ten digits. An eleventh digit would make the line longer
    // than its fixed length and shift the entries after it, so there is no text at all. The same
    // goes for the six-digit generation below, where five fit.
    EXPECT_EQ(FormatXrefEntry(10000000000ull, 0, true), std::nullopt);
    EXPECT_EQ(FormatXrefEntry(0, 100000, true), std::nullopt);
}
