#include "TestPaths.h"
#include "tests/capture/CollectionFixture.h"
#include "tests/capture/FileSizeLimit.h"

#include "capture/ImageArchive.h"

#include "platform/win32/headless/DebugOutput.h"
#include "platform/win32/headless/TextConv.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <future>
#include <iterator>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
using Bytes = std::vector<BYTE>;

// The collection file written by hand, field by field.
struct FileBuilder
{
    Bytes bytes;
    FileBuilder& Int32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(BYTE(v >> (8 * i)));
        return *this;
    }
    FileBuilder& Byte(BYTE b)
    {
        bytes.push_back(b);
        return *this;
    }
    FileBuilder& Str(const std::wstring& text)
    {
        const std::vector<uint8_t> utf16 = snap::Utf16LeBytesFromWide(text);
        Int32(uint32_t(utf16.size()));
        bytes.insert(bytes.end(), utf16.begin(), utf16.end());
        return *this;
    }
    FileBuilder& Blob(const Bytes& data)
    {
        Int32(uint32_t(data.size()));
        bytes.insert(bytes.end(), data.begin(), data.end());
        return *this;
    }
    FileBuilder& Raw(const Bytes& data)
    {
        bytes.insert(bytes.end(), data.begin(), data.end());
        return *this;
    }
};

struct ImageRecord
{
    BYTE slot = 1;
    std::wstring extension = L".png";
    uint32_t state = 0;
    std::wstring caption;
    Bytes preview;
};

ImageRecord Record(BYTE slot, const std::wstring& caption = L"", const Bytes& preview = {})
{
    ImageRecord r;
    r.slot = slot;
    r.caption = caption;
    r.preview = preview;
    return r;
}

void AppendImageRecord(FileBuilder& file, const ImageRecord& r)
{
    file.Byte(ItemKindImage)
        .Blob(r.preview)
        .Blob({})
        .Int32(0)
        .Int32(r.state)
        .Byte(r.slot)
        .Str(r.caption)
        .Str(L"");
    file.Str(r.extension).Int32(8).Int32(6).Str(L"").Int32(0);
}

void AppendColourRecord(FileBuilder& file, BYTE slot, const std::wstring& extension, const Bytes& colour)
{
    file.Byte(ItemKindColor).Blob({}).Blob({}).Int32(0).Int32(0).Byte(slot).Str(L"").Str(L"").Str(extension);
    file.Int32(150).Int32(150).Str(L"").Int32(143);
    file.Raw(colour).Int32(0).Int32(1).Byte(slot).Str(L"").Str(L"").Str(extension);
}

Bytes ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteAll(const fs::path& path, const Bytes& bytes)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

fs::path CollectionFixture(const char* name)
{
    return fs::path(SNAP_TEST_FIXTURES) / "capture/collection" / name;
}

uint32_t Int32At(const Bytes& b, size_t at)
{
    return uint32_t(b.at(at)) | (uint32_t(b.at(at + 1)) << 8) | (uint32_t(b.at(at + 2)) << 16) |
           (uint32_t(b.at(at + 3)) << 24);
}

// A PNG blob at at: its picture and the position after it.
CxImage BlobAt(const Bytes& b, size_t& at)
{
    const uint32_t n = Int32At(b, at);
    at += 4;
    CxImage image;
    if (n)
    {
        EXPECT_TRUE(image.Decode(b.data() + at, n, CXIMAGE_FORMAT_PNG));
    }
    at += n;
    return image;
}

// A collection file with each image blob replaced by its picture, so that two files differ
// only where their content does, never in how the PNG encoder packed the same pixels (a
// libpng or zlib update changes those bytes).
struct DecodedFile
{
    Bytes fields;                      // every byte but the blobs, in order
    std::vector<std::string> pictures; // per blob: its size and its pixels, alpha included
    bool operator==(const DecodedFile&) const = default;
};

void PrintTo(const DecodedFile& file, std::ostream* os)
{
    *os << file.fields.size() << " bytes of fields:";
    for (BYTE b : file.fields)
        *os << ' ' << int(b);
    for (const std::string& picture : file.pictures)
        *os << "; picture " << picture.substr(0, picture.find(':')) << " #"
            << std::hash<std::string>()(picture);
}

std::string PixelsOf(const CxImage& image)
{
    if (!image.IsValid())
        return "(none)";
    std::string pixels = std::to_string(image.GetWidth()) + "x" + std::to_string(image.GetHeight()) + ":";
    for (long y = 0; y < long(image.GetHeight()); ++y)
        for (long x = 0; x < long(image.GetWidth()); ++x)
        {
            const RGBQUAD c = image.GetPixelColor(x, y);
            pixels.append({char(c.rgbRed), char(c.rgbGreen), char(c.rgbBlue), char(c.rgbReserved)});
        }
    return pixels;
}

DecodedFile Decoded(const Bytes& b)
{
    DecodedFile file;
    size_t at = 0;
    const auto take = [&](size_t n)
    {
        file.fields.insert(file.fields.end(), b.begin() + long(at), b.begin() + long(at + n));
        at += n;
    };
    const auto text = [&] { take(4 + Int32At(b, at)); };
    const auto blob = [&] { file.pictures.push_back(PixelsOf(BlobAt(b, at))); };
    take(4);
    const uint32_t count = Int32At(b, at);
    take(4);
    for (uint32_t i = 0; i < count; ++i)
    {
        const BYTE kind = b.at(at);
        take(1);
        blob();
        blob();
        take(4 + 4 + 1); // reserved, state, slot
        text();          // caption
        text();          // text
        text();          // extension
        take(4 + 4);     // width, height
        text();          // description
        take(4);         // capture mode
        if (kind == ItemKindColor)
        {
            take(4 + 4 + 4 + 1); // colour, reserved, state, slot
            text();
            text();
            text();
        }
    }
    EXPECT_EQ(at, b.size()) << "nothing after the records";
    return file;
}
} // namespace

class CollectionFileTest : public CollectionTest
{
protected:
    fs::path IndexFile() const { return m_folder / "ImageCache.bin"; }

