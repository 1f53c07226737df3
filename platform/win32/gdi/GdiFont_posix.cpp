// Logical fonts over fontconfig; font bytes straight from the matched file. The font's
// file is mapped on the first GetFontData, and a face of a collection is read as a font file
// of its own (a view of the mapping under the face's directory), so callers never see
// another face's tables through the directory they read.
#include "platform/win32/gdi/GdiFont.h"

#include "platform/win32/gdi/detail/FontFiles.h"
#include "platform/win32/gdi/detail/GdiObjects.h"
#include "platform/win32/headless/TextConv.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace snap::gdi
{
namespace
{
FcConfig* g_config = nullptr;

using Bytes = std::span<const uint8_t>;

uint32_t Be32(Bytes b, size_t at)
{
    return static_cast<uint32_t>(b[at]) << 24 | static_cast<uint32_t>(b[at + 1]) << 16 |
           static_cast<uint32_t>(b[at + 2]) << 8 | b[at + 3];
}
uint16_t Be16(Bytes b, size_t at)
{
    return static_cast<uint16_t>(b[at] << 8 | b[at + 1]);
}
void PutBe32(std::vector<uint8_t>& b, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        b.push_back(static_cast<uint8_t>(v >> shift));
}
void PutBe16(std::vector<uint8_t>& b, uint32_t v)
{
    b.push_back(static_cast<uint8_t>(v >> 8));
    b.push_back(static_cast<uint8_t>(v));
}
bool Fits(Bytes b, size_t at, size_t count)
{
    return at <= b.size() && count <= b.size() - at;
}

// The face's directory entries, in the face's own tag order, the first of a repeated tag
// only: indices into the collection's directory.
std::vector<uint16_t> FaceEntries(Bytes b, size_t directory, const FontObject& font)
{
    std::vector<uint16_t> entries;
    const uint16_t numTables = Be16(b, directory + 4);
    for (uint16_t i = 0; i < numTables; ++i)
    {
        const size_t entry = directory + 12 + 16 * size_t(i);
        if (font.tables.find(Be32(b, entry))->second.first == Be32(b, entry + 8))
            entries.push_back(i);
    }
    return entries;
}

// The directory of a font file of the face's tables alone; offsetOf gives each entry's
// table offset in that file.
template <typename OffsetOf>
std::vector<uint8_t> FaceDirectory(Bytes b, size_t directory, const std::vector<uint16_t>& entries,
                                   OffsetOf offsetOf)
{
    std::vector<uint8_t> out;
    out.reserve(12 + 16 * entries.size());
    PutBe32(out, Be32(b, directory));
    const uint32_t n = static_cast<uint32_t>(entries.size());
    uint32_t power = 1, log2 = 0;
    while (power * 2 <= n)
    {
        power *= 2;
        ++log2;
    }
    PutBe16(out, n);
    PutBe16(out, 16 * power);
    PutBe16(out, log2);
    PutBe16(out, 16 * n - 16 * power);
    for (uint16_t i : entries)
    {
        const size_t entry = directory + 12 + 16 * size_t(i);
        PutBe32(out, Be32(b, entry));
        PutBe32(out, Be32(b, entry + 4));
        PutBe32(out, static_cast<uint32_t>(offsetOf(entry)));
        PutBe32(out, Be32(b, entry + 12));
    }
    return out;
}

// The face's tables copied under a directory of their own.
std::vector<uint8_t> CutOutFace(Bytes b, size_t directory, const std::vector<uint16_t>& entries)
{
    size_t at = 12 + 16 * entries.size();
    std::vector<uint8_t> out = FaceDirectory(b, directory, entries,
                                             [&](size_t entry)
                                             {
                                                 const size_t offset = at;
                                                 at += (size_t(Be32(b, entry + 12)) + 3) & ~size_t(3);
                                                 return offset;
                                             });
    // A CJK face is megabytes: grown piece by piece it would be copied over and over.
    out.reserve(at);
    for (uint16_t i : entries)
    {
        const size_t entry = directory + 12 + 16 * size_t(i);
        out.insert(out.end(), b.begin() + Be32(b, entry + 8),
                   b.begin() + Be32(b, entry + 8) + Be32(b, entry + 12));
        out.resize((out.size() + 3) & ~size_t(3), 0);
    }
    return out;
}

// The face as a font file without copying its tables: the collection mapped once more up
// to the face's last table, with the face's directory over the collection's header. Null
// where the directory would cover a table of the face (or the mapping cannot be made).
std::shared_ptr<const MappedFontFile> FaceView(const std::string& path, const MappedFontFile& file, Bytes b,
                                               size_t directory, const std::vector<uint16_t>& entries)
{
    const size_t header = 12 + 16 * entries.size();
    size_t end = 0;
    for (uint16_t i : entries)
    {
        const size_t entry = directory + 12 + 16 * size_t(i);
        const size_t offset = Be32(b, entry + 8), length = Be32(b, entry + 12);
        if (offset < header && length != 0)
            return nullptr;
        end = std::max(end, offset + length);
    }
    return MapFontFileView(
        path, file, FaceDirectory(b, directory, entries, [&](size_t entry) { return Be32(b, entry + 8); }),
        std::max(end, header));
}

// Faces of a collection as font files, shared while in use: a document's fonts, its
// measuring and its embedding all ask for the same face. Used with the lock held.
struct CollectionFace
{
    std::weak_ptr<const MappedFontFile> file;
    std::weak_ptr<const void> holder;
    const uint8_t* data = nullptr;
    size_t size = 0;
};
std::map<std::pair<std::string, int>, CollectionFace> g_collectionFaces;

} // namespace

// Maps the file and reads the selected face's directory. A face whose directory or tables
// run outside the file is unreadable as a whole.
bool LoadFontFile(FontObject& font)
{
    if (font.loaded)
        return font.readable;
    font.loaded = true;
    const std::shared_ptr<const MappedFontFile> mapped = MapFontFile(font.path, kGdiMaxFontFileSize);
    if (!mapped)
        return false;
    const Bytes b(mapped->data(), mapped->size());
    if (!Fits(b, 0, 12))
        return false;
    size_t directory = 0;
    if (Be32(b, 0) == 0x74746366) // "ttcf"
    {
        font.collection = true;
        const uint32_t count = Be32(b, 8);
        if (font.faceIndex < 0 || static_cast<uint32_t>(font.faceIndex) >= count ||
            !Fits(b, 12 + 4 * size_t(font.faceIndex), 4))
            return false;
        directory = Be32(b, 12 + 4 * size_t(font.faceIndex));
    }
    if (!Fits(b, directory, 12))
        return false;
    const uint16_t numTables = Be16(b, directory + 4);
    if (!Fits(b, directory + 12, 16 * size_t(numTables)))
        return false;
    for (uint16_t i = 0; i < numTables; ++i)
    {
        const size_t entry = directory + 12 + 16 * size_t(i);
        const uint32_t offset = Be32(b, entry + 8), length = Be32(b, entry + 12);
        if (!Fits(b, offset, length))
            return false;
        font.tables.emplace(Be32(b, entry), std::make_pair(size_t(offset), size_t(length)));
    }
    font.file = GdiFontBytes{mapped, mapped->data(), mapped->size()};
    if (!font.collection)
        font.faceFile = font.file;
    else
    {
        CollectionFace& known = g_collectionFaces[{font.path, font.faceIndex}];
        std::shared_ptr<const void> holder = known.holder.lock();
        if (!holder || known.file.lock() != mapped)
        {
            const std::vector<uint16_t> entries = FaceEntries(b, directory, font);
            if (auto view = FaceView(font.path, *mapped, b, directory, entries))
            {
                known = CollectionFace{mapped, view, view->data(), view->size()};
                holder = std::move(view);
            }
            else
            {
                auto cut = std::make_shared<const std::vector<uint8_t>>(CutOutFace(b, directory, entries));
                known = CollectionFace{mapped, cut, cut->data(), cut->size()};
                holder = std::move(cut);
            }
        }
        font.faceFile = GdiFontBytes{holder, known.data, known.size};
    }
    font.readable = true;
    return true;
}

namespace
{
int FcWeightOf(LONG weight)
{
    if (weight <= 0)
        return FC_WEIGHT_REGULAR;
    return FcWeightFromOpenType(std::clamp<int>(weight, 1, 1000));
}

const char* LanguageOf(BYTE charset)
{
    switch (charset)
    {
    case SHIFTJIS_CHARSET:
        return "ja";
    case HANGUL_CHARSET:
        return "ko";
    case GB2312_CHARSET:
        return "zh-cn";
    case CHINESEBIG5_CHARSET:
        return "zh-tw";
    case GREEK_CHARSET:
        return "el";
    case TURKISH_CHARSET:
        return "tr";
    case VIETNAMESE_CHARSET:
        return "vi";
    case HEBREW_CHARSET:
        return "he";
    case ARABIC_CHARSET:
        return "ar";
    case BALTIC_CHARSET:
        return "lt";
    case RUSSIAN_CHARSET:
        return "ru";
    case THAI_CHARSET:
        return "th";
    case EASTEUROPE_CHARSET:
        return "pl";
    default:
        return nullptr;
    }
}

} // namespace

// Called with the lock held.
bool ResolveFont(const LOGFONTW& request, FontObject& font)
{
    if (!g_config)
    {
        g_config = FcInitLoadConfigAndFonts();
        if (!g_config)
            return false;
    }
    std::wstring_view face(request.lfFaceName,
                           std::find(request.lfFaceName, request.lfFaceName + LF_FACESIZE, L'\0') -
                               request.lfFaceName);
    std::string family = snap::Utf8FromWide(face);
    if (family.empty())
        family = "sans-serif";
    FcPattern* pattern = FcPatternCreate();
    if (!pattern)
        return false;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightOf(request.lfWeight));
    FcPatternAddInteger(pattern, FC_SLANT, request.lfItalic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    if (const char* language = LanguageOf(request.lfCharSet))
        FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>(language));
    FcConfigSubstitute(g_config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(g_config, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match)
        return false;
    FcChar8* file = nullptr;
    int index = 0;
    const bool found = FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file;
    if (found)
    {
        font.path = reinterpret_cast<const char*>(file);
        if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch)
            font.faceIndex = index & 0xFFFF; // the high bits name an instance of a variable font
        FcChar8* matched = nullptr;
        if (FcPatternGetString(match, FC_FAMILY, 0, &matched) == FcResultMatch && matched)
            font.family = reinterpret_cast<const char*>(matched);
    }
    FcPatternDestroy(match);
    return found;
}

