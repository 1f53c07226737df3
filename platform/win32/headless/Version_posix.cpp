/*
 * Finds the version record that an ELF file carries and serves it through the three Win32 version
 * calls. The file's section headers are walked to a note, the note's text is parsed into a Record,
 * and BuildBlock flattens that into one buffer whose inner references are offsets. Both
 * GetFileVersionInfo functions run this whole path again and keep nothing between calls.
 * VerQueryValueW touches no file: it needs a block filled earlier by GetFileVersionInfoW and
 * returns pointers into it, valid as long as the caller's buffer.
 */
#include "platform/win32/headless/Version.h"

#include "platform/win32/headless/CString.h"
#include "platform/win32/headless/Path.h"
#include "platform/win32/headless/TextConv.h"
#include "platform/win32/headless/detail/VersionNote.h"

#include <cerrno>
#include <cstring>
#include <cwchar>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace snap::version
{
namespace
{
// Bounds the whole note section, headers and padding included, and is checked before the buffer
// for it is allocated.
constexpr size_t kMaxRecordText = 64 * 1024;
constexpr uint32_t kBlockMagic = 0x42564E53; // "SNVB"

bool ParseVersion(std::string_view text, DWORD& ms, DWORD& ls)
{
    DWORD parts[4];
    size_t pos = 0;
    for (int i = 0; i < 4; ++i)
    {
        if (i > 0)
        {
            if (pos >= text.size() || text[pos] != '.')
                return false;
            ++pos;
        }
        const size_t start = pos;
        uint32_t value = 0;
        // Six digits keep value at 999999 or less, so it can't overflow before the range test; a
        // seventh stays unread and fails as a missing dot or trailing text.
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && pos - start < 6)
            value = value * 10 + static_cast<uint32_t>(text[pos++] - '0');
        if (pos == start || value > 0xFFFF)
            return false;
        parts[i] = value;
    }
    if (pos != text.size())
        return false;
    ms = (parts[0] << 16) | parts[1];
    ls = (parts[2] << 16) | parts[3];
    return true;
}

// Takes hex digits of either case. "040904b0" gives v = 0x040904B0 and translation = 0x04B00409,
// language 0x0409 low and code page 0x04B0 high.
bool ParseHex8(std::string_view text, DWORD& translation)
{
    if (text.size() != 8)
        return false;
    uint32_t v = 0;
    for (char c : text)
    {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return false;
        v = (v << 4) | static_cast<uint32_t>(d);
    }
    // "llllcccc": the language is the first half of the text, stored in the low word.
    translation = (v >> 16) | ((v & 0xFFFF) << 16);
    return true;
}

bool ParseDecimal(std::string_view text, DWORD& value)
{
    if (text.empty() || text.size() > 9)
        return false;
    value = 0;
    for (char c : text)
    {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + static_cast<DWORD>(c - '0');
    }
    return true;
}

// Reverses the bytes when file and host differ in byte order: 0x1234 goes through out = 0x34 to
// 0x3412. The variable passed must have the field's exact width.
template <class Word> Word Swap(Word v, bool swap)
{
    if (!swap)
        return v;
    Word out = 0;
    for (size_t i = 0; i < sizeof(Word); ++i)
        out = static_cast<Word>((out << 8) | ((v >> (8 * i)) & 0xFF));
    return out;
}

struct ElfLayout
{
    bool is64;
    bool swap;
};

// One section header's offset, size, name and link fields.
struct Section
{
    uint32_t name;
    uint64_t offset;
    uint64_t size;
    uint32_t link;
};

// The positions are those of the ELF section header in its 64-bit and 32-bit forms. memcpy avoids
// unaligned access, and 32-bit offsets and sizes are widened so that callers check one form.
bool ReadSection(const ReadAt& read, const ElfLayout& elf, uint64_t at, Section& s)
{
    if (elf.is64)
    {
        unsigned char b[64];
        if (!read(at, b, sizeof b))
            return false;
        uint32_t name, link;
        uint64_t offset, size;
        std::memcpy(&name, b, 4);
        std::memcpy(&offset, b + 24, 8);
        std::memcpy(&size, b + 32, 8);
        std::memcpy(&link, b + 40, 4);
        s = {Swap(name, elf.swap), Swap(offset, elf.swap), Swap(size, elf.swap), Swap(link, elf.swap)};
    }
    else
    {
        unsigned char b[40];
        if (!read(at, b, sizeof b))
            return false;
        uint32_t name, offset, size, link;
        std::memcpy(&name, b, 4);
        std::memcpy(&offset, b + 16, 4);
        std::memcpy(&size, b + 20, 4);
        std::memcpy(&link, b + 24, 4);
        s = {Swap(name, elf.swap), Swap(offset, elf.swap), Swap(size, elf.swap), Swap(link, elf.swap)};
    }
    return true;
}

// Steps over foreign notes until one has our name and type; its description is the text. pos stays
// at or below notes.size(), so the subtraction in the loop condition can't wrap.
bool NoteText(const std::vector<unsigned char>& notes, bool swap, std::string& text)
{
    size_t pos = 0;
    while (notes.size() - pos >= 12)
    {
        uint32_t nameSize, descSize, type;
        std::memcpy(&nameSize, notes.data() + pos, 4);
        std::memcpy(&descSize, notes.data() + pos + 4, 4);
        std::memcpy(&type, notes.data() + pos + 8, 4);
        nameSize = Swap(nameSize, swap);
        descSize = Swap(descSize, swap);
        type = Swap(type, swap);
        pos += 12;
        // Rounded in 64 bits, because a size near 0xFFFFFFFF would wrap to 0 in 32. A name of 10
        // bytes takes 12.
        const uint64_t namePadded = (static_cast<uint64_t>(nameSize) + 3) & ~3ULL;
        const uint64_t descPadded = (static_cast<uint64_t>(descSize) + 3) & ~3ULL;
        // The name is tested first, so the second subtraction can't wrap. The description is
        // tested without its padding, which may be absent after the last note.
        if (namePadded > notes.size() - pos || descSize > notes.size() - pos - namePadded)
            return false;
        const bool ours = nameSize == sizeof(kNoteName) &&
                          std::memcmp(notes.data() + pos, kNoteName, sizeof(kNoteName)) == 0 &&
                          type == kNoteType;
        if (ours)
        {
            text.assign(reinterpret_cast<const char*>(notes.data() + pos + namePadded), descSize);
            return true;
        }
        pos += static_cast<size_t>(namePadded);
        // Capped at what is left, or a last note without its padding would push pos past the end.
        pos += static_cast<size_t>(descPadded < notes.size() - pos ? descPadded : notes.size() - pos);
    }
    return false;
}

// Fills up to a multiple of 4 after the data, so that the next item starts aligned and can be read
// in place.
void AppendWords(std::vector<uint8_t>& block, const void* data, size_t size)
{
    const auto* p = static_cast<const uint8_t*>(data);
    block.insert(block.end(), p, p + size);
    while (block.size() % 4)
        block.push_back(0);
}

// Offsets count bytes from the block's own start, so they still hold after the block is copied
// into the caller's buffer.
struct BlockHeader
{
    uint32_t magic;
    uint32_t size;
    uint32_t translationCount;
    uint32_t translationOffset;
    uint32_t stringCount;
    uint32_t stringOffset;
    VS_FIXEDFILEINFO fixed;
};
struct BlockString
{
    uint32_t translation;
    uint32_t nameOffset;  // wide text with terminator
    uint32_t valueOffset; // wide text with terminator
    uint32_t valueLength; // characters with the terminator
};

// Sets the last error on failure. An open error keeps its own code; after that, a failed read, a
// missing note and a malformed record end alike as ERROR_RESOURCE_TYPE_NOT_FOUND.
bool ReadFileRecord(LPCWSTR fileName, Record& record)
{
    if (!fileName || !*fileName)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    const int fd = open(NativePath(fileName).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
    {
        SetLastError(Win32ErrorFromErrno(errno));
        return false;
    }
    struct stat st;
    bool found = false;
    std::string text;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
    {
        // pread may deliver less than asked or be interrupted by a signal, hence the loop; 0 means
        // that the file ended too early. It uses fd, so it must not be called after the close
        // below.
        const ReadAt read = [fd](uint64_t offset, void* buffer, size_t size)
        {
            size_t got = 0;
            while (got < size)
            {
                const ssize_t n =
                    pread(fd, static_cast<char*>(buffer) + got, size - got, static_cast<off_t>(offset + got));
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0)
                    return false;
                got += static_cast<size_t>(n);
            }
            return true;
        };
        found =
            FindRecordText(read, static_cast<uint64_t>(st.st_size), text) && ParseRecordText(text, record);
    }
    close(fd);
    if (!found)
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return found;
}
} // namespace

