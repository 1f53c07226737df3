/*
 * Tests how version records are found in ELF files, parsed and served through the Win32 version
 * calls. One path reads raw bytes through a ReadAt callback into FindRecordText, on the built
 * fixture and on an ELF image made in memory. The other goes by file name: VersionBlock asks for
 * the size, fetches a block of that size, and VerQueryValueW then looks values up inside it.
 * ParseRecordText is also tested alone on good and bad text.
 */
#include "platform/win32/headless/Version.h"

#include "TestPaths.h"
#include "platform/win32/headless/Path.h"
#include "platform/win32/headless/detail/VersionNote.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

using namespace snap;

namespace
{
const std::wstring kFixture = PathFromNative(SNAP_VERSION_FIXTURE);

// What snap_version_record writes for the fixture (tests/platform/win32/CMakeLists.txt).
const std::string kFixtureRecord = "FileVersion=2.1.34.0\n"
                                   "ProductVersion=2.1.0.7\n"
                                   "FileType=1\n"
                                   "Translation=040904b0\n"
                                   "String.040904b0.FileDescription=Version \"fixture\" \\ test\n"
                                   "String.040904b0.FileVersion=2.1.34.0\n"
                                   "String.040904b0.ProductName=Snapcrest Test\n"
                                   "String.040904b0.ProductVersion=2.1.0.7\n"
                                   "String.040904b0.InternalName=version_fixture\n"
                                   "String.040904b0.OriginalFilename=version_fixture\n"
                                   "String.040904b0.CompanyName=VarnelDocuments\n";

std::vector<uint8_t> FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The reader keeps a reference to the bytes, not a copy, so the vector must outlive it. The tests
// pass the reader as a temporary over a named local vector.
version::ReadAt MemoryReader(const std::vector<uint8_t>& bytes)
{
    return [&bytes](uint64_t offset, void* buffer, size_t size)
    {
        // Checking the offset first keeps the subtraction from wrapping, and subtracting avoids an
        // overflow in offset + size. With 200 bytes, offset 190 and size 20, 20 is more than the
        // 10 left and the read fails.
        if (offset > bytes.size() || size > bytes.size() - offset)
            return false;
        std::memcpy(buffer, bytes.data() + offset, size);
        return true;
    };
}

std::vector<uint8_t> VersionBlock(const std::wstring& path)
{
    // Starts non-zero so that the check below proves the call itself wrote the 0.
    DWORD handle = 7;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
    EXPECT_EQ(handle, 0u);
    std::vector<uint8_t> block(size);
    // A size of 0 means no record; the caller then gets an empty block, which it has to check
    // before querying.
    if (size)
    {
        EXPECT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, block.data()));
    }
    return block;
}

std::wstring QueryString(const std::vector<uint8_t>& block, const wchar_t* path)
{
    LPVOID p = nullptr;
    UINT len = 0;
    // A failed lookup becomes a marker string, so tests can compare found and missing values in
    // the same way.
    if (!VerQueryValueW(block.data(), path, &p, &len))
        return L"<none>";
    // For strings the reported length is in characters and counts the terminator.
    EXPECT_EQ(len, std::wcslen(static_cast<const wchar_t*>(p)) + 1);
    return static_cast<const wchar_t*>(p);
}