FcConfig* FontConfig()
{
    return g_config;
}
} // namespace snap::gdi

using namespace snap::gdi;

HFONT CreateFontIndirectW(const LOGFONTW* request)
{
    if (!request)
        return nullptr;
    std::lock_guard guard(Lock());
    auto font = std::make_unique<FontObject>();
    font->request = *request;
    if (!ResolveFont(*request, *font))
        return nullptr;
    return reinterpret_cast<HFONT>(AddObject(std::move(font)));
}

HFONT CreateFontW(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                  DWORD quality, DWORD pitchAndFamily, LPCWSTR faceName)
{
    LOGFONTW lf{};
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = escapement;
    lf.lfOrientation = orientation;
    lf.lfWeight = weight;
    lf.lfItalic = static_cast<BYTE>(italic);
    lf.lfUnderline = static_cast<BYTE>(underline);
    lf.lfStrikeOut = static_cast<BYTE>(strikeOut);
    lf.lfCharSet = static_cast<BYTE>(charSet);
    lf.lfOutPrecision = static_cast<BYTE>(outPrecision);
    lf.lfClipPrecision = static_cast<BYTE>(clipPrecision);
    lf.lfQuality = static_cast<BYTE>(quality);
    lf.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
    for (int i = 0; faceName && faceName[i] && i < LF_FACESIZE - 1; ++i)
        lf.lfFaceName[i] = faceName[i];
    return CreateFontIndirectW(&lf);
}