// Resets the record first; on false it may be left half filled. FileVersion is required, while a
// missing ProductVersion leaves zeros. A Translation line has to come before the strings that use
// it.
bool ParseRecordText(std::string_view text, Record& record)
{
    record = Record{};
    record.fixed.dwSignature = VS_FFI_SIGNATURE;
    record.fixed.dwStrucVersion = VS_FFI_STRUCVERSION;
    record.fixed.dwFileFlagsMask = VS_FFI_FILEFLAGSMASK;
    record.fixed.dwFileOS = VOS_NT_WINDOWS32;
    bool haveFileVersion = false;
    size_t pos = 0;
    while (pos < text.size())
    {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        if (line.empty())
            continue;
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos)
            return false;
        const std::string_view key = line.substr(0, eq);
        const std::string_view value = line.substr(eq + 1);
        if (key == "FileVersion")
        {
            if (!ParseVersion(value, record.fixed.dwFileVersionMS, record.fixed.dwFileVersionLS))
                return false;
            haveFileVersion = true;
        }
        else if (key == "ProductVersion")
        {
            if (!ParseVersion(value, record.fixed.dwProductVersionMS, record.fixed.dwProductVersionLS))
                return false;
        }
        else if (key == "FileType")
        {
            if (!ParseDecimal(value, record.fixed.dwFileType))
                return false;
        }
        else if (key == "Translation")
        {
            DWORD t;
            if (!ParseHex8(value, t))
                return false;
            record.translations.push_back(t);
        }
        else if (key.substr(0, 7) == "String." && key.size() > 16 && key[15] == '.')
        {
            // In "String.040904b0.CompanyName" the digits fill positions 7 to 14, the dot is at 15
            // and the name starts at 16, so a longer key has a name.
            DWORD t;
            if (!ParseHex8(key.substr(7, 8), t))
                return false;
            bool listed = false;
            for (DWORD listedTranslation : record.translations)
                listed = listed || listedTranslation == t;
            if (!listed)
                return false;
            record.strings.push_back({t, WideFromUtf8(key.substr(16)), WideFromUtf8(value)});
        }
        else
            return false;
    }
    return haveFileVersion;
}