// An ELF file of the other class and byte order than ours, built by hand: the header, the
// note section, the section-name table and three section headers.
std::vector<uint8_t> BigEndianElf32WithNote(const std::string& text)
{
    // An ELF32 header is 52 bytes. It stays zero until the section table's place is known, and the
    // helpers below write by index, so they keep working when the vector grows and moves.
    std::vector<uint8_t> f(52, 0);
    auto put16 = [&](size_t at, uint16_t v)
    {
        // High byte first, whatever the byte order of the machine running the test.
        f[at] = static_cast<uint8_t>(v >> 8);
        f[at + 1] = static_cast<uint8_t>(v);
    };
    auto put32 = [&](size_t at, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            f[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (24 - 8 * i));
    };
    // After the magic come class 1 (32-bit), data 2 (big-endian) and version 1. The literal is
    // split after \x7F because the E of ELF is a hex digit and would be taken into the escape.
    std::memcpy(f.data(),
                "\x7F"
                "ELF\x01\x02\x01",
                7);
    auto append32 = [&](uint32_t v)
    {
        f.resize(f.size() + 4);
        put32(f.size() - 4, v);
    };
    const uint32_t noteAt = static_cast<uint32_t>(f.size());
    // Note header: name size, text size, type. The name size is 10, for nine letters and a NUL,
    // while the name itself is padded to 12 bytes; the text size likewise leaves out the padding.
    append32(10);
    append32(static_cast<uint32_t>(text.size()));
    append32(1);
    f.insert(f.end(), {'S', 'n', 'a', 'p', 'c', 'r', 'e', 's', 't', 0, 0, 0});
    f.insert(f.end(), text.begin(), text.end());
    while (f.size() % 4)
        f.push_back(0);
    const uint32_t noteSize = static_cast<uint32_t>(f.size()) - noteAt;
    // The length is given because the string has NULs inside it. Offset 1 is the note section's
    // name and offset 25 is .shstrtab, the name offsets used for the two sections below.
    const std::string names = std::string("\0.note.snapcrest.version\0.shstrtab\0", 35);
    const uint32_t namesAt = static_cast<uint32_t>(f.size());
    f.insert(f.end(), names.begin(), names.end());
    while (f.size() % 4)
        f.push_back(0);
    const uint32_t shoff = static_cast<uint32_t>(f.size());
    f.resize(f.size() + 3 * 40, 0);
    // Fills one 40-byte section header: name at 0, file offset at 16, size at 20. The type at 4
    // stays 0, so the note has to be found without it. Header 0 stays all zero, as ELF requires.
    auto section = [&](int index, uint32_t name, uint32_t offset, uint32_t size)
    {
        const size_t at = shoff + static_cast<size_t>(index) * 40;
        put32(at, name);
        put32(at + 16, offset);
        put32(at + 20, size);
    };
    section(1, 1, noteAt, noteSize);
    section(2, 25, namesAt, static_cast<uint32_t>(names.size()));
    // The ELF header now gets the table's offset, the entry size of 40, the count of 3 and the
    // index of the section holding the names, 2.
    put32(32, shoff);
    put16(46, 40);
    put16(48, 3);
    put16(50, 2);
    return f;
}
} // namespace

TEST(Version, RecordOfTheBuildIsInTheBinaryByteForByte)
{
    const std::vector<uint8_t> bytes = FileBytes(SNAP_VERSION_FIXTURE);
    std::string text;
    ASSERT_TRUE(version::FindRecordText(MemoryReader(bytes), bytes.size(), text));
    EXPECT_EQ(text, kFixtureRecord);
}

TEST(Version, FixedVersionTranslationAndStrings)
{
    const std::vector<uint8_t> block = VersionBlock(kFixture);
    ASSERT_FALSE(block.empty());

    LPVOID p = nullptr;
    UINT len = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", &p, &len));
    ASSERT_EQ(len, sizeof(VS_FIXEDFILEINFO));
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(p);
    EXPECT_EQ(fixed->dwSignature, VS_FFI_SIGNATURE);
    // Each half packs two parts of the version, 16 bits each: 2.1 gives 0x00020001, and 34.0 gives
    // 0x00220000 because 34 is 0x22.
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00020001u);
    EXPECT_EQ(fixed->dwFileVersionLS, 0x00220000u);
    EXPECT_EQ(fixed->dwProductVersionMS, 0x00020001u);
    EXPECT_EQ(fixed->dwProductVersionLS, 0x00000007u);
    EXPECT_EQ(fixed->dwFileType, VFT_APP);

    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", &p, &len));
    // One translation is two 16-bit words, language then code page, so 040904b0 reads as 0x0409
    // and 0x04B0.
    ASSERT_EQ(len, 4u);
    const auto* pair = static_cast<const WORD*>(p);
    EXPECT_EQ(pair[0], 0x0409);
    EXPECT_EQ(pair[1], 0x04B0);

    EXPECT_EQ(QueryString(block, L"\\StringFileInfo\\040904b0\\FileDescription"),
              L"Version \"fixture\" \\ test");
    // Both the translation and the string name are matched without regard to case.
    EXPECT_EQ(QueryString(block, L"\\StringFileInfo\\040904B0\\productname"), L"Snapcrest Test");
    // A string the record lacks, a language it does not list and an incomplete translation name
    // each fail to resolve.
    EXPECT_EQ(QueryString(block, L"\\StringFileInfo\\040904b0\\LegalCopyright"), L"<none>");
    EXPECT_EQ(QueryString(block, L"\\StringFileInfo\\040704b0\\ProductName"), L"<none>");
    EXPECT_EQ(QueryString(block, L"\\StringFileInfo\\0409"), L"<none>");
}