namespace
{
// The bytes of table (0, "ttcf" or a tag) of the DC's font; false as GetFontData fails.
bool FontBytesOf(HDC hdc, DWORD table, GdiFontBytes& bytes)
{
    DcObject* dc = LiveDc(hdc);
    if (!dc || !dc->state.font)
        return false;
    FontObject& font = *dc->state.font;
    if (!LoadFontFile(font))
        return false;
    if (table == 0)
        bytes = font.faceFile;
    else if (table == GdiTableTag("ttcf"))
    {
        if (!font.collection)
            return false;
        bytes = font.file;
    }
    else
    {
        // The DWORD holds the tag bytes in little-endian order; the directory stores them
        // in file order.
        const uint32_t tag =
            (table & 0xFF) << 24 | (table >> 8 & 0xFF) << 16 | (table >> 16 & 0xFF) << 8 | table >> 24;
        auto it = font.tables.find(tag);
        if (it == font.tables.end())
            return false;
        bytes = GdiFontBytes{font.file.holder, font.file.data + it->second.first, it->second.second};
    }
    return true;
}
} // namespace

DWORD GetFontData(HDC hdc, DWORD table, DWORD offset, LPVOID buffer, DWORD size)
{
    std::lock_guard guard(Lock());
    GdiFontBytes bytes;
    if (!FontBytesOf(hdc, table, bytes) || offset > bytes.size)
        return GDI_ERROR;
    const size_t left = bytes.size - offset;
    if (!buffer || size == 0)
        return static_cast<DWORD>(left);
    const size_t count = std::min<size_t>(left, size);
    std::memcpy(buffer, bytes.data + offset, count);
    return static_cast<DWORD>(count);
}

bool GetFontBytes(HDC hdc, DWORD table, GdiFontBytes& bytes)
{
    std::lock_guard guard(Lock());
    return FontBytesOf(hdc, table, bytes);
}