// Goes from the ELF header to the section table, then to the table of section names, then to the
// note section. The first section with the right name decides the result, even when its note turns
// out unusable.
bool FindRecordText(const ReadAt& read, uint64_t fileSize, std::string& text)
{
    unsigned char ident[16];
    // 52 bytes is the smaller, 32-bit ELF header. The literal is split because the E would
    // otherwise count as another digit of the hex escape.
    if (fileSize < 52 || !read(0, ident, sizeof ident) ||
        std::memcmp(ident,
                    "\x7F"
                    "ELF",
                    4) != 0)
        return false;
    // Byte 4 is the class, 1 for 32-bit and 2 for 64-bit; byte 5 is the byte order, 1 for
    // little-endian and 2 for big-endian.
    if ((ident[4] != 1 && ident[4] != 2) || (ident[5] != 1 && ident[5] != 2))
        return false;
    const bool hostLittle = []
    {
        const uint16_t one = 1;
        unsigned char b;
        std::memcpy(&b, &one, 1);
        return b == 1;
    }();
    const ElfLayout elf{ident[4] == 2, (ident[5] == 1) != hostLittle};

    uint64_t shoff;
    uint16_t shentsize, shnum, shstrndx;
    if (elf.is64)
    {
        unsigned char h[64];
        if (!read(0, h, sizeof h))
            return false;
        std::memcpy(&shoff, h + 40, 8);
        std::memcpy(&shentsize, h + 58, 2);
        std::memcpy(&shnum, h + 60, 2);
        std::memcpy(&shstrndx, h + 62, 2);
        shoff = Swap(shoff, elf.swap);
    }
    else
    {
        unsigned char h[52];
        if (!read(0, h, sizeof h))
            return false;
        uint32_t off32;
        std::memcpy(&off32, h + 32, 4);
        std::memcpy(&shentsize, h + 46, 2);
        std::memcpy(&shnum, h + 48, 2);
        std::memcpy(&shstrndx, h + 50, 2);
        shoff = Swap(off32, elf.swap);
    }
    shentsize = Swap(shentsize, elf.swap);
    shnum = Swap(shnum, elf.swap);
    shstrndx = Swap(shstrndx, elf.swap);
    // An offset of 0 means no section table. The entry size must match the form ReadSection
    // assumes, and shoff below fileSize keeps the later subtraction from wrapping.
    if (shoff == 0 || shentsize != (elf.is64 ? 64 : 40) || shoff >= fileSize)
        return false;

    // Section 0 holds the real count and string-table index when they do not fit the header.
    Section first;
    if (!ReadSection(read, elf, shoff, first))
        return false;
    uint64_t count = shnum ? shnum : first.size;
    const uint64_t strIndex = shstrndx == 0xFFFF ? first.link : shstrndx;
    // Dividing avoids a product that could overflow: with 1000 bytes left and 64-byte entries, 15
    // headers fit. The second test also rejects a count of 0.
    if (count > (fileSize - shoff) / shentsize || strIndex >= count)
        return false;

    Section strtab;
    if (!ReadSection(read, elf, shoff + strIndex * shentsize, strtab) || strtab.offset > fileSize ||
        strtab.size > fileSize - strtab.offset)
        return false;
    // Comparing the terminator too keeps a longer name with the same start from matching. The name
    // array below must have room for this length.
    const size_t nameLength = std::strlen(kNoteSection) + 1;
    for (uint64_t i = 1; i < count; ++i)
    {
        Section s;
        if (!ReadSection(read, elf, shoff + i * shentsize, s))
            return false;
        // A name that would run over the end of the string table can't be the one wanted; skipping
        // it keeps the read inside the table.
        if (s.name >= strtab.size || strtab.size - s.name < nameLength)
            continue;
        char name[64];
        if (!read(strtab.offset + s.name, name, nameLength) ||
            std::memcmp(name, kNoteSection, nameLength) != 0)
            continue;
        if (s.offset > fileSize || s.size > fileSize - s.offset || s.size > kMaxRecordText)
            return false;
        std::vector<unsigned char> notes(static_cast<size_t>(s.size));
        if (!notes.empty() && !read(s.offset, notes.data(), notes.size()))
            return false;
        return NoteText(notes, elf.swap, text);
    }
    return false;
}