TEST(Version, FilesWithoutARecord)
{
    char templ[] = "/tmp/snapver.XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    const std::string dir = templ;
    const std::vector<uint8_t> fixture = FileBytes(SNAP_VERSION_FIXTURE);
    // The truncated file keeps the start of the ELF header but loses what lies past byte 200, so a
    // reader that trusts the header's offsets runs off the end.
    const struct
    {
        const char* name;
        std::string bytes;
    } files[] = {
        {"script.sh", "#!/bin/sh\necho add-in\n"},
        {"empty", ""},
        {"truncated", std::string(fixture.begin(), fixture.begin() + 200)},
        {"garbled-header",
         [&]
         {
             std::string s(fixture.begin(), fixture.end());
             // In a little-endian ELF64 header the section table offset fills bytes 0x28 to 0x2F.
             // Setting its top byte to 0x7F makes it huge yet still positive as a signed number.
             s[0x28] = '\xFF'; // section headers far beyond the file
             s[0x2F] = '\x7F';
             return s;
         }()},
    };
    for (const auto& f : files)
    {
        const std::string path = dir + "/" + f.name;
        std::ofstream(path, std::ios::binary) << f.bytes;
        DWORD handle;
        EXPECT_EQ(GetFileVersionInfoSizeW(PathFromNative(path).c_str(), &handle), 0u) << f.name;
        // A file that exists without a record has its own error, distinct from the one for a
        // missing file below.
        EXPECT_EQ(GetLastError(), ERROR_RESOURCE_TYPE_NOT_FOUND) << f.name;
    }
    DWORD handle;
    EXPECT_EQ(GetFileVersionInfoSizeW(PathFromNative(dir + "/missing").c_str(), &handle), 0u);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(GetFileVersionInfoSizeW(PathFromNative(dir).c_str(), &handle), 0u) << "a folder";
    std::system(("rm -rf '" + dir + "'").c_str());
}

TEST(Version, OtherElfClassAndByteOrder)
{
    const std::vector<uint8_t> elf = BigEndianElf32WithNote("FileVersion=1.2.3.4\n");
    std::string text;
    ASSERT_TRUE(version::FindRecordText(MemoryReader(elf), elf.size(), text));
    EXPECT_EQ(text, "FileVersion=1.2.3.4\n");
    // The section table ends the image, so losing one byte cuts its last header. A cut at 60
    // leaves part of the note header, and one at 52 leaves the ELF header alone.
    for (size_t cut : {elf.size() - 1, size_t{60}, size_t{52}})
    {
        const std::vector<uint8_t> shorter(elf.begin(), elf.begin() + static_cast<std::ptrdiff_t>(cut));
        EXPECT_FALSE(version::FindRecordText(MemoryReader(shorter), shorter.size(), text)) << cut;
    }
}

TEST(Version, RecordTextRules)
{
    version::Record r;
    // 65535 is the largest value a 16-bit part can hold; the bad list below has 65536.
    EXPECT_TRUE(version::ParseRecordText("FileVersion=65535.0.1.2\n", r));
    EXPECT_EQ(r.fixed.dwFileVersionMS, 0xFFFF0000u);
    EXPECT_EQ(r.fixed.dwFileVersionLS, 0x00010002u);
    const char* bad[] = {
        "",                                           // no file version
        "FileVersion=1.2.3\n",                        // three parts
        "FileVersion=1.2.3.65536\n",                  // part out of range
        "FileVersion=1.2.3.4x\n",                     // trailing text
        "FileVersion=1.2.3.4\nUnknown=1\n",           // unknown key
        "FileVersion=1.2.3.4\nno equals sign\n",      // not a line of the record
        "FileVersion=1.2.3.4\nString.040904b0.X=y\n", // translation not listed
        "FileVersion=1.2.3.4\nTranslation=0409\n",    // short translation
    };
    for (const char* text : bad)
        EXPECT_FALSE(version::ParseRecordText(text, r)) << text;
}
