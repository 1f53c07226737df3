// The previewer's pictures decoded ahead on the worker: each handed over once, in its place,
// an undecodable or vanished file as an invalid picture; each told once when it is decoded,
// whether asked before or after; the size a PNG's header announces.
#include "previewer/PreviewDecoder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
// mkdtemp replaces the six X's in the string itself, so pattern holds the real folder name
// afterwards. On failure the path is empty, which the tests check before they write into it.
std::filesystem::path Folder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "preview-decoder-XXXXXX").string();
    return mkdtemp(pattern.data()) ? std::filesystem::path(pattern) : std::filesystem::path();
}

CString Wide(const std::filesystem::path& path)
{
    return CString(path.wstring().c_str());
}

// False if either the 24-bit image cannot be made or the file cannot be saved; the && skips saving
// an image that was not created.
bool WritePng(const std::filesystem::path& path, DWORD width, DWORD height)
{
    CxImage image;
    return image.Create(width, height, 24) && image.Save(path.wstring().c_str(), CXIMAGE_FORMAT_PNG);
}
} // namespace

TEST(PreviewDecoder, EachPictureInItsPlaceOnce)
{
    const std::filesystem::path folder = Folder();
    ASSERT_FALSE(folder.empty());
    ASSERT_TRUE(WritePng(folder / "wide.png", 7, 2));
    ASSERT_TRUE(WritePng(folder / "tall.png", 3, 9));
    // The temporary stream closes at the end of the statement, so the bytes are on disk before the
    // decoder is made.
    std::ofstream(folder / "junk.png") << "not a picture";
    // The expected result for each file; one that gives no picture is expected to report a size of
    // 0 x 0.
    const struct
    {
        const char* name;
        bool valid;
        DWORD width, height;
    } files[] = {{"wide.png", true, 7, 2},
                 {"junk.png", false, 0, 0},
                 {"missing.png", false, 0, 0},
                 {"tall.png", true, 3, 9}};
    std::vector<CString> paths;
    for (const auto& f : files)
        paths.push_back(Wide(folder / f.name));
    CPreviewDecoder decoder(paths);
    // Taken from the last: each waits for its own picture, whatever the worker is on.
    for (size_t i = std::size(files); i-- > 0;)
    {
        // Take passes on the future, and get below blocks until the worker has filled it. A file
        // that cannot be decoded still fills its future, with an invalid image, so the loop does
        // not hang on junk.png or missing.png.
        std::future<CxImage> picture = decoder.Take(i);
        ASSERT_TRUE(picture.valid()) << files[i].name;
        const CxImage image = picture.get();
        EXPECT_EQ(image.IsValid(), files[i].valid) << files[i].name;
        EXPECT_EQ(image.GetWidth(), files[i].width) << files[i].name;
        EXPECT_EQ(image.GetHeight(), files[i].height) << files[i].name;
        EXPECT_FALSE(decoder.Take(i).valid()) << files[i].name << ": handed over once";
    }
    // Index 4, one past the last picture, gives an invalid future too.
    EXPECT_FALSE(decoder.Take(std::size(files)).valid());
    std::filesystem::remove_all(folder);
}

TEST(PreviewDecoder, EndsWithPicturesNobodyTook)
{
    const std::filesystem::path folder = Folder();
    ASSERT_FALSE(folder.empty());
    ASSERT_TRUE(WritePng(folder / "a.png", 640, 480));
    {
        // Twenty entries for the same file, of which only the first is taken. The inner block ends
        // the decoder with the other nineteen futures unclaimed, before the folder is removed.
        CPreviewDecoder decoder(std::vector<CString>(20, Wide(folder / "a.png")));
        EXPECT_EQ(decoder.Take(0).get().GetWidth(), 640u);
    }
    std::filesystem::remove_all(folder);
}

TEST(PreviewDecoder, TellsOnceWhenEachPictureIsDecoded)
{
    const std::filesystem::path folder = Folder();
    ASSERT_FALSE(folder.empty());
    ASSERT_TRUE(WritePng(folder / "big.png", 2000, 2000));
    ASSERT_TRUE(WritePng(folder / "small.png", 4, 4));
    // Atomic because the worker may run the callbacks, and declared outside the block so that the
    // counters outlive the decoder.
    std::atomic<int> told[2] = {0, 0};
    {
        CPreviewDecoder decoder({Wide(folder / "big.png"), Wide(folder / "small.png")});
        // Asked while the big one is still being decoded, most likely; either way once.
        decoder.WhenDecoded(0, [&] { ++told[0]; });
        EXPECT_TRUE(decoder.Take(1).get().IsValid());
        // Ready to take is not yet counted decoded: asked now, it is told once, on the worker
        // or here, whichever is first.
        std::atomic<int> first{0};
        // Counted apart from told[1], so that the later check of told[1] sees the second asking
        // alone.
        decoder.WhenDecoded(1, [&] { ++first; });
        // Gives up after about 60 seconds, so a callback that is not called fails the test instead
        // of hanging it.
        for (int waited = 0; first == 0 && waited < 60000; waited += 10)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(first, 1);
        // Once told, it counts decoded: asked again, told at once, on this thread.
        const std::thread::id caller = std::this_thread::get_id();
        std::thread::id where;
        // Both checks follow without waiting: the callback must have run before WhenDecoded
        // returned.
        decoder.WhenDecoded(1, [&] { ++told[1], where = std::this_thread::get_id(); });
        EXPECT_EQ(told[1], 1);
        EXPECT_EQ(where, caller);
        EXPECT_TRUE(decoder.Take(0).get().IsValid());
        // Having the picture does not mean the callback has run, since the hand-over comes first;
        // hence a wait here as well.
        for (int waited = 0; told[0] == 0 && waited < 60000; waited += 10)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        decoder.WhenDecoded(7, [&] { ADD_FAILURE() << "no picture 7"; });
    }
    // Checked again once the decoder is gone, so a repeated call during its end would show.
    EXPECT_EQ(told[0], 1);
    EXPECT_EQ(told[1], 1);
    std::filesystem::remove_all(folder);
}