// Lays out header, translations, texts and string table in this order. Room for the header is
// taken first, but it is copied in last, when counts, offsets and size are known. Size query and
// fill share this function, so they agree while the file stays unchanged.
std::vector<uint8_t> BuildBlock(const Record& record)
{
    BlockHeader header{};
    header.magic = kBlockMagic;
    header.fixed = record.fixed;
    std::vector<uint8_t> block(sizeof header);

    header.translationCount = static_cast<uint32_t>(record.translations.size());
    header.translationOffset = static_cast<uint32_t>(block.size());
    for (DWORD t : record.translations)
    {
        // Language first, the order callers read: 0x04B00409 becomes 0x0409, 0x04B0.
        const WORD pair[2] = {LOWORD(t), HIWORD(t)};
        AppendWords(block, pair, sizeof pair);
    }

    // Texts first, then the table that points at them.
    std::vector<BlockString> table;
    for (const auto& s : record.strings)
    {
        BlockString entry{s.translation, 0, 0, static_cast<uint32_t>(s.value.size() + 1)};
        entry.nameOffset = static_cast<uint32_t>(block.size());
        AppendWords(block, s.name.c_str(), (s.name.size() + 1) * sizeof(wchar_t));
        entry.valueOffset = static_cast<uint32_t>(block.size());
        AppendWords(block, s.value.c_str(), (s.value.size() + 1) * sizeof(wchar_t));
        table.push_back(entry);
    }
    header.stringCount = static_cast<uint32_t>(table.size());
    header.stringOffset = static_cast<uint32_t>(block.size());
    if (!table.empty())
        AppendWords(block, table.data(), table.size() * sizeof(BlockString));
    header.size = static_cast<uint32_t>(block.size());
    std::memcpy(block.data(), &header, sizeof header);
    return block;
}

