/*
 * Checks that fonts selected into a memory DC give back the exact bytes of the font files behind
 * them, whole or table by table. A test builds a LOGFONTW with Request, lets Selected create and
 * select the font, and reads it through Data, which copies, or Shared, which looks at the mapped
 * bytes. The results are compared with the fixture file read directly, or with tables cut out by
 * its own directory. The tests share the process's font setup, so the one that swaps a font file
 * on disk has to put it back. The rest covers the file mapping on its own and the refusal of dead
 * or foreign handles.
 */
#include "platform/win32/gdi/GdiFont.h"

#include "platform/win32/gdi/detail/FontFiles.h"
#include "tests/support/FixtureFonts.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

using SnapTestFonts::FixturePath;
using SnapTestFonts::ReadBytes;

namespace
{
// Height, character set and the other fields stay zero, so the family, weight and italic flag are
// what tell two requests apart.
LOGFONTW Request(const wchar_t* face, LONG weight = FW_NORMAL, BYTE italic = 0)
{
    LOGFONTW request{};
    request.lfWeight = weight;
    request.lfItalic = italic;
    // At most LF_FACESIZE - 1 characters are copied, so the zeroed last element still ends a name
    // that is too long.
    std::wcsncpy(request.lfFaceName, face, LF_FACESIZE - 1);
    return request;
}

// Asks for the size with a null buffer first, then reads into a buffer of that size. Table 0 means
// the whole font. An error becomes an empty vector, so a caller cannot tell a missing table from
// an empty one here.
std::vector<uint8_t> Data(HDC dc, DWORD table)
{
    const DWORD size = GetFontData(dc, table, 0, nullptr, 0);
    if (size == GDI_ERROR)
        return {};
    std::vector<uint8_t> bytes(size);
    EXPECT_EQ(GetFontData(dc, table, 0, bytes.data(), size), size);
    return bytes;
}

// A DC with the font of request selected; both freed at the end of the scope.
struct Selected
{
    explicit Selected(const LOGFONTW& request)
        : dc(CreateCompatibleDC(nullptr)), font(CreateFontIndirectW(&request))
    {
        // Kept because the font can only be deleted once something else is selected in its place.
        previous = SelectObject(dc, font);
    }
    // The order matters: DeleteObject refuses a font that is still selected, so the old object
    // goes back first.
    ~Selected()
    {
        SelectObject(dc, previous);
        DeleteObject(font);
        DeleteDC(dc);
    }
    HDC dc;
    HFONT font;
    HGDIOBJ previous;
};

TEST(GdiFont, FontDataOfAPlainFile)
{
    Selected s(Request(L"DejaVu Sans"));
    ASSERT_NE(s.previous, nullptr);
    const std::vector<uint8_t> file = ReadBytes(SnapTestFonts::kDejaVuSans);
    EXPECT_EQ(Data(s.dc, 0), file);
    // A plain file has no collection to return, and the error is how a caller tells it from a
    // collection.
    EXPECT_EQ(GetFontData(s.dc, GdiTableTag("ttcf"), 0, nullptr, 0), GDI_ERROR);
    const std::vector<uint8_t> head = Data(s.dc, GdiTableTag("head"));
    ASSERT_EQ(head.size(), 54u);
    // Font files are big-endian: the bytes 0x08 and 0x00 give 8 << 8 | 0 = 2048.
    EXPECT_EQ(head[18] << 8 | head[19], 2048); // unitsPerEm
    EXPECT_EQ(GetFontData(s.dc, GdiTableTag("nope"), 0, nullptr, 0), GDI_ERROR);
    // Offsets count from the table's start; past the end is an error, at the end nothing.
    uint8_t two[2];
    EXPECT_EQ(GetFontData(s.dc, GdiTableTag("head"), 18, two, 2), 2u);
    EXPECT_EQ(two[0] << 8 | two[1], 2048);
    // Two bytes are asked for at offset 53 of 54, so the one that is left is copied and counted.
    EXPECT_EQ(GetFontData(s.dc, GdiTableTag("head"), 53, two, 2), 1u);
    EXPECT_EQ(GetFontData(s.dc, GdiTableTag("head"), 54, nullptr, 0), 0u);
    EXPECT_EQ(GetFontData(s.dc, GdiTableTag("head"), 55, two, 2), GDI_ERROR);
}

TEST(GdiFont, FamilyStyleAndSubstitution)
{
    // Only the regular faces are pinned: bold and italic requests still get the family.
    for (const LOGFONTW& request : {Request(L"Liberation Sans"), Request(L"Liberation Sans", FW_BOLD, 1)})
    {
        Selected s(request);
        EXPECT_EQ(Data(s.dc, 0), ReadBytes(SnapTestFonts::kLiberationSans));
    }
    // An unknown family still yields a usable font, with the data of whichever face was
    // substituted.
    Selected missing(Request(L"No Such Family Anywhere"));
    EXPECT_NE(missing.font, nullptr);
    EXPECT_FALSE(Data(missing.dc, 0).empty());
}

TEST(GdiFont, CollectionFaceIsCutOut)
{
    const std::vector<uint8_t> file = ReadBytes(FixturePath("two-faces.ttc"));
    Selected s(Request(L"Snap Fixture Two"));
    // With the collection's tag the answer is the whole file, both faces included; with 0 it is
    // the selected face as a font file of its own.
    EXPECT_EQ(Data(s.dc, GdiTableTag("ttcf")), file);
    const std::vector<uint8_t> face = Data(s.dc, 0);
    ASSERT_GE(face.size(), 12u);
    EXPECT_EQ(face[0] << 24 | face[1] << 16 | face[2] << 8 | face[3], 0x00010000);
    // Each table of the face's own file is that face's table of the collection.
    const uint16_t count = uint16_t(face[4] << 8 | face[5]);
    for (uint16_t i = 0; i < count; ++i)
    {
        // The directory follows a 12-byte header in records of 16 bytes: tag, checksum, offset,
        // length. Record 2 starts at 12 + 32 = 44, so its offset is at 52 and its length at 56.
        const size_t entry = 12 + 16 * size_t(i);
        const char tag[5] = {char(face[entry]), char(face[entry + 1]), char(face[entry + 2]),
                             char(face[entry + 3]), 0};
        const size_t offset = size_t(face[entry + 8]) << 24 | size_t(face[entry + 9]) << 16 |
                              size_t(face[entry + 10]) << 8 | face[entry + 11];
        const size_t length = size_t(face[entry + 12]) << 24 | size_t(face[entry + 13]) << 16 |
                              size_t(face[entry + 14]) << 8 | face[entry + 15];
        EXPECT_EQ(offset % 4, 0u) << tag;
        const std::vector<uint8_t> table = Data(s.dc, GdiTableTag(tag));
        // This has to stop the test before the slice below, which would otherwise run past the end
        // of face.
        ASSERT_LE(offset + length, face.size()) << tag;
        EXPECT_EQ(std::vector<uint8_t>(face.begin() + offset, face.begin() + offset + length), table) << tag;
    }
    // The fixture's faces differ in their outlines, so equal glyf tables would mean that both
    // names led to the same face.
    Selected one(Request(L"Snap Fixture One"));
    EXPECT_NE(Data(one.dc, GdiTableTag("glyf")), Data(s.dc, GdiTableTag("glyf")));
}

// The file mapped where address lies; empty for memory of the process's own.
std::string MappedFileAt(const void* address)
{
    // Each line starts with an address range such as 7f00-7f80 in hexadecimal; the loop looks for
    // the range that holds the address.
    std::ifstream maps("/proc/self/maps");
    const auto at = reinterpret_cast<uintptr_t>(address);
    for (std::string line; std::getline(maps, line);)
    {
        uintptr_t start = 0, end = 0;
        char dash = 0;
        std::istringstream in(line);
        in >> std::hex >> start >> dash >> end;
        // The end of a range is exclusive: it may be the start of the next mapping.
        if (at >= start && at < end)
        {
            const size_t slash = line.find('/');
            return slash == std::string::npos ? std::string() : line.substr(slash);
        }
    }
    return {};
}

TEST(GdiFont, CollectionFaceIsReadInTheFileNotCopied)
{
    // A CJK face is megabytes: its tables are read where the file has them.
    Selected s(Request(L"Snap Fixture Two"));
    GdiFontBytes face;
    ASSERT_TRUE(GetFontBytes(s.dc, 0, face));
    ASSERT_GT(face.size, 0u);
    // The kernel lists mappings by resolved path, so links in the fixture's path have to be
    // resolved before comparing.
    const std::string file = std::filesystem::canonical(FixturePath("two-faces.ttc")).string();
    EXPECT_EQ(MappedFileAt(face.data), file);
    // The last byte is checked too, since a face put together in memory could not have both ends
    // inside the file's mapping.
    EXPECT_EQ(MappedFileAt(face.data + face.size - 1), file);
}

// The counterpart of Data for GetFontBytes. The copy is made while bytes still owns its holder,
// which keeps the pointed-to memory alive.
std::vector<uint8_t> Shared(HDC dc, DWORD table)
{
    GdiFontBytes bytes;
    if (!GetFontBytes(dc, table, bytes))
        return {};
    EXPECT_NE(bytes.holder, nullptr);
    return std::vector<uint8_t>(bytes.data, bytes.data + bytes.size);
}

// The bytes are widened before shifting, so a high first byte does not overflow a signed int. The
// four bytes from at must lie inside b.
uint32_t Be32(const std::vector<uint8_t>& b, size_t at)
{
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

// Each table of face in the file, as the file's own directory places it.
std::map<std::string, std::vector<uint8_t>> TablesOf(const std::vector<uint8_t>& file, uint32_t face)
{
    // A collection starts with the tag ttcf and lists the directory offset of each face from byte
    // 12 on, so face 1 is found at 16. A plain font has its directory at 0.
    const size_t directory = Be32(file, 0) == 0x74746366 ? Be32(file, 12 + 4 * face) : 0;
    std::map<std::string, std::vector<uint8_t>> tables;
    for (size_t i = 0, n = size_t(file[directory + 4] << 8 | file[directory + 5]); i < n; ++i)
    {
        const size_t entry = directory + 12 + 16 * i;
        // Table offsets count from the start of the file, also inside a collection, so directory
        // is not added.
        const size_t offset = Be32(file, entry + 8), length = Be32(file, entry + 12);
        tables.emplace(std::string(file.begin() + entry, file.begin() + entry + 4),
                       std::vector<uint8_t>(file.begin() + offset, file.begin() + offset + length));
    }
    return tables;
}

TEST(GdiFont, BytesAreTheFilesOwnCopiedOrShared)
{
    struct Case
    {
        const wchar_t* family;
        std::string path;
        uint32_t face;
    };
    for (const Case& c : {Case{L"DejaVu Sans", SnapTestFonts::kDejaVuSans, 0},
                          Case{L"Snap Fixture Two", FixturePath("two-faces.ttc"), 1}})
    {
        SCOPED_TRACE(c.path);
        const std::vector<uint8_t> file = ReadBytes(c.path);
        // Face index 1 marks the collection case; a collection tested with face 0 would be
        // mistaken for a plain file here.
        const bool collection = c.face != 0;
        std::vector<uint8_t> face;
        // Declared outside the inner scope so that it is still held after the font and the DC are
        // gone.
        GdiFontBytes kept;
        {
            Selected s(Request(c.family));
            const auto tables = TablesOf(file, c.face);
            ASSERT_FALSE(tables.empty());
            for (const auto& [tag, bytes] : tables)
            {
                // GetFontData takes the first character in the lowest byte: cmap becomes
                // 0x70616D63. Going through uint8_t keeps a negative char from filling the higher
                // bytes.
                const DWORD table = DWORD(uint8_t(tag[0])) | DWORD(uint8_t(tag[1])) << 8 |
                                    DWORD(uint8_t(tag[2])) << 16 | DWORD(uint8_t(tag[3])) << 24;
                EXPECT_EQ(Data(s.dc, table), bytes) << tag;
                EXPECT_EQ(Shared(s.dc, table), bytes) << tag;
            }
            face = Data(s.dc, 0);
            EXPECT_EQ(Shared(s.dc, 0), face);
            if (!collection)
            {
                EXPECT_EQ(face, file);
            }
            EXPECT_EQ(Data(s.dc, GdiTableTag("ttcf")), collection ? file : std::vector<uint8_t>{});
            EXPECT_EQ(Shared(s.dc, GdiTableTag("ttcf")), collection ? file : std::vector<uint8_t>{});
            ASSERT_TRUE(GetFontBytes(s.dc, 0, kept));
        }
        // The shared bytes outlive the font and the DC.
        EXPECT_EQ(std::vector<uint8_t>(kept.data, kept.data + kept.size), face);
    }
    GdiFontBytes none;
    HDC dc = CreateCompatibleDC(nullptr);
    EXPECT_FALSE(GetFontBytes(dc, 0, none)); // the stock font has no data
    DeleteDC(dc);
    // The same call on the deleted DC must fail as well, not reach the freed state.
    EXPECT_FALSE(GetFontBytes(dc, 0, none));
}

// A font file changed on disk is read again by the fonts made after the change; fonts made
// before keep the bytes they had when the file was replaced.
TEST(GdiFont, ChangedFileIsReadAgain)
{
    namespace fs = std::filesystem;
    const char* conf = std::getenv("FONTCONFIG_FILE");
    ASSERT_NE(conf, nullptr);
    // The test's font folder holds links to the fonts, so a font can be changed by pointing its
    // link elsewhere, without touching the real file.
    const fs::path link = fs::path(conf).parent_path() / "fonts" / "DejaVuSans.ttf";
    const fs::path copy = fs::path(conf).parent_path() / "DejaVuSans-changed.ttf";
    std::vector<uint8_t> changed = ReadBytes(SnapTestFonts::kDejaVuSans);
    // Flipping one byte keeps the size, so only the content tells the two files apart.
    changed[changed.size() - 1] ^= 0xFF; // the last byte of the last table's padding or data
    std::ofstream(copy, std::ios::binary)
        .write(reinterpret_cast<const char*>(changed.data()), std::streamsize(changed.size()));
    // Has to be made before the link is swapped: it stands for the fonts that keep the old bytes.
    Selected before(Request(L"DejaVu Sans"));
    const std::vector<uint8_t> original = Data(before.dc, 0);
    ASSERT_EQ(original, ReadBytes(SnapTestFonts::kDejaVuSans));
    fs::remove(link);
    fs::create_symlink(copy, link);
    {
        Selected after(Request(L"DejaVu Sans"));
        EXPECT_EQ(Data(after.dc, 0), changed);
    }
    EXPECT_EQ(Data(before.dc, 0), original);
    // The link is put back for the other tests of the process, and before the copy is removed so
    // that it does not dangle.
    fs::remove(link);
    fs::create_symlink(SnapTestFonts::kDejaVuSans, link);
    fs::remove(copy);
    Selected restored(Request(L"DejaVu Sans"));
    EXPECT_EQ(Data(restored.dc, 0), original);
}

// Each way a file changes on disk: one unchanged file is mapped once for the process.
TEST(FontFiles, MappedAgainWhenTheFileChanges)
{
    namespace fs = std::filesystem;
    // The process id keeps test processes running at the same time out of each other's folder.
    const fs::path dir = fs::temp_directory_path() / ("snap-font-files-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::string path = (dir / "font.bin").string();
    auto write = [](const std::string& to, const std::string& text)
    { std::ofstream(to, std::ios::binary | std::ios::trunc) << text; };
    auto text = [](const std::shared_ptr<const snap::gdi::MappedFontFile>& file)
    {
        return file ? std::string(reinterpret_cast<const char*>(file->data()), file->size())
                    : std::string("<none>");
    };
    write(path, "first");
    const auto first = snap::gdi::MapFontFile(path, 1024);
    EXPECT_EQ(text(first), "first");
    // Comparing the shared pointers shows that it is the same mapping, not just equal content.
    EXPECT_EQ(snap::gdi::MapFontFile(path, 1024), first);

    // Rewritten in place, same size: only the modification time tells.
    write(path, "secnd");
    // The access time is left alone and the modification time set to a fixed value, so the change
    // is visible even when both writes fall within one clock tick.
    const timespec later[2] = {{0, UTIME_OMIT}, {2000000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), later, 0), 0);
    const auto second = snap::gdi::MapFontFile(path, 1024);
    EXPECT_EQ(text(second), "secnd");

    // Replaced by another file, as package updates do: the old mapping keeps its bytes.
    write(path + ".new", "third, longer");
    // The rename gives the path a new file, while the old one lives on for as long as it is
    // mapped. The new text has 13 bytes, which is over the limit of 5 tried below.
    fs::rename(path + ".new", path);
    EXPECT_EQ(text(snap::gdi::MapFontFile(path, 1024)), "third, longer");
    EXPECT_EQ(text(second), "secnd");

    // Refused: larger than the limit, empty, missing, not a file.
    EXPECT_EQ(snap::gdi::MapFontFile(path, 5), nullptr);
    write(path, "");
    EXPECT_EQ(snap::gdi::MapFontFile(path, 1024), nullptr);
    EXPECT_EQ(snap::gdi::MapFontFile((dir / "missing").string(), 1024), nullptr);
    EXPECT_EQ(snap::gdi::MapFontFile(dir.string(), 1024), nullptr);
    fs::remove_all(dir);
}

TEST(GdiFont, HandlesAreChecked)
{
    // The address of a function is a valid pointer but no handle, so it must be recognised without
    // being used as a DC.
    EXPECT_EQ(CreateCompatibleDC(reinterpret_cast<HDC>(&Request)), nullptr);
    EXPECT_EQ(CreateFontIndirectW(nullptr), nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetFontData(dc, 0, 0, nullptr, 0), GDI_ERROR); // the stock font has no data
    const LOGFONTW request = Request(L"DejaVu Sans");
    HFONT font = CreateFontIndirectW(&request);
    int bogus = 0;
    EXPECT_EQ(SelectObject(dc, &bogus), nullptr);
    HGDIOBJ stock = SelectObject(dc, font);
    ASSERT_NE(stock, nullptr);
    EXPECT_FALSE(DeleteObject(font)); // still selected
    EXPECT_EQ(SelectObject(dc, stock), font);
    // With the stock font selected again the DC has no font data, although the other font still
    // exists.
    EXPECT_EQ(GetFontData(dc, 0, 0, nullptr, 0), GDI_ERROR);
    EXPECT_TRUE(DeleteObject(font));
    EXPECT_FALSE(DeleteObject(font));
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_FALSE(DeleteDC(dc));
    EXPECT_EQ(GetFontData(dc, 0, 0, nullptr, 0), GDI_ERROR);
}
} // namespace