    // One image item with caption "abc", no text, ".png", 640 x 480, no description, the
    // rectangle capture mode 135, checked, in slot 1.
    CImageItem* AddExampleItem(CImageCache& cache)
    {
        CImageItem* item = AddSolid(cache, 640, 480, L".png");
        item->SetCaption(L"abc");
        item->SetCaptureMode(135);
        cache.SetItemState(item, 1);
        return item;
    }
    void PlaceSource(int slot, DWORD width = 640, DWORD height = 480)
    {
        CxImage image = Solid(width, height);
        ASSERT_TRUE(image.Save(Source(slot).wstring().c_str(), CXIMAGE_FORMAT_PNG));
    }
    void LoadBytes(CImageCache& cache, const Bytes& bytes)
    {
        WriteAll(IndexFile(), bytes);
        EXPECT_EQ(cache.Load(), 0);
    }
};

TEST_F(CollectionFileTest, FixtureOfOneImageItemHasTheDocumentedLayout)
{
    const Bytes file = ReadAll(CollectionFixture("one-image-item.bin"));
    ASSERT_GT(file.size(), 9u);
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 9), (Bytes{7, 0, 0, 0, 1, 0, 0, 0, ItemKindImage}));
    size_t at = 9;
    const CxImage preview = BlobAt(file, at);
    const CxImage thumbnail = BlobAt(file, at);
    EXPECT_EQ(preview.GetWidth(), 205u);
    EXPECT_EQ(preview.GetHeight(), 154u);
    EXPECT_EQ(thumbnail.GetWidth(), 150u);
    EXPECT_EQ(thumbnail.GetHeight(), 112u);
    const Bytes tail{0,   0,    0, 0, 1, 0,    0, 0, 1, 6, 0,   0, 0,   'a', 0,   'b', 0,
                     'c', 0,    0, 0, 0, 0,    8, 0, 0, 0, '.', 0, 'p', 0,   'n', 0,   'g',
                     0,   0x80, 2, 0, 0, 0xE0, 1, 0, 0, 0, 0,   0, 0,   135, 0,   0,   0};
    EXPECT_EQ(Bytes(file.begin() + long(at), file.end()), tail);
}

TEST_F(CollectionFileTest, SavesTheOneImageItemExactlyAsTheFixture)
{
    CImageCache cache(m_options);
    AddExampleItem(cache);
    EXPECT_EQ(cache.Save(), 0);
    EXPECT_EQ(Decoded(ReadAll(IndexFile())), Decoded(ReadAll(CollectionFixture("one-image-item.bin"))));
}

TEST_F(CollectionFileTest, LoadsTheFixtureBackAndSavesItUnchanged)
{
    fs::copy_file(CollectionFixture("one-image-item.bin"), IndexFile());
    PlaceSource(1);
    CImageCache cache(m_options);
    RecordingListener listener(1, m_log);
    cache.AddListener(&listener);
    cache.Load();
    ASSERT_EQ(cache.GetItems().size(), 1u);
    CImageItem* item = cache.GetItems()[0];
    EXPECT_EQ(m_log, (std::vector<CacheEvent>{{1, "added", item}}));
    EXPECT_EQ(cache.GetCurrentItem(), item);
    EXPECT_EQ(item->GetKind(), ItemKindImage);
    EXPECT_EQ(item->GetCaption(), L"abc");
    EXPECT_EQ(item->GetText(), L"");
    EXPECT_EQ(item->GetFileExtension(), L".png");
    EXPECT_EQ(item->GetDescription(), L"");
    EXPECT_EQ(item->GetCaptureMode(), 135);
    EXPECT_EQ(item->GetState(), 1);
    EXPECT_EQ(item->GetSlot(), 1);
    EXPECT_EQ(item->GetWidth(), 640);
    EXPECT_EQ(item->GetHeight(), 480);

    // The small copies come from the file, not from the source image.
    fs::remove(Source(1));
    const CxImage* preview = item->GetPreview(370, 154);
    ASSERT_TRUE(preview->IsValid());
    EXPECT_EQ(preview->GetWidth(), 205u);
    EXPECT_EQ(preview->GetPixelColor(100, 100).rgbBlue, 200);
    EXPECT_EQ(item->GetThumbnail(150, 150)->GetWidth(), 150u);

    fs::remove(IndexFile());
    cache.Save();
    EXPECT_EQ(Decoded(ReadAll(IndexFile())), Decoded(ReadAll(CollectionFixture("one-image-item.bin"))));
}