namespace
{
const BlockHeader* HeaderOf(LPCVOID block)
{
    const auto* header = static_cast<const BlockHeader*>(block);
    return header && header->magic == kBlockMagic ? header : nullptr;
}
} // namespace
} // namespace snap::version

DWORD GetFileVersionInfoSizeW(LPCWSTR fileName, LPDWORD handle)
{
    if (handle)
        *handle = 0;
    snap::version::Record record;
    if (!snap::version::ReadFileRecord(fileName, record))
        return 0;
    return static_cast<DWORD>(snap::version::BuildBlock(record).size());
}

// The handle is ignored. The file is read afresh, so length is tested against the block built now,
// not against a size reported earlier.
BOOL GetFileVersionInfoW(LPCWSTR fileName, DWORD, DWORD length, LPVOID data)
{
    snap::version::Record record;
    if (!data || !snap::version::ReadFileRecord(fileName, record))
        return FALSE;
    const std::vector<uint8_t> block = snap::version::BuildBlock(record);
    if (length < block.size())
    {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(data, block.data(), block.size());
    return TRUE;
}

// Compares paths without regard to case. The results point into the caller's block and must not be
// freed separately; on FALSE, buffer and length keep their old values.
BOOL VerQueryValueW(LPCVOID block, LPCWSTR subBlock, LPVOID* buffer, UINT* length)
{
    using namespace snap::version;
    const BlockHeader* header = HeaderOf(block);
    if (!header || !subBlock || !buffer || !length)
        return FALSE;
    const auto* base = static_cast<const uint8_t*>(block);
    std::wstring path(subBlock);
    while (path.size() > 1 && path.back() == L'\\')
        path.pop_back();
    if (path.empty() || path == L"\\")
    {
        *buffer = const_cast<VS_FIXEDFILEINFO*>(&header->fixed);
        *length = sizeof(VS_FIXEDFILEINFO);
        return TRUE;
    }
    if (snap::CompareNoCase(path, L"\\VarFileInfo\\Translation") == 0)
    {
        if (header->translationCount == 0)
            return FALSE;
        *buffer = const_cast<uint8_t*>(base + header->translationOffset);
        *length = header->translationCount * 4;
        return TRUE;
    }
    const std::wstring prefix = L"\\StringFileInfo\\";
    // The prefix has 16 characters, so the hex digits sit at 16 to 23, a backslash at 24 and the
    // name from 25. The length test comes first, as it makes the index into path valid.
    if (path.size() <= prefix.size() + 9 || snap::CompareNoCase(path.substr(0, prefix.size()), prefix) != 0 ||
        path[prefix.size() + 8] != L'\\')
        return FALSE;
    DWORD translation;
    if (!ParseHex8(snap::Utf8FromWide(path.substr(prefix.size(), 8)), translation))
        return FALSE;
    const std::wstring name = path.substr(prefix.size() + 9);
    const auto* table = reinterpret_cast<const BlockString*>(base + header->stringOffset);
    // Of entries with the same translation and name, the first in the record wins.
    for (uint32_t i = 0; i < header->stringCount; ++i)
    {
        const auto* entryName = reinterpret_cast<const wchar_t*>(base + table[i].nameOffset);
        if (table[i].translation == translation && snap::CompareNoCase(entryName, name) == 0)
        {
            *buffer = const_cast<uint8_t*>(base + table[i].valueOffset);
            *length = table[i].valueLength;
            return TRUE;
        }
    }
    return FALSE;
}