// Held between handing the picture over and counting it decoded: whoever asks then is told
// only once the picture is there, so that the window told takes it rather than finding
// nothing and waiting for good.
TEST(PreviewDecoder, WhoeverIsToldFindsThePictureReady)
{
    const std::filesystem::path folder = Folder();
    ASSERT_FALSE(folder.empty());
    ASSERT_TRUE(WritePng(folder / "shot.png", 5, 4));
    // held tells this thread that the worker has reached the hook; release lets the worker go on.
    std::promise<void> held, release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> told{0};
    std::atomic<bool> wasReady{false};
    {
        CPreviewDecoder decoder({Wide(folder / "shot.png")},
                                [&](size_t)
                                {
                                    held.set_value();
                                    released.wait();
                                });
        std::future<CxImage> picture = decoder.Take(0);
        // Only an EXPECT follows: returning early would skip release.set_value, and a worker that
        // reached the hook later would stay blocked in it.
        const bool reached =
            held.get_future().wait_for(std::chrono::seconds(60)) == std::future_status::ready;
        EXPECT_TRUE(reached) << "the decoder never reached the hand-over";
        decoder.WhenDecoded(0,
                            [&]
                            {
                                // A wait of zero seconds asks for the state without blocking.
                                // wasReady is written before told is raised, so once the loop
                                // below sees told change, wasReady is settled.
                                wasReady =
                                    picture.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
                                ++told;
                            });
        // Must come after WhenDecoded, so that the asking falls between the hand-over and the
        // counting.
        release.set_value();
        for (int waited = 0; told == 0 && waited < 20000; waited += 10)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(told, 1);
        EXPECT_TRUE(wasReady) << "told before the picture was handed over";
        // Only after the wait, because get empties the future that the callback looks at.
        EXPECT_EQ(picture.get().GetWidth(), 5u);
    }
    EXPECT_EQ(told, 1);
    std::filesystem::remove_all(folder);
}

TEST(PreviewDecoder, AnnouncedSizeIsThePngHeadersOnly)
{
    const std::filesystem::path folder = Folder();
    ASSERT_FALSE(folder.empty());
    // The width is 10000, or 0x2710, so it needs more than one byte of the header's field.
    ASSERT_TRUE(WritePng(folder / "wide.png", 70000 / 7, 3));
    CxImage bmp;
    ASSERT_TRUE(bmp.Create(5, 6, 24) &&
                bmp.Save((folder / "five.bmp").wstring().c_str(), CXIMAGE_FORMAT_BMP));
    std::ifstream in(folder / "wide.png", std::ios::binary);
    const std::string png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto write = [&](const char* name, std::string bytes)
    { std::ofstream(folder / name, std::ios::binary) << bytes; };
    // A PNG starts with an 8-byte signature, then the header chunk's length (4 bytes), its type
    // (4), the width (4) and the height (4), 24 bytes in all. The chunk's checksum comes later, so
    // the size is announced without it.
    write("header-only.png", png.substr(0, 24));
    // One byte less cuts off the last byte of the height.
    write("cut.png", png.substr(0, 23));
    std::string zero = png;
    // Bytes 16 to 19 are the width, so the file claims a width of 0.
    zero[16] = zero[17] = zero[18] = zero[19] = 0;
    write("zero-wide.png", zero);
    std::string huge = png;
    // Byte 20 is the highest of the height's four: 3 becomes 0x80000003, or 2147483651, more than
    // a LONG holds.
    huge[20] = char(0x80);
    write("too-tall.png", huge);
    std::string other = png;
    // Bytes 12 to 15 are the chunk type; IHDR becomes iHDR, which is another type.
    other[12] = 'i';
    write("no-header-chunk.png", other);
    const struct
    {
        const char* name;
        bool announced;
        LONG width, height;
    } files[] = {{"wide.png", true, 10000, 3},  {"header-only.png", true, 10000, 3},
                 {"cut.png", false, 0, 0},      {"zero-wide.png", false, 0, 0},
                 {"too-tall.png", false, 0, 0}, {"no-header-chunk.png", false, 0, 0},
                 {"five.bmp", false, 0, 0},     {"missing.png", false, 0, 0}};
    for (const auto& f : files)
    {
        const std::optional<SIZE> size = CPreviewDecoder::AnnouncedSize(Wide(folder / f.name));
        ASSERT_EQ(size.has_value(), f.announced) << f.name;
        if (size)
        {
            EXPECT_EQ(size->cx, f.width) << f.name;
            EXPECT_EQ(size->cy, f.height) << f.name;
        }
    }
    std::filesystem::remove_all(folder);
}