TEST_F(CollectionFileTest, EmptyCollectionIsEightBytes)
{
    CImageCache cache(m_options);
    cache.Save();
    const Bytes file = ReadAll(IndexFile());
    EXPECT_EQ(file, (Bytes{7, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(file, ReadAll(CollectionFixture("empty-collection.bin")));

    CImageCache loaded(m_options);
    RecordingListener listener(1, m_log);
    loaded.AddListener(&listener);
    loaded.Load();
    EXPECT_TRUE(loaded.GetItems().empty());
    EXPECT_TRUE(m_log.empty());
}

TEST_F(CollectionFileTest, ColourRecordRepeatsItsFieldsAfterTheColourAndComesBack)
{
    CImageCache cache(m_options);
    CImageItem* colour = cache.AddColor(0x112233);
    colour->SetCaption(L"c");
    colour->SetText(L"t");
    colour->SetDescription(L"d");
    cache.SetItemState(colour, 1);
    cache.Save();

    const Bytes file = ReadAll(IndexFile());
    ASSERT_EQ(Bytes(file.begin(), file.begin() + 9), (Bytes{7, 0, 0, 0, 1, 0, 0, 0, ItemKindColor}));
    size_t at = 9;
    const CxImage preview = BlobAt(file, at);
    EXPECT_EQ(preview.GetWidth(), 150u);
    EXPECT_EQ(preview.GetPixelColor(0, 0).rgbRed, 0x11);
    EXPECT_EQ(preview.GetPixelColor(0, 0).rgbBlue, 0x33);
    EXPECT_FALSE(BlobAt(file, at).IsValid()) << "no thumbnail was made yet";
    const Bytes fields = FileBuilder()
                             .Int32(0)
                             .Int32(1)
                             .Byte(0)
                             .Str(L"c")
                             .Str(L"t")
                             .Str(L".png")
                             .Int32(150)
                             .Int32(150)
                             .Str(L"d")
                             .Int32(0)
                             .Raw({0x11, 0x22, 0x33, 0})
                             .Int32(0)
                             .Int32(1)
                             .Byte(0)
                             .Str(L"c")
                             .Str(L"t")
                             .Str(L".png")
                             .bytes;
    EXPECT_EQ(Bytes(file.begin() + long(at), file.end()), fields);

    // Colour items have no source file and still come back.
    CImageCache loaded(m_options);
    loaded.Load();
    ASSERT_EQ(loaded.GetItems().size(), 1u);
    auto* back = dynamic_cast<CColorItem*>(loaded.GetItems()[0]);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetColor(), RGB(0x11, 0x22, 0x33));
    EXPECT_EQ(back->GetState(), 1);
    EXPECT_EQ(back->GetSlot(), 0);
    EXPECT_EQ(back->GetFileExtension(), L".png");
    EXPECT_EQ(back->GetCaption(), L"#112233");
    EXPECT_EQ(back->GetDescription(), L"d");
    EXPECT_EQ(back->LoadImage()->GetPixelColor(5, 5).rgbGreen, 0x22);
    back->ReleaseImage();
    fs::remove(IndexFile());
    loaded.Save();
    EXPECT_EQ(ReadAll(IndexFile()), file);
}

TEST_F(CollectionFileTest, SecondCopiesOfAColourRecordWin)
{
    FileBuilder file;
    file.Int32(7).Int32(1);
    file.Byte(ItemKindColor).Blob({}).Blob({}).Int32(0).Int32(0).Byte(0).Str(L"first").Str(L"").Str(L".bmp");
    file.Int32(150).Int32(150).Str(L"").Int32(0);
    file.Raw({1, 2, 3, 0}).Int32(0).Int32(1).Byte(0).Str(L"second").Str(L"").Str(L".png");
    CImageCache cache(m_options);
    LoadBytes(cache, file.bytes);
    ASSERT_EQ(cache.GetItems().size(), 1u);
    CImageItem* item = cache.GetItems()[0];
    EXPECT_EQ(item->GetState(), 1);
    EXPECT_EQ(item->GetFileExtension(), L".png");
    fs::remove(IndexFile());
    cache.Save();
    const Bytes saved = ReadAll(IndexFile());
    const std::vector<uint8_t> second = snap::Utf16LeBytesFromWide(L"second");
    EXPECT_NE(std::search(saved.begin(), saved.end(), second.begin(), second.end()), saved.end());
}

TEST_F(CollectionFileTest, OtherVersionsAndBadKindBytes)
{
    {
        FileBuilder file;
        file.Int32(6).Int32(1);
        AppendColourRecord(file, 0, L".png", {1, 2, 3, 0});
        CImageCache cache(m_options);
        LoadBytes(cache, file.bytes);
        EXPECT_TRUE(cache.GetItems().empty()) << "version 6 loads nothing";
    }
    {
        // Count 2, a bad kind byte 3: it uses up the first pass, the next byte is read as the
        // second record's kind, and the colour record after the count is never read.
        FileBuilder file;
        file.Int32(7).Int32(2).Byte(3);
        AppendColourRecord(file, 0, L".png", {10, 20, 30, 0});
        AppendColourRecord(file, 0, L".png", {40, 50, 60, 0});
        CImageCache cache(m_options);
        LoadBytes(cache, file.bytes);
        ASSERT_EQ(cache.GetItems().size(), 1u);
        EXPECT_EQ(dynamic_cast<CColorItem*>(cache.GetItems()[0])->GetColor(), RGB(10, 20, 30));
    }
}

TEST_F(CollectionFileTest, ItemsWhoseSourceFileWentStayAwayAndTheOthersKeepTheirSlots)
{
    SetLimit(L"10");
    {
        CImageCache cache(m_options);
        for (int i = 0; i < 3; ++i)
            AddSolid(cache);
        cache.Save();
    }
    fs::remove(Source(2));
    CImageCache cache(m_options);
    cache.Load();
    EXPECT_EQ(Slots(cache), (std::vector<int>{1, 3}));
    EXPECT_EQ(AddSolid(cache)->GetSlot(), 2);
}

TEST_F(CollectionFileTest, ItemWhosePreviewCannotBeMadeIsDroppedWithItsFile)
{
    std::ofstream(Source(1)) << "not a picture";
    FileBuilder file;
    file.Int32(7).Int32(1);
    AppendImageRecord(file, ImageRecord{});
    CImageCache cache(m_options);
    LoadBytes(cache, file.bytes);
    EXPECT_TRUE(cache.GetItems().empty());
    EXPECT_FALSE(fs::exists(Source(1)));
}

TEST_F(CollectionFileTest, PlantedExtensionsNeverReachAPath)
{
    SetLimit(L"20");
    // With a folder named like a source file, "sourceimage_001" + "/../../../victim.png"
    // would lead out of the data folder.
    fs::create_directory(m_folder / "sourceimage_001");
    const fs::path victim = fs::weakly_canonical(m_folder / "..") / ".." / "victim.png";
    PlaceSource(1);
    fs::copy_file(Source(1), victim, fs::copy_options::overwrite_existing);
    const std::wstring planted[] = {L"/../../../victim.png",
                                    L".png/../../victim",
                                    L"../victim.png",
                                    L".p-g",
                                    L".pngpng",
                                    L".xyz",
                                    L"",
                                    L"png",
                                    L".pn\u00e9"};
    for (const std::wstring& extension : planted)
    {
        PlaceSource(1);
        FileBuilder file;
        file.Int32(7).Int32(2);
        ImageRecord record;
        record.extension = extension;
        AppendImageRecord(file, record);
        AppendColourRecord(file, 0, extension, {1, 2, 3, 0});
        CImageCache cache(m_options);
        LoadBytes(cache, file.bytes);
        EXPECT_TRUE(cache.GetItems().empty()) << snap::Utf8FromWide(extension);
        cache.RemoveChecked();
    }
    EXPECT_TRUE(fs::exists(victim));
    fs::remove(victim);
}

TEST_F(CollectionFileTest, SlotsFromTheFileNeverShareAFile)
{
    SetLimit(L"20");
    PlaceSource(1);
    PlaceSource(5);
    FileBuilder file;
    file.Int32(7).Int32(4);
    AppendImageRecord(file, Record(1, L"first"));
    AppendImageRecord(file, Record(1, L"twin"));
    AppendColourRecord(file, 5, L".png", {1, 2, 3, 0}); // a colour never owns a slot
    AppendImageRecord(file, Record(0));
    CImageCache cache(m_options);
    LoadBytes(cache, file.bytes);
    ASSERT_EQ(cache.GetItems().size(), 2u);
    EXPECT_EQ(cache.GetItems()[0]->GetCaption(), L"first");
    EXPECT_EQ(cache.GetItems()[1]->GetSlot(), 0);
    cache.SetCurrentItem(cache.GetItems()[1]);
    cache.RemoveCurrent(true);
    EXPECT_TRUE(fs::exists(Source(5)));
    EXPECT_TRUE(fs::exists(Source(1)));
}

TEST_F(CollectionFileTest, DamagedFilesLoadWhatIsSound)
{
    SetLimit(L"20");
    PlaceSource(1);
    const Bytes huge{0xFF, 0xFF, 0xFF, 0x7F};
    const Bytes negative{0xF0, 0xFF, 0xFF, 0xFF};
    FileBuilder good;
    good.Int32(7).Int32(1);
    AppendColourRecord(good, 0, L".png", {9, 9, 9, 0});
    const struct
    {
        const char* what;
        Bytes bytes;
        size_t items;
    } cases[] = {
        {"nothing", {}, 0},
        {"a cut version", {7, 0}, 0},
        {"no count", {7, 0, 0, 0}, 0},
        {"a count without records", FileBuilder().Int32(7).Int32(5).bytes, 0},
        {"a negative count", FileBuilder().Int32(7).Raw(negative).bytes, 0},
        {"a huge count before one record",
         [&]
         {
             FileBuilder f;
             f.Int32(7).Raw(huge);
             AppendColourRecord(f, 0, L".png", {9, 9, 9, 0});
             return f.bytes;
         }(),
         1},
        {"a huge preview length", FileBuilder().Int32(7).Int32(1).Byte(1).Raw(huge).bytes, 0},
        {"a negative string length",
         [&]
         {
             FileBuilder f;
             f.Int32(7).Int32(1).Byte(1).Blob({}).Blob({}).Int32(0).Int32(0).Byte(1).Raw(negative);
             return f.bytes;
         }(),
         0},
        {"a huge string length after a sound record",
         [&]
         {
             FileBuilder f = good;
             f.bytes[4] = 2;
             f.Byte(1).Blob({}).Blob({}).Int32(0).Int32(0).Byte(1).Raw(huge).Raw({'a', 0});
             return f.bytes;
         }(),
         1},
        {"only bad kind bytes", FileBuilder().Int32(7).Int32(3).Raw({0, 9, 255}).bytes, 0},
    };
    for (const auto& c : cases)
    {
        CImageCache cache(m_options);
        LoadBytes(cache, c.bytes);
        EXPECT_EQ(cache.GetItems().size(), c.items) << c.what;
    }
}

TEST_F(CollectionFileTest, FileCutAtAnyByteLoadsTheCompleteRecords)
{
    SetLimit(L"20");
    // Where the first record ends: the size of the file of that item alone, as this
    // encoder writes it.
    size_t firstEnd = 0;
    {
        CImageCache cache(m_options);
        AddExampleItem(cache);
        ASSERT_EQ(cache.Save(), 0);
        firstEnd = ReadAll(IndexFile()).size();
    }
    {
        CImageCache cache(m_options);
        AddExampleItem(cache);
        cache.AddColor(0x445566);
        ASSERT_EQ(cache.Save(), 0);
    }
    const Bytes whole = ReadAll(IndexFile());
    const Bytes picture = ReadAll(Source(1));
    for (size_t cut = 0; cut < whole.size(); cut += (cut < firstEnd - 64 && cut > 64) ? 37 : 1)
    {
        // A cut file is set aside with the picture that no item read from it owns.
        for (const auto& entry : fs::directory_iterator(m_folder))
            if (entry.path().filename().string().find(".damaged-") != std::string::npos)
                fs::remove(entry.path());
        WriteAll(Source(1), picture);
        CImageCache cache(m_options);
        LoadBytes(cache, Bytes(whole.begin(), whole.begin() + long(cut)));
        EXPECT_EQ(cache.GetItems().size(), cut >= firstEnd ? 1u : 0u) << cut;
    }
    CImageCache cache(m_options);
    LoadBytes(cache, whole);
    EXPECT_EQ(cache.GetItems().size(), 2u);
}

TEST_F(CollectionFileTest, OversizedPreviewInTheFileIsMadeAgainFromTheSource)
{
    CxImage large = Solid(371, 154);
    std::vector<BYTE> png;
    ASSERT_TRUE(large.Encode(png, CXIMAGE_FORMAT_PNG));
    // The header claims 60000 x 60000: never decoded.
    Bytes bomb = png;
    const BYTE side[4] = {0, 0, 0xEA, 0x60};
    std::copy(side, side + 4, bomb.begin() + 16);
    std::copy(side, side + 4, bomb.begin() + 20);
    for (const Bytes& preview : {Bytes(png.begin(), png.end()), bomb})
    {
        PlaceSource(1, 740, 308);
        FileBuilder file;
        file.Int32(7).Int32(1);
        AppendImageRecord(file, Record(1, L"", preview));
        CImageCache cache(m_options);
        LoadBytes(cache, file.bytes);
        ASSERT_EQ(cache.GetItems().size(), 1u);
        EXPECT_EQ(cache.GetItems()[0]->GetPreview(370, 154)->GetWidth(), 370u);
        EXPECT_EQ(cache.GetItems()[0]->GetPreview(370, 154)->GetHeight(), 154u);
    }
}

// The small copies are decoded when first shown: saved before that, a loaded collection
// writes its file back byte for byte; a preview whose pixels do not decode (its header is
// sound) is made again from the source once it is shown.
TEST_F(CollectionFileTest, SmallCopiesWaitUntilShownAndGoBackAsTheyCame)
{
    fs::copy_file(CollectionFixture("one-image-item.bin"), IndexFile());
    PlaceSource(1);
    {
        CImageCache cache(m_options);
        cache.Load();
        ASSERT_EQ(cache.GetItems().size(), 1u);
        fs::remove(IndexFile());
        cache.Save();
        EXPECT_EQ(ReadAll(IndexFile()), ReadAll(CollectionFixture("one-image-item.bin")));
    }

    CxImage small = Solid(300, 100);
    std::vector<BYTE> png;
    ASSERT_TRUE(small.Encode(png, CXIMAGE_FORMAT_PNG));
    Bytes damaged(png.begin(), png.end());
    std::fill(damaged.begin() + 41, damaged.end() - 12, BYTE(0x5A));
    PlaceSource(1, 740, 308);
    FileBuilder file;
    file.Int32(7).Int32(1);
    AppendImageRecord(file, Record(1, L"", damaged));
    CImageCache cache(m_options);
    LoadBytes(cache, file.bytes);
    ASSERT_EQ(cache.GetItems().size(), 1u);
    const CxImage* preview = cache.GetItems()[0]->GetPreview(370, 154);
    ASSERT_TRUE(preview->IsValid());
    EXPECT_EQ(preview->GetWidth(), 370u) << "made from the 740 x 308 source";
}

// Captures are private data: the index and the source files are 0600 under the usual umask,
// also where an older version left them readable by others.
TEST_F(CollectionFileTest, IndexAndSourceFilesAreReadableByTheUserAlone)
{
    const mode_t previous = umask(022);
    const auto mode = [](const fs::path& path)
    {
        struct stat st
        {
        };
        EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
        return st.st_mode & 0777;
    };
    CImageCache cache(m_options);
    AddSolid(cache);
    EXPECT_EQ(cache.Save(), 0);
    EXPECT_EQ(mode(IndexFile()), 0600u);
    EXPECT_EQ(mode(Source(1)), 0600u);

    fs::permissions(IndexFile(), fs::perms(0644));
    fs::permissions(Source(1), fs::perms(0644));
    CxImage again = Solid(4, 4);
    ASSERT_TRUE(cache.GetItems()[0]->SetImage(&again));
    EXPECT_EQ(cache.Save(), 0);
    EXPECT_EQ(mode(IndexFile()), 0600u);
    EXPECT_EQ(mode(Source(1)), 0600u);
    umask(previous);
}

TEST_F(CollectionFileTest, FailedSaveKeepsThePreviousFile)
{
    CImageCache cache(m_options);
    AddSolid(cache);
    cache.Save();
    const Bytes before = ReadAll(IndexFile());
    AddSolid(cache, 300, 200);

    // A file-size limit below the new index makes its write fail part-way, as a full disk
    // would.
    FileSizeLimit limit(before.size() + 16);
    ASSERT_TRUE(limit.Holds());
    std::vector<std::wstring> said;
    snap::SetDebugOutputSink([&](std::wstring_view text) { said.emplace_back(text); });
    EXPECT_NE(cache.Save(), 0) << "a failed save is no success";
    snap::SetDebugOutputSink(nullptr);
    limit.Lift();

    ASSERT_EQ(said.size(), 1u);
    EXPECT_TRUE(said[0].starts_with(L"A file of the collection could not be written in " +
                                    m_folder.wstring() + L" (error "))
        << said[0];
    EXPECT_EQ(ReadAll(IndexFile()), before);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(m_folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names,
              (std::vector<std::string>{"ImageCache.bin", "sourceimage_001.png", "sourceimage_002.png"}))
        << "no half-written file is left behind";

    EXPECT_EQ(cache.Save(), 0);
    CImageCache loaded(m_options);
    loaded.Load();
    EXPECT_EQ(loaded.GetItems().size(), 2u);
}

TEST_F(CollectionFileTest, WithoutAPrivateDataFolderSavingFailsAndSaysSo)
{
    // A link in place of the collection folder: it is refused.
    const fs::path company = m_folder.parent_path();
    const fs::path elsewhere = company.parent_path() / "elsewhere";
    fs::remove_all(company);
    fs::create_directories(elsewhere);
    fs::create_directory_symlink(elsewhere, company);
    {
        CImageCache cache(m_options);
        ASSERT_TRUE(cache.GetFolder().IsEmpty());
        ASSERT_NE(AddSolid(cache), nullptr);
        std::vector<std::wstring> said;
        snap::SetDebugOutputSink([&](std::wstring_view text) { said.emplace_back(text); });
        EXPECT_NE(cache.Save(), 0);
        snap::SetDebugOutputSink(nullptr);
        ASSERT_FALSE(said.empty());
        EXPECT_TRUE(said.back().starts_with(L"A file of the collection could not be written: there is no "
                                            L"private collection folder (error "))
            << said.back();
    }
    EXPECT_TRUE(fs::is_empty(elsewhere));
    fs::remove(company);
    fs::remove_all(elsewhere);
}

// The PNG with a text chunk before its end, which our encoder never writes.
Bytes WithTextChunk(const Bytes& png)
{
    const Bytes data{'t', 'E', 'X', 't', 'k', 0, 'v'};
    uint32_t crc = 0xFFFFFFFFu;
    for (BYTE b : data)
    {
        crc ^= b;
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    crc ^= 0xFFFFFFFFu;
    Bytes chunk{0, 0, 0, BYTE(data.size() - 4)};
    chunk.insert(chunk.end(), data.begin(), data.end());
    for (int shift = 24; shift >= 0; shift -= 8)
        chunk.push_back(BYTE(crc >> shift));
    Bytes out = png;
    out.insert(out.end() - 12, chunk.begin(), chunk.end()); // before IEND
    return out;
}

// Saving writes the blobs of pictures that did not change as they were read, without encoding
// them again: the file's preview carries a chunk that our encoder would drop.
TEST_F(CollectionFileTest, PicturesThatDidNotChangeAreWrittenAsTheyWereRead)
{
    const Bytes original = ReadAll(CollectionFixture("one-image-item.bin"));
    const uint32_t length = Int32At(original, 9);
    const Bytes preview = WithTextChunk(Bytes(original.begin() + 13, original.begin() + 13 + long(length)));
    FileBuilder file;
    file.Raw(Bytes(original.begin(), original.begin() + 9)).Blob(preview);
    file.Raw(Bytes(original.begin() + 13 + long(length), original.end()));
    WriteAll(IndexFile(), file.bytes);
    PlaceSource(1);
    const Bytes fixture = file.bytes;
    CImageCache cache(m_options);
    cache.Load();
    ASSERT_EQ(cache.GetItems().size(), 1u);
    ASSERT_EQ(cache.Save(), 0);
    EXPECT_EQ(ReadAll(IndexFile()), fixture);

    // A new caption changes the texts alone.
    cache.GetItems()[0]->SetCaption(L"xyz");
    ASSERT_EQ(cache.Save(), 0);
    Bytes expected = fixture;
    const Bytes abc{'a', 0, 'b', 0, 'c', 0}, xyz{'x', 0, 'y', 0, 'z', 0};
    const auto at = std::search(expected.begin(), expected.end(), abc.begin(), abc.end());
    ASSERT_NE(at, expected.end());
    std::copy(xyz.begin(), xyz.end(), at);
    EXPECT_EQ(ReadAll(IndexFile()), expected);
}

// A damaged file is set aside under a dated name before a save could write over it, with the
// pictures that no item read from it owns; what was read is the collection.
TEST_F(CollectionFileTest, DamagedFileIsSetAsideWithThePicturesNoItemOwns)
{
    SetLimit(L"20");
    PlaceSource(1);
    PlaceSource(2);
    FileBuilder file;
    file.Int32(7).Int32(2);
    AppendImageRecord(file, Record(1, L"first"));
    AppendImageRecord(file, Record(2, L"second"));
    file.bytes.resize(file.bytes.size() - 3);
    const Bytes damaged = file.bytes, picture = ReadAll(Source(2));

    CImageCache cache(m_options);
    LoadBytes(cache, damaged);
    ASSERT_EQ(cache.GetItems().size(), 1u);
    EXPECT_EQ(cache.GetItems()[0]->GetCaption(), L"first");
    const fs::path kept(cache.GetSetAsideFile().str());
    EXPECT_EQ(kept.parent_path(), m_folder.parent_path());
    EXPECT_TRUE(kept.filename().string().starts_with("ImageCache.damaged-")) << kept;
    EXPECT_EQ(kept.extension(), ".bin");
    EXPECT_EQ(ReadAll(kept), damaged);
    EXPECT_FALSE(fs::exists(IndexFile()));
    EXPECT_TRUE(fs::exists(Source(1)));
    EXPECT_FALSE(fs::exists(Source(2)));
    std::vector<fs::path> asidePictures;
    for (const auto& entry : fs::directory_iterator(m_folder))
        if (entry.path().filename().string().starts_with("sourceimage_002.damaged-"))
            asidePictures.push_back(entry.path());
    ASSERT_EQ(asidePictures.size(), 1u);
    EXPECT_EQ(ReadAll(asidePictures[0]), picture);

    // New captures and saves leave both alone.
    ASSERT_NE(AddSolid(cache), nullptr);
    ASSERT_EQ(cache.Save(), 0);
    EXPECT_EQ(ReadAll(kept), damaged);
    EXPECT_EQ(ReadAll(asidePictures[0]), picture);

    // A sound file stays where it is.
    CImageCache again(m_options);
    again.Load();
    EXPECT_TRUE(again.GetSetAsideFile().IsEmpty());
    EXPECT_EQ(again.GetItems().size(), 2u);
}

// A count that does not match the records is damage as much as a cut: the file is set aside
// with the pictures that no item read from it owns, so that no new capture takes their names.
TEST_F(CollectionFileTest, ACountThatDoesNotMatchTheRecordsSetsTheFileAside)
{
    SetLimit(L"20");
    const struct
    {
        const char* what;
        uint32_t count;
        Bytes after; // after the two records
        std::vector<int> read, asideSlots;
    } cases[] = {
        {"a count below 0", 0xFFFFFFFFu, {}, {}, {1, 2}},
        {"a count of 0", 0, {}, {}, {1, 2}},
        {"a count below the records", 1, {}, {1}, {2}},
        {"a count above the records", 3, {}, {1, 2}, {}},
        {"bytes after the last record", 2, {ItemKindColor}, {1, 2}, {}},
        {"a sound file", 2, {}, {1, 2}, {}},
    };
    for (const auto& c : cases)
    {
        fs::remove_all(m_folder);
        m_folder = fs::path(GetCollectionFolder().str());
        // Pictures of two sizes, so that each has bytes of its own.
        PlaceSource(1, 640, 480);
        PlaceSource(2, 320, 200);
        const Bytes first = ReadAll(Source(1)), second = ReadAll(Source(2));
        FileBuilder file;
        file.Int32(7).Int32(c.count);
        AppendImageRecord(file, Record(1, L"first"));
        AppendImageRecord(file, Record(2, L"second"));
        file.Raw(c.after);

        CImageCache cache(m_options);
        LoadBytes(cache, file.bytes);
        EXPECT_EQ(Slots(cache), c.read) << c.what;
        const bool damaged = std::string(c.what) != "a sound file";
        EXPECT_EQ(cache.GetSetAsideFile().IsEmpty(), !damaged) << c.what;
        if (damaged)
        {
            EXPECT_EQ(ReadAll(fs::path(cache.GetSetAsideFile().str())), file.bytes) << c.what;
            EXPECT_FALSE(fs::exists(IndexFile())) << c.what;
        }
        // Every picture of the file is where an item of it or a set-aside name says, and a new
        // capture writes none of them over.
        const auto pictures = [&]
        {
            std::map<int, fs::path> aside;
            for (const auto& entry : fs::directory_iterator(m_folder))
            {
                const std::string name = entry.path().filename().string();
                if (name.starts_with("sourceimage_") && name.find(".damaged-") != std::string::npos)
                    aside[std::stoi(name.substr(12, 3))] = entry.path();
            }
            for (int slot : c.read)
                aside[slot] = Source(slot);
            return aside;
        };
        const auto before = pictures();
        std::vector<int> aside;
        for (const auto& [slot, path] : before)
            if (path != Source(slot))
                aside.push_back(slot);
        EXPECT_EQ(aside, c.asideSlots) << c.what;
        ASSERT_NE(AddSolid(cache, 20, 10), nullptr) << c.what;
        ASSERT_EQ(cache.Save(), 0);
        EXPECT_EQ(pictures(), before) << c.what;
        for (const auto& [slot, path] : before)
            EXPECT_EQ(ReadAll(path), slot == 1 ? first : second) << c.what << ": " << path;
    }
}

// Loading keeps every item of the file, also above a limit lowered meanwhile or the shipped
// one that stands in for damaged options: no picture is deleted, and each later add pushes
// out one oldest item.
TEST_F(CollectionFileTest, LoadingKeepsTheItemsAboveTheLimit)
{
    SetLimit(L"3");
    FileBuilder file;
    file.Int32(7).Int32(5);
    for (BYTE slot = 1; slot <= 5; ++slot)
    {
        PlaceSource(slot);
        AppendImageRecord(file, Record(slot));
    }
    {
        CImageCache read(m_options);
        CImageArchive archive(file.bytes.data(), file.bytes.size());
        EXPECT_TRUE(read.Serialize(archive, false));
        EXPECT_EQ(Slots(read), (std::vector<int>{1, 2, 3, 4, 5})) << "read on its own";
    }
    CImageCache cache(m_options);
    LoadBytes(cache, file.bytes);
    EXPECT_EQ(Slots(cache), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(SourceFiles().size(), 5u);
    ASSERT_NE(AddSolid(cache), nullptr);
    EXPECT_EQ(Slots(cache), (std::vector<int>{2, 3, 4, 5, 6}));
    EXPECT_FALSE(fs::exists(Source(1)));
    ASSERT_NE(AddSolid(cache), nullptr);
    EXPECT_EQ(Slots(cache), (std::vector<int>{3, 4, 5, 6, 1}));
}

// A file that is there but cannot be read loads nothing and is left as it is, and the pictures
// beside it keep their slots: a save would write over what the user still has.
TEST_F(CollectionFileTest, AFileThatCannotBeReadIsLeftAsItIs)
{
    const struct
    {
        const char* what;
        std::function<void(const fs::path&)> plant;
        bool rootReads;
    } cases[] = {
        {"a folder in its place", [](const fs::path& p) { fs::create_directory(p); }, false},
        {"a pipe in its place", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }, false},
        {"no permission",
         [](const fs::path& p)
         {
             WriteAll(p, FileBuilder().Int32(7).Int32(0).bytes);
             fs::permissions(p, fs::perms::none);
         },
         true},
    };
    for (const auto& c : cases)
    {
        if (c.rootReads && geteuid() == 0)
            continue; // root reads it all the same
        fs::remove_all(m_folder);
        m_folder = fs::path(GetCollectionFolder().str());
        PlaceSource(1);
        c.plant(IndexFile());
        // Older than the file: a sound file would free its slot.
        fs::last_write_time(Source(1), fs::last_write_time(IndexFile()) - std::chrono::seconds(60));
        const fs::file_type type = fs::symlink_status(IndexFile()).type();

        CImageCache cache(m_options);
        // A pipe that is opened waits for a writer: one is opened when the load hangs.
        auto loaded = std::async(std::launch::async, [&] { return cache.Load(); });
        if (loaded.wait_for(std::chrono::seconds(30)) != std::future_status::ready)
        {
            ADD_FAILURE() << c.what << ": the load waits";
            std::ofstream(IndexFile()) << "";
        }
        loaded.get();
        EXPECT_NE(cache.GetReadError(), 0u) << c.what;
        EXPECT_TRUE(cache.GetItems().empty()) << c.what;
        EXPECT_TRUE(cache.GetSetAsideFile().IsEmpty()) << c.what;
        EXPECT_EQ(fs::symlink_status(IndexFile()).type(), type) << c.what;
        CImageItem* added = AddSolid(cache);
        ASSERT_NE(added, nullptr) << c.what;
        EXPECT_EQ(added->GetSlot(), 2) << c.what;
    }

    // A missing file is no failure.
    fs::remove_all(m_folder);
    m_folder = fs::path(GetCollectionFolder().str());
    CImageCache cache(m_options);
    cache.Load();
    EXPECT_EQ(cache.GetReadError(), 0u);
}

// A picture that no loaded item owns may be a capture whose record never reached the file:
// its slot is not given away while it is not older than the file.
TEST_F(CollectionFileTest, UnownedPicturesNotOlderThanTheFileKeepTheirSlot)
{
    const struct
    {
        const char* what;
        bool index;
        int orphanAgeAgainstIndex; // seconds; + newer, - older
        int newSlot;
    } cases[] = {
        {"newer than the file", true, +5, 2},
        {"as old as the file", true, 0, 2},
        {"older than the file", true, -5, 1},
        {"with no file at all", false, 0, 2},
    };
    for (const auto& c : cases)
    {
        fs::remove_all(m_folder);
        m_folder = fs::path(GetCollectionFolder().str());
        if (c.index)
        {
            CImageCache empty(m_options);
            ASSERT_EQ(empty.Save(), 0);
        }
        PlaceSource(1);
        const Bytes orphan = ReadAll(Source(1));
        if (c.index)
            fs::last_write_time(Source(1), fs::last_write_time(IndexFile()) +
                                               std::chrono::seconds(c.orphanAgeAgainstIndex));
        CImageCache cache(m_options);
        cache.Load();
        CImageItem* item = AddSolid(cache, 20, 10);
        ASSERT_NE(item, nullptr) << c.what;
        EXPECT_EQ(item->GetSlot(), c.newSlot) << c.what;
        if (c.newSlot != 1)
        {
            EXPECT_EQ(ReadAll(Source(1)), orphan) << c.what;
        }
    }
}

// Every change of what the file keeps tells the change handler; loading tells it nothing.
TEST_F(CollectionFileTest, EveryChangeOfTheFileContentTellsTheChangeHandler)
{
    SetLimit(L"20");
    CImageCache cache(m_options);
    int told = 0;
    cache.SetChangeHandler([&] { ++told; });
    const fs::path picture = m_folder.parent_path().parent_path() / "edited.png";
    CxImage edited = Solid(30, 30, RGB(1, 2, 3));
    ASSERT_TRUE(edited.Save(picture.wstring().c_str(), CXIMAGE_FORMAT_PNG));
    const struct
    {
        const char* what;
        std::function<void()> change;
    } cases[] = {
        {"an add", [&] { AddSolid(cache); }},
        {"a colour", [&] { cache.AddColor(0x102030); }},
        {"a state", [&] { cache.SetItemState(cache.GetItems()[0], 1); }},
        {"a caption", [&] { cache.GetItems()[0]->SetDescription(L"described"); }},
        {"a text", [&] { cache.GetItems()[0]->SetText(L"text"); }},
        {"the order",
         [&] {
             cache.SetOrder({cache.GetItems()[1], cache.GetItems()[0]});
         }},
        {"a new picture",
         [&] { EXPECT_EQ(cache.ReloadItemImage(picture.wstring().c_str(), cache.GetItems()[0]), 1); }},
        {"a removal", [&] { cache.RemoveCurrent(true); }},
    };
    for (const auto& c : cases)
    {
        told = 0;
        c.change();
        EXPECT_GE(told, 1) << c.what;
    }
    ASSERT_EQ(cache.Save(), 0);
    CImageCache loaded(m_options);
    told = 0;
    loaded.SetChangeHandler([&] { ++told; });
    loaded.Load();
    EXPECT_EQ(loaded.GetItems().size(), 1u);
    EXPECT_EQ(told, 0);
}

// Without a way to the main thread, a picture that the capture worker could not write waits for
// the next save, which tells it once before its own.
TEST_F(CollectionFileTest, AWorkerWriteFailureWithoutTheLoopIsToldByTheNextSave)
{
    CImageCache cache(m_options);
    int told = 0;
    cache.SetWriteFailureHandler([&](const CString&, DWORD) { ++told; });
    auto image = std::make_shared<CxImage>(Solid(300, 200));

    FileSizeLimit limit(64);
    ASSERT_TRUE(limit.Holds());
    ASSERT_NE(cache.AddCapture(image, L".png"), nullptr);
    cache.Worker().WaitIdle();
    limit.Lift();

    EXPECT_EQ(told, 0) << "not from the worker's thread";
    EXPECT_EQ(cache.Save(), 0);
    EXPECT_EQ(told, 1);
    EXPECT_EQ(cache.Save(), 0);
    EXPECT_EQ(told, 1) << "once";
}

// A picture of a capture or the collection file that cannot be written (a full disk) is told
// to the failure handler with the folder.
TEST_F(CollectionFileTest, WriteFailuresAreToldWithTheFolder)
{
    CImageCache cache(m_options);
    std::vector<std::pair<CString, DWORD>> told;
    cache.SetWriteFailureHandler([&](const CString& folder, DWORD error)
                                 { told.emplace_back(folder, error); });
    ASSERT_NE(AddSolid(cache), nullptr);
    ASSERT_EQ(cache.Save(), 0);
    EXPECT_TRUE(told.empty());

    FileSizeLimit limit(64);
    ASSERT_TRUE(limit.Holds());
    CImageItem* big = AddSolid(cache, 300, 200);
    const int saveResult = cache.Save();
    limit.Lift();

    EXPECT_NE(big, nullptr) << "the capture stays in the collection for this run";
    EXPECT_NE(saveResult, 0);
    ASSERT_EQ(told.size(), 2u) << "the picture, then the collection file";
    for (const auto& [folder, error] : told)
    {
        EXPECT_EQ(folder, cache.GetFolder());
        EXPECT_NE(error, 0u);
    }
}

// A capture whose picture cannot be written (a full disk) keeps its picture for the run, as
// the failure's message says: copying, saving or printing it gets the picture, not an empty
// image. Both ways in: a file opened (written at once) and a capture (written by the worker,
// whose results the save takes in).
TEST_F(CollectionFileTest, APictureThatCannotBeWrittenStaysForTheRun)
{
    CImageCache cache(m_options);
    int told = 0;
    cache.SetWriteFailureHandler([&](const CString&, DWORD) { ++told; });
    FileSizeLimit limit(64);
    ASSERT_TRUE(limit.Holds());
    CImageItem* opened = AddSolid(cache, 300, 200, L".png");
    CImageItem* captured =
        cache.AddCapture(std::make_shared<CxImage>(Solid(200, 100, RGB(200, 30, 30))), L".png");
    cache.Worker().WaitIdle();
    limit.Lift();
    ASSERT_NE(opened, nullptr);
    ASSERT_NE(captured, nullptr);
    EXPECT_EQ(cache.Save(), 0);
    EXPECT_EQ(told, 2);

    const struct
    {
        CImageItem* item;
        DWORD width, height;
        COLORREF colour;
    } cases[] = {{opened, 300, 200, RGB(40, 90, 200)}, {captured, 200, 100, RGB(200, 30, 30)}};
    for (const auto& c : cases)
    {
        EXPECT_FALSE(c.item->SourceFileExists());
        const CxImage* image = c.item->LoadImage();
        ASSERT_TRUE(image->IsValid()) << c.width;
        EXPECT_EQ(image->GetWidth(), c.width);
        EXPECT_EQ(image->GetHeight(), c.height);
        const RGBQUAD pixel = image->GetPixelColor(7, 5);
        EXPECT_EQ(RGB(pixel.rgbRed, pixel.rgbGreen, pixel.rgbBlue), c.colour) << c.width;
        c.item->ReleaseImage();
        EXPECT_TRUE(c.item->ShareImage()->IsValid()) << c.width;
    }
}
