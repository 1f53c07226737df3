/*
 * Tests an image collection from the outside: which items it keeps, which files it leaves on disk,
 * what it tells listeners and who owns the pixels it hands out. Most tests build a CImageCache on
 * the fixture's options, add pictures with AddSolid, then compare slot numbers, source files and
 * the events that RecordingListener writes into m_log. A slot ties an item to its file, so slot 3
 * means sourceimage_003. The log and the folder outlive a single step, so tests clear m_log before
 * the step they measure, and loops that reuse the folder tidy it between cases. The last tests
 * cover captures whose files a worker writes, where WaitIdle must come before the disk is read.
 */
#include "tests/capture/CollectionFixture.h"

#include "capture/CxImageEx.h"

#include "platform/win32/headless/TextConv.h"
#include "tests/support/CStringPrint.h"

#include <atomic>
#include <fstream>
#include <future>
#include <thread>

namespace fs = std::filesystem;

TEST_F(CollectionTest, AtTheLimitTheOldestItemAndItsFileGoQuietly)
{
    // The limit is three here, so three adds fill the collection and the fourth is the first to
    // push an item out.
    CImageCache cache(m_options);
    RecordingListener listener(1, m_log);
    cache.AddListener(&listener);
    CImageItem* first = AddSolid(cache);
    AddSolid(cache);
    AddSolid(cache);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Slots(cache), (std::vector<int>{1, 2, 3}));
    m_log.clear();

    CImageItem* fourth = AddSolid(cache);
    ASSERT_NE(fourth, nullptr);
    EXPECT_EQ(cache.GetItems().size(), 3u);
    // No pin holds the first item, so its pointer serves only as a value to look up from here on
    // and is not dereferenced.
    EXPECT_EQ(cache.IndexOf(first), -1);
    // One event only: an item pushed out by the limit sends no "removed". The new item also
    // becomes current without a "current" event.
    EXPECT_EQ(m_log, (std::vector<CacheEvent>{{1, "added", fourth}}));
    EXPECT_EQ(cache.GetCurrentItem(), fourth);
    // The new image took its slot while the oldest still held slot 1.
    EXPECT_EQ(Slots(cache), (std::vector<int>{2, 3, 4}));
    EXPECT_EQ(SourceFiles(), (std::vector<std::string>{"sourceimage_002.png", "sourceimage_003.png",
                                                       "sourceimage_004.png"}));

    // The freed slot is used again.
    AddSolid(cache);
    // Slot 1 became free once the fourth item had taken 4, so the fifth takes 1 and pushes out
    // slot 2. The list stays in order of age, not of slot.
    EXPECT_EQ(Slots(cache), (std::vector<int>{3, 4, 1}));
}

TEST_F(CollectionTest, APinnedItemPushedOutAtTheLimitKeepsItsFileAndSlotUntilItsLastPinGoes)
{
    CImageCache cache(m_options);
    RecordingListener listener(1, m_log);
    cache.AddListener(&listener);
    CImageItem* first = AddSolid(cache, 8, 6);
    AddSolid(cache);
    AddSolid(cache);
    // Three holders come from two Pin calls: pin and its copy share one, second has its own. The
    // item may go only when all three are released.
    std::shared_ptr<const void> pin = cache.Pin(first);
    std::shared_ptr<const void> copy = pin;
    std::shared_ptr<const void> second = cache.Pin(first);
    ASSERT_NE(pin, nullptr);
    ASSERT_NE(second, nullptr);
    m_log.clear();

    // It leaves the collection as any oldest item does: told, not saved, limit kept.
    CImageItem* fourth = AddSolid(cache);
    EXPECT_EQ(cache.IndexOf(first), -1);
    EXPECT_EQ(m_log, (std::vector<CacheEvent>{{1, "added", fourth}}));
    EXPECT_EQ(Slots(cache), (std::vector<int>{2, 3, 4})) << "no new picture takes the pinned one's slot";
    ASSERT_EQ(cache.Save(), 0);
    {
        // A second collection on the same options reads what was just saved. Slot 1 is missing
        // from it although its file is still on disk, because the waiting item is no longer part
        // of the collection.
        CImageCache loaded(m_options);
        loaded.Load();
        EXPECT_EQ(Slots(loaded), (std::vector<int>{2, 3, 4}));
    }
    // Its picture is still there to be read.
    CxImage read;
    // The pins keep the item itself alive as well as its file, so the pointer may still be used
    // after the item has left the collection.
    EXPECT_TRUE(first->CopyImage(read));
    EXPECT_EQ(read.GetWidth(), 8u);
    AddSolid(cache);
    // Slots 2, 3 and 4 are in use and the pinned item still holds 1, so the new picture takes 5.
    // Slot 2 is then pushed out.
    EXPECT_EQ(Slots(cache), (std::vector<int>{3, 4, 5}));

    pin.reset();
    second.reset();
    EXPECT_TRUE(fs::exists(Source(1))) << "a copy of a pin still holds it";
    copy.reset();
    EXPECT_FALSE(fs::exists(Source(1)));
    // Nothing pinned slot 2, so its file went as soon as the limit pushed it out, without waiting
    // for the pins on slot 1.
    EXPECT_FALSE(fs::exists(Source(2)));
    AddSolid(cache);
    // Slots 1 and 2 are both free now and the smaller is taken. Slot 3 leaves as the oldest.
    EXPECT_EQ(Slots(cache), (std::vector<int>{4, 5, 1})) << "the slot is free again";
}

// A pin only delays a removal. The choice made in RemoveCurrent, to delete the file or keep it, is
// remembered and carried out later, even when the collection is destroyed before the pin.
TEST_F(CollectionTest, APinnedItemRemovedGoesAsItsRemovalSaidWhenItsPinGoesOrTheCollectionDoes)
{
    const struct
    {
        const char* how;
        bool deleteFile;
        bool pinOutlivesCollection;
    } cases[] = {
        {"removed with its file, pin released", true, false},
        {"removed keeping its file, pin released", false, false},
        {"removed with its file, collection gone first", true, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.how);
        std::shared_ptr<const void> pin;
        {
            CImageCache cache(m_options);
            CImageItem* item = AddSolid(cache);
            pin = cache.Pin(item);
            ASSERT_NE(pin, nullptr);
            cache.RemoveCurrent(c.deleteFile);
            EXPECT_TRUE(cache.GetItems().empty());
            // The file is there in every case at this point, even when its deletion was asked for,
            // because the pin is still held.
            EXPECT_TRUE(fs::exists(Source(1)));
            // The pin returned here dies at the end of the statement. The item goes on waiting
            // because the first pin still holds it.
            EXPECT_NE(cache.Pin(item), nullptr) << "a removed item that waits is pinned again";
            if (!c.pinOutlivesCollection)
                pin.reset();
        }
        // Does nothing in the cases that released the pin inside the block. In the last case it is
        // the release that comes after the collection's end.
        pin.reset();
        EXPECT_EQ(fs::exists(Source(1)), !c.deleteFile);
        // Clears the kept file so that the next case starts without a file in slot 1. Removing a
        // file that is already gone is no error here.
        fs::remove(Source(1));
    }
}

TEST_F(CollectionTest, OnlyItemsOfTheCollectionArePinned)
{
    CImageCache cache(m_options);
    CImageCache other(m_options);
    CImageItem* theirs = AddSolid(other);
    // The item is a valid one but belongs to another collection, so the answer is a null pin, the
    // same as for a null item.
    EXPECT_EQ(cache.Pin(theirs), nullptr);
    EXPECT_EQ(cache.Pin(nullptr), nullptr);
    CImageItem* colour = cache.AddColor(0x102030);
    // A colour item has no source file, yet it can be pinned like a picture.
    EXPECT_NE(cache.Pin(colour), nullptr);
}

// The option may hold zero or less, but the item being added is never pushed out by its own
// arrival, so one item always remains.
TEST_F(CollectionTest, LimitAtZeroOrBelowKeepsOneItem)
{
    for (const wchar_t* limit : {L"0", L"-5"})
    {
        SetLimit(limit);
        CImageCache cache(m_options);
        for (int i = 0; i < 3; ++i)
            ASSERT_NE(AddSolid(cache), nullptr);
        EXPECT_EQ(cache.GetItems().size(), 1u) << limit;
        EXPECT_EQ(SourceFiles().size(), 1u) << limit;
        // Empties the folder so that the file count for the next limit starts from nothing.
        fs::remove_all(m_folder);
        GetCollectionFolder();
    }
}

TEST_F(CollectionTest, LoweredLimitRemovesOneItemPerAdd)
{
    SetLimit(L"10");
    CImageCache cache(m_options);
    for (int i = 0; i < 10; ++i)
        AddSolid(cache);
    // The options change after the collection was built and filled, and the next add already uses
    // the new limit.
    SetLimit(L"3");
    AddSolid(cache);
    // The add makes eleven items and removes just one, so ten remain although the limit is 3. Only
    // the oldest, slot 1, is gone.
    EXPECT_EQ(cache.GetItems().size(), 10u);
    EXPECT_EQ(cache.GetItems().front()->GetSlot(), 2);
}

TEST_F(CollectionTest, LimitIsReadAsANumberAndCapped)
{
    // Numbers above 254 are cut to 254, even one too large for 32 bits. A number too large for 64
    // bits counts as no number and gives 30, as do empty text, words and "12x", whose leading
    // digits are not used. Negative values come back unchanged; the floor of one item is applied
    // when adding, not here.
    const struct
    {
        const wchar_t* option;
        int limit;
    } cases[] = {{L"3", 3},
                 {L"254", 254},
                 {L"255", 254},
                 {L"1000", 254},
                 {L"99999999999", 254},
                 {L"99999999999999999999", 30},
                 {L"-7", -7},
                 {L"", 30},
                 {L"many", 30},
                 {L"12x", 30}};
    CImageCache cache(m_options);
    for (const auto& c : cases)
    {
        SetLimit(c.option);
        EXPECT_EQ(cache.GetMaxItems(), c.limit) << snap::Utf8FromWide(c.option);
    }
}

// The collection and its items read the options they are given, not those of the application
// object.
TEST_F(CollectionTest, TheGivenOptionsServeNotTheApplications)
{
    // The application's options and the given ones hold different values, so each check below
    // shows which of the two was read: limit 5 against 2, and colour format 7 against the default.
    SetLimit(L"5");
    SetColorFormat(L"7");
    CCaptureToolOptions given(true);
    given.SetValue(L"//ToolOptions/HidedSection/ImagesInFilmStrip", _variant_t(L"2"));
    CImageCache cache(&given);
    EXPECT_EQ(cache.GetMaxItems(), 2);
    EXPECT_EQ(cache.AddColor(0x0000FF)->GetCaption(), L"#0000FF")
        << "the shipped format, not the application's";
    EXPECT_EQ(CImageCache(m_options).GetMaxItems(), 5);
}

TEST_F(CollectionTest, AtTheHighestLimitEveryItemKeepsAFileOfItsOwn)
{
    SetLimit(L"1000");
    CImageCache cache(m_options);
    // The 255th add finds 1 to 254 taken and uses 255 before slot 1 is freed; the 256th then takes
    // 1. Both go past the limit, so the slots have to wrap round without two items sharing a file.
    for (int i = 0; i < 256; ++i)
        ASSERT_NE(AddSolid(cache, 2, 2), nullptr) << i;
    EXPECT_EQ(cache.GetItems().size(), 254u);
    std::vector<int> slots = Slots(cache);
    // Sorting puts equal slots side by side, which is what adjacent_find needs to see a duplicate.
    std::sort(slots.begin(), slots.end());
    EXPECT_EQ(std::adjacent_find(slots.begin(), slots.end()), slots.end()) << "no slot twice";
    EXPECT_GE(slots.front(), 1);
    EXPECT_EQ(SourceFiles().size(), 254u);
    for (const CImageItem* item : cache.GetItems())
        EXPECT_TRUE(const_cast<CImageItem*>(item)->SourceFileExists()) << int(item->GetSlot());
}

TEST_F(CollectionTest, NewImageTakesTheSmallestFreeSlot)
{
    SetLimit(L"10");
    CImageCache cache(m_options);
    for (int i = 0; i < 4; ++i)
        AddSolid(cache);
    // Index 2 is the third item, which holds slot 3. Its removal leaves a gap in the middle of the
    // range.
    cache.SetCurrentItem(cache.GetItems()[2]);
    cache.RemoveCurrent(true);
    ASSERT_EQ(Slots(cache), (std::vector<int>{1, 2, 4}));
    EXPECT_FALSE(fs::exists(Source(3)));

    CImageItem* item = AddSolid(cache);
    // The gap is filled before slot 5 is used, but the new item still goes to the end of the list.
    EXPECT_EQ(item->GetSlot(), 3);
    EXPECT_EQ(item->GetSourceFilePath(), cache.GetFolder() + L"sourceimage_003.png");
    EXPECT_TRUE(fs::exists(Source(3)));
    EXPECT_EQ(cache.FindFreeSlot(), 5);
}

TEST_F(CollectionTest, ExtensionComesFromTheProfileOnlyWhenItIsAFileExtension)
{
    // Eleven cases run against a limit of 10, so the last add pushes out the first item, which has
    // been checked by then.
    SetLimit(L"10");
    // An extension given by the caller is used as it stands, letter case included, when it names a
    // known image type. Anything else, such as a path, a space, a doubled or unknown extension or
    // a lone dot, falls back to what the profile of the capture mode gives.
    const struct
    {
        long mode;
        const wchar_t* given;
        const wchar_t* extension;
        int format;
    } cases[] = {
        {133, L"", L".png", CXIMAGE_FORMAT_PNG},       // through "<ByDefault>"
        {135, L"", L".jpg", CXIMAGE_FORMAT_JPG},       // the rectangle profile's, by its entry's name
        {132, L"", L".bmp", CXIMAGE_FORMAT_BMP},       // a target type that is no extension
        {135, L".JPEG", L".JPEG", CXIMAGE_FORMAT_JPG}, // an opened file's own
        {133, L".tif", L".tif", CXIMAGE_FORMAT_TIF},
        {133, L"/../../evil.png", L".png", CXIMAGE_FORMAT_PNG},
        {133, L".png/x", L".png", CXIMAGE_FORMAT_PNG},
        {133, L".pn g", L".png", CXIMAGE_FORMAT_PNG},
        {133, L".pngpng", L".png", CXIMAGE_FORMAT_PNG},
        {133, L".xyz", L".png", CXIMAGE_FORMAT_PNG},
        {133, L".", L".png", CXIMAGE_FORMAT_PNG},
    };
    CImageCache cache(m_options);
    for (const auto& c : cases)
    {
        // The profile is looked up when the item is added, so the mode must be set before each
        // add.
        SetCaptureMode(c.mode);
        CImageItem* item = AddSolid(cache, 8, 6, c.given);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->GetFileExtension(), c.extension) << snap::Utf8FromWide(c.given);
        const CString path = item->GetSourceFilePath();
        // The path must start with the collection's folder whatever text was given, including the
        // one with "/../" in it.
        EXPECT_EQ(path.Left(cache.GetFolder().GetLength()), cache.GetFolder());
        EXPECT_EQ(GetImageTypeOfFile(path),
                  c.format == CXIMAGE_FORMAT_PNG || c.format == CXIMAGE_FORMAT_BMP ||
                          c.format == CXIMAGE_FORMAT_JPG || c.format == CXIMAGE_FORMAT_TIF
                      ? c.format
                      : -1)
            << snap::Utf8FromWide(path.str());
    }
    EXPECT_FALSE(fs::exists(m_folder.parent_path().parent_path() / "evil.png"));
}

TEST_F(CollectionTest, PreviewAndThumbnailFitTheirBoxesAndNeverGrow)
{
    // The picture is scaled by one factor to fit the box, fractions are cut off and no side falls
    // below 1. For 640 x 480 the preview is 640 * 154 / 480 = 205.3, so 205 x 154, and the
    // thumbnail is 150 x 112 from 112.5. For 2000 x 10 the height 1.85 becomes 1. The 100 x 50
    // picture fits both boxes already and keeps its size.
    const struct
    {
        DWORD width, height, previewWidth, previewHeight, thumbWidth, thumbHeight;
    } cases[] = {
        {740, 308, 370, 154, 150, 62},
        {100, 50, 100, 50, 100, 50},
        {300, 600, 77, 154, 75, 150},
        {640, 480, 205, 154, 150, 112},
        {1000, 1000, 154, 154, 150, 150},
        // A thin strip keeps at least one row or column rather than becoming no picture,
        // which would make the collection refuse the capture.
        {4000, 1, 370, 1, 150, 1},
        {2000, 10, 370, 1, 150, 1},
        {1, 3000, 1, 154, 1, 150},
    };
    CImageCache cache(m_options);
    for (const auto& c : cases)
    {
        CImageItem* item = AddSolid(cache, c.width, c.height);
        ASSERT_NE(item, nullptr);
        const CxImage* preview = item->GetPreview(370, 154);
        const CxImage* thumbnail = item->GetThumbnail(150, 150);
        EXPECT_EQ(preview->GetWidth(), c.previewWidth) << c.width << "x" << c.height;
        EXPECT_EQ(preview->GetHeight(), c.previewHeight) << c.width << "x" << c.height;
        EXPECT_EQ(thumbnail->GetWidth(), c.thumbWidth) << c.width << "x" << c.height;
        EXPECT_EQ(thumbnail->GetHeight(), c.thumbHeight) << c.width << "x" << c.height;
        // AddSolid's pictures have blue 200, and scaling a single colour must not change it.
        EXPECT_EQ(preview->GetPixelColor(0, 0).rgbBlue, 200);
        EXPECT_EQ(item->GetWidth(), LONG(c.width));
        EXPECT_EQ(item->GetHeight(), LONG(c.height));
        item->ReleasePreview();
        item->ReleaseThumbnail();
    }
}

TEST_F(CollectionTest, FullImageIsInMemoryOnlyWhileHeld)
{
    CImageCache cache(m_options);
    CImageItem* item = AddSolid(cache, 64, 32);
    ASSERT_NE(item, nullptr);
    // What the item uses with no full image in memory; the later checks are measured against this.
    const size_t idle = item->GetMemorySize();

    CxImage* image = item->LoadImage();
    ASSERT_TRUE(image->IsValid());
    EXPECT_EQ(image->GetWidth(), 64u);
    EXPECT_EQ(item->GetMemorySize(), idle + image->GetSize() + sizeof(CxImage));
    // This call is a hold of its own, so two releases are now owed.
    EXPECT_EQ(item->LoadImage(), image) << "a second holder gets the same image";

    // While held, the file is not read again.
    fs::remove(Source(1));
    item->ReleaseImage();
    // One hold was left after the release above, so the same image comes back without the deleted
    // file being needed. This raises the count to two again, and the two releases below bring it
    // to zero.
    EXPECT_EQ(item->LoadImage(), image);
    EXPECT_TRUE(image->IsValid());
    item->ReleaseImage();
    item->ReleaseImage();
    EXPECT_EQ(item->GetMemorySize(), idle);

    // Released: the next holder reads the (now missing) file.
    CxImage* again = item->LoadImage();
    // A failed read still gives a non-null image, only an invalid one. Callers must test IsValid,
    // not the pointer.
    EXPECT_FALSE(again->IsValid());
    item->ReleaseImage();
    item->ReleaseImage(); // one too many changes nothing
    EXPECT_EQ(item->GetMemorySize(), idle);
}

TEST_F(CollectionTest, WorkerThreadsShareTheFullImageThroughTheLockCount)
{
    CImageCache cache(m_options);
    CImageItem* item = AddSolid(cache, 40, 30);
    // The baseline is taken before the threads start, while nobody holds the image.
    const size_t idle = item->GetMemorySize();
    std::atomic<int> bad{0};
    // Each pass takes one hold and gives it back. When the other thread holds nothing, the release
    // frees the image and the next LoadImage reads the file again, so loading, sharing and freeing
    // all happen under contention.
    auto worker = [&]
    {
        for (int i = 0; i < 300; ++i)
        {
            CxImage* image = item->LoadImage();
            if (!image->IsValid() || image->GetPixelColor(39, 29).rgbBlue != 200 || item->GetWidth() != 40)
                ++bad;
            item->ReleaseImage();
        }
    };
    // While both workers run, this thread keeps asking for the memory size, which depends on
    // whether the image is loaded at that moment.
    std::thread print(worker), pdf(worker);
    for (int i = 0; i < 300; ++i)
        item->GetMemorySize();
    // Both threads must be finished before the memory is compared, since either could still hold
    // the image.
    print.join();
    pdf.join();
    EXPECT_EQ(bad, 0);
    EXPECT_EQ(item->GetMemorySize(), idle) << "the last release freed the image";
}

TEST_F(CollectionTest, RemovedItemsImageStaysWithTheWorkerThatHoldsIt)
{
    CImageCache cache(m_options);
    AddSolid(cache, 40, 30);
    // The two threads take turns through this value: 1 means the worker has its image, 2 means the
    // item has been removed.
    std::atomic<int> stage{0};
    std::atomic<int> bad{0};
    // The item pointer is copied into the lambda on the main thread, so the worker never asks the
    // collection for it.
    std::thread worker(
        [&, item = cache.GetCurrentItem()]
        {
            const std::shared_ptr<const CxImage> image = item->ShareImage();
            // Set only after ShareImage has returned. Were it set earlier, the item could be
            // destroyed while the worker was still asking it for the image.
            stage = 1;
            // Reads on while the main thread removes the item, and after.
            for (int pass = 0; stage != 2 || pass < 3; ++pass)
                for (long y = 0; y < 30; ++y)
                    for (long x = 0; x < 40; ++x)
                        if (image->GetPixelColor(x, y).rgbBlue != 200)
                            ++bad;
        });
    while (stage != 1)
        std::this_thread::yield();
    // Only the pixels outlive this call. The worker holds the image and not the item, so the item
    // and its file go at once, unlike with a pin.
    cache.RemoveCurrent(true);
    stage = 2;
    worker.join();
    EXPECT_EQ(bad, 0);
    EXPECT_TRUE(cache.GetItems().empty());
    EXPECT_FALSE(fs::exists(Source(1)));

    // A colour's swatch is shared the same way.
    CImageItem* colour = cache.AddColor(0x102030);
    const std::shared_ptr<const CxImage> swatch = colour->ShareImage();
    cache.RemoveCurrent(true);
    // The last pixel of the 150 x 150 swatch is read after its item is gone; 0x10 is the red part
    // of 0x102030.
    EXPECT_EQ(swatch->GetPixelColor(149, 149).rgbRed, 0x10);
}

TEST_F(CollectionTest, SharedImageIsTheHeldOneUntilTheItemGetsANewImage)
{
    CImageCache cache(m_options);
    CImageItem* item = AddSolid(cache, 40, 30);
    const size_t idle = item->GetMemorySize();
    const std::shared_ptr<const CxImage> first = item->ShareImage();
    ASSERT_TRUE(first->IsValid());
    EXPECT_EQ(item->ShareImage(), first) << "two workers share one copy";
    // LoadImage hands out the very image the worker shares instead of reading a second copy from
    // the file.
    EXPECT_EQ(item->LoadImage(), first.get());
    item->ReleaseImage();
    EXPECT_EQ(item->GetMemorySize(), idle) << "what only workers hold is not the item's memory";

    // A new image while a worker holds the old one: the worker keeps the old pixels, every
    // later reader gets the new ones.
    CxImage red = Solid(40, 30, RGB(250, 0, 0));
    // Only a worker's share exists at this point, and that does not delay the change: the next
    // reader already gets red.
    ASSERT_TRUE(item->SetImage(&red));
    EXPECT_EQ(first->GetPixelColor(0, 0).rgbBlue, 200);
    const std::shared_ptr<const CxImage> second = item->ShareImage();
    EXPECT_NE(second, first);
    EXPECT_EQ(second->GetPixelColor(0, 0).rgbRed, 250);
    EXPECT_EQ(item->LoadImage()->GetPixelColor(0, 0).rgbRed, 250);
    item->ReleaseImage();

    // Held by the main thread when the new image comes: that holder keeps the old one.
    CxImage* held = item->LoadImage();
    CxImage green = Solid(40, 30, RGB(0, 250, 0));
    ASSERT_TRUE(item->SetImage(&green));
    EXPECT_EQ(item->ShareImage().get(), held) << "the held image until it is released";
    EXPECT_EQ(held->GetPixelColor(0, 0).rgbRed, 250);
    item->ReleaseImage();
    // The last hold is gone, so this reads the item afresh and finds the green picture.
    EXPECT_EQ(item->ShareImage()->GetPixelColor(0, 0).rgbGreen, 250);
}

TEST_F(CollectionTest, CopyImageIsTheCallersOwnAndReadsTheFileWithoutKeepingIt)
{
    CImageCache cache(m_options);
    CImageItem* item = AddSolid(cache, 40, 30);
    const size_t idle = item->GetMemorySize();

    // Nothing held: read from the file into the copy, which nobody else sees.
    CxImage mine;
    ASSERT_TRUE(item->CopyImage(mine));
    EXPECT_EQ(mine.GetWidth(), 40u);
    EXPECT_EQ(mine.GetPixelColor(39, 29).rgbBlue, 200);
    EXPECT_EQ(item->GetMemorySize(), idle) << "the item keeps nothing";
    // Painting on the copy must not reach the item: its pixel still shows blue 200, not the 3
    // written here.
    mine.SetPixelColor(0, 0, RGB(1, 2, 3));
    EXPECT_EQ(item->ShareImage()->GetPixelColor(0, 0).rgbBlue, 200);

    // Held by a worker after a new image came: the copy is of the held pixels.
    const std::shared_ptr<const CxImage> held = item->ShareImage();
    // This hold is what keeps the old pixels in place after SetImage. With the worker's share
    // alone, later readers would get the red picture, as the test before this one shows.
    CxImage* loaded = item->LoadImage();
    CxImage red = Solid(40, 30, RGB(250, 0, 0));
    ASSERT_TRUE(item->SetImage(&red));
    CxImage copy;
    ASSERT_TRUE(item->CopyImage(copy));
    // Different addresses show that the pixels themselves were copied, not just a reference to
    // them.
    EXPECT_NE(copy.GetBits(0), loaded->GetBits(0));
    EXPECT_EQ(copy.GetPixelColor(0, 0).rgbBlue, 200);
    item->ReleaseImage();

    // A colour's swatch; a capture whose file is gone.
    CxImage swatch;
    ASSERT_TRUE(cache.AddColor(0x102030)->CopyImage(swatch));
    EXPECT_EQ(swatch.GetPixelColor(149, 149).rgbRed, 0x10);
    CImageItem* lost = AddSolid(cache, 8, 6);
    const fs::path file = Source(lost->GetSlot());
    ASSERT_TRUE(fs::remove(file));
    CxImage none;
    // With no image in memory and no file to read, the copy reports failure and the target stays
    // invalid.
    EXPECT_FALSE(lost->CopyImage(none));
    EXPECT_FALSE(none.IsValid());
}

TEST_F(CollectionTest, AddRefusesAnItemWithoutAPreviewAndTellsNobody)
{
    CImageCache cache(m_options);
    RecordingListener listener(1, m_log);
    cache.AddListener(&listener);
    // An image that was never created is invalid. It and a null pointer are both answered with
    // nullptr, and neither leaves a file, an item or an event behind.
    CxImage invalid;
    EXPECT_EQ(cache.AddImage(&invalid, L".png"), nullptr);
    EXPECT_EQ(cache.AddImage(nullptr, L""), nullptr);
    EXPECT_TRUE(cache.GetItems().empty());
    EXPECT_TRUE(m_log.empty());
    EXPECT_TRUE(SourceFiles().empty());
}

TEST_F(CollectionTest, ListenersAreToldInTheOrderTheyCame)
{
    CImageCache cache(m_options);
    RecordingListener one(1, m_log), two(2, m_log);
    cache.AddListener(&one);
    cache.AddListener(&two);
    CImageItem* a = AddSolid(cache);
    cache.SetItemState(a, 1);
    // Clearing the current item does not pick another by itself; that waits until someone calls
    // GetCurrentItem. So each listener hears one event here, and the RemoveCurrent that follows
    // finds nothing to remove.
    cache.SetCurrentItem(nullptr);
    cache.RemoveCurrent(true); // no current item: nothing happens
    cache.SetCurrentItem(a);
    cache.RemoveCurrent(true);
    // The "removed" event carries no item, and it comes before the change of the current one. The
    // collection is empty after that, so the last event is the null one, with no new choice after
    // it.
    EXPECT_EQ(m_log, (std::vector<CacheEvent>{{1, "added", a},
                                              {2, "added", a},
                                              {1, "state", a},
                                              {2, "state", a},
                                              {1, "current", nullptr},
                                              {2, "current", nullptr},
                                              {1, "current", a},
                                              {2, "current", a},
                                              {1, "removed", nullptr},
                                              {2, "removed", nullptr},
                                              {1, "current", nullptr},
                                              {2, "current", nullptr}}));
}

TEST_F(CollectionTest, CurrentItemIsChosenAndAnnounced)
{
    CImageCache cache(m_options);
    RecordingListener listener(1, m_log);
    cache.AddListener(&listener);
    EXPECT_EQ(cache.GetCurrentItem(), nullptr);
    EXPECT_TRUE(m_log.empty()) << "an empty collection tells nobody";

    CImageItem* a = AddSolid(cache);
    CImageItem* b = AddSolid(cache);
    CImageItem* c = AddSolid(cache);
    EXPECT_EQ(cache.GetCurrentItem(), c);
    m_log.clear();

    // Returns the item that was current before the call.
    EXPECT_EQ(cache.SetCurrentItem(nullptr), c);
    // The question itself makes the choice and announces it, which is why the log below holds a
    // second event.
    EXPECT_EQ(cache.GetCurrentItem(), c) << "the last item becomes current";
    EXPECT_EQ(m_log, (std::vector<CacheEvent>{{1, "current", nullptr}, {1, "current", c}}));

    m_log.clear();
    cache.SelectNext();
    EXPECT_EQ(cache.GetCurrentItem(), a) << "from the last item to the first";
    cache.SelectNext();
    EXPECT_EQ(cache.GetCurrentItem(), b);
    cache.SelectPrevious();
    EXPECT_EQ(cache.GetCurrentItem(), a);
    EXPECT_EQ(m_log, (std::vector<CacheEvent>{{1, "current", a}, {1, "current", b}, {1, "current", a}}));

    m_log.clear();
    cache.SelectPrevious();
    EXPECT_EQ(cache.GetCurrentItem(), c);
    // SelectPrevious leaves no current item; the GetCurrentItem call above then picks the last
    // one. Hence two events here, while SelectNext wraps from the last item to the first with one.
    EXPECT_EQ(m_log, (std::vector<CacheEvent>{{1, "current", nullptr}, {1, "current", c}}))
        << "from the first item: none, then the last";

    m_log.clear();
    EXPECT_EQ(cache.SetCurrentItem(c), c);
    EXPECT_EQ(m_log, (std::vector<CacheEvent>{{1, "current", c}})) << "told also when it did not change";
}

TEST_F(CollectionTest, RemovedCurrentItemIsNeverHandedOut)
{
    SetLimit(L"10");
    CImageCache cache(m_options);
    RecordingListener listener(1, m_log);
    cache.AddListener(&listener);
    CImageItem* a = AddSolid(cache);
    CImageItem* b = AddSolid(cache);
    AddSolid(cache);
    cache.SetCurrentItem(b);
    std::vector<CImageItem*> seen;
    // Runs inside RemoveCurrent, while the collection is between the old current item and the
    // next.
    listener.onRemoved = [&] { seen.push_back(cache.GetCurrentItem()); };
    m_log.clear();

    cache.RemoveCurrent(true);
    ASSERT_EQ(seen.size(), 1u);
    // What the listener got is an item of the collection (the last), not the destroyed one.
    EXPECT_GE(cache.IndexOf(seen[0]), 0);
    EXPECT_EQ(cache.GetItems().size(), 2u);
    EXPECT_EQ(cache.GetCurrentItem(), cache.GetItems().back());
    EXPECT_FALSE(fs::exists(Source(2)));

    // Without a listener asking, the collection chooses: none, then the last item.
    listener.onRemoved = nullptr;
    cache.SetCurrentItem(a);
    m_log.clear();
    cache.RemoveCurrent(false);
    // No GetCurrentItem call is made after this removal, so both "current" events come from
    // RemoveCurrent itself.
    EXPECT_EQ(m_log, (std::vector<CacheEvent>{{1, "removed", nullptr},
                                              {1, "current", nullptr},
                                              {1, "current", cache.GetItems().back()}}));
    EXPECT_TRUE(fs::exists(Source(1))) << "kept when the file is not to be deleted";
}

TEST_F(CollectionTest, RemoveCheckedTakesTheCheckedItemsOrElseTheCurrentOne)
{
    SetLimit(L"10");
    CImageCache cache(m_options);
    RecordingListener listener(1, m_log);
    cache.AddListener(&listener);
    CImageItem* items[5];
    // The loop variable is a reference to the array's element, so the pointers are stored.
    // items[i] gets slot i + 1.
    for (CImageItem*& item : items)
        item = AddSolid(cache);

    cache.SetCurrentItem(items[1]);
    m_log.clear();
    cache.RemoveChecked();
    EXPECT_EQ(Slots(cache), (std::vector<int>{1, 3, 4, 5})) << "nothing checked: the current item goes";
    EXPECT_FALSE(fs::exists(Source(2)));

    cache.SetItemState(items[0], 1);
    cache.SetItemState(items[3], 1);
    // The current item, slot 5, is left unchecked. As slots 1 and 4 are checked, only those two go
    // and the current item is spared.
    cache.SetCurrentItem(items[4]);
    m_log.clear();
    cache.RemoveChecked();
    EXPECT_EQ(Slots(cache), (std::vector<int>{3, 5}));
    EXPECT_EQ(SourceFiles(), (std::vector<std::string>{"sourceimage_003.png", "sourceimage_005.png"}));
    EXPECT_EQ(m_log, (std::vector<CacheEvent>{{1, "removed", nullptr}, {1, "removed", nullptr}}))
        << "the current item stayed, so no new one is chosen";
    EXPECT_EQ(cache.GetCurrentItem(), items[4]);
}

TEST_F(CollectionTest, SelectionIsTheCheckedItemsInOrderOrTheCurrentItem)
{
    SetLimit(L"10");
    CImageCache cache(m_options);
    CImageItem* a = AddSolid(cache);
    CImageItem* b = AddSolid(cache);
    CImageItem* c = AddSolid(cache);
    ImageItemList selected;
    cache.GetSelectedItems(selected);
    EXPECT_EQ(selected, (ImageItemList{c}));

    cache.SetItemState(c, 1);
    cache.SetItemState(a, 1);
    cache.SetCurrentItem(b);
    selected.clear();
    cache.GetSelectedItems(selected);
    // The order is that of the collection, not the order of checking, since c was checked first.
    // The current item b is left out once anything is checked.
    EXPECT_EQ(selected, (ImageItemList{a, c}));
    EXPECT_EQ(cache.GetCheckedCount(), 2);
}

TEST_F(CollectionTest, StateOfAnItemOutsideTheCollectionStaysAndNobodyHears)
{
    CImageCache cache(m_options), other(m_options);
    RecordingListener listener(1, m_log);
    cache.AddListener(&listener);
    CImageItem* mine = AddSolid(cache);
    CImageItem* foreign = AddSolid(other);
    m_log.clear();
    // SetItemState returns the previous state, and 0 for an item it refuses. The first change of a
    // fresh item returns 0 as well, so the result alone does not tell whether the state was set.
    EXPECT_EQ(cache.SetItemState(foreign, 1), 0);
    EXPECT_EQ(foreign->GetState(), 0);
    EXPECT_EQ(cache.SetItemState(nullptr, 1), 0);
    EXPECT_TRUE(m_log.empty());

    EXPECT_EQ(cache.SetItemState(mine, 1), 0);
    EXPECT_EQ(cache.SetItemState(mine, 0), 1);
    EXPECT_EQ(m_log, (std::vector<CacheEvent>{{1, "state", mine}, {1, "state", mine}}));
}

TEST_F(CollectionTest, LongTextsAreShortenedForShowing)
{
    CImageCache cache(m_options);
    CImageItem* item = AddSolid(cache);
    const std::wstring seventy(70, L'x');
    item->SetText(seventy.c_str());
    EXPECT_EQ(item->GetText().str(), seventy);
    // 71 characters, one more than is shown whole. The text is cut to its first 66 plus three
    // dots, 69 in all, while the 70 above stay untouched.
    const std::wstring seventyOne = std::wstring(66, L'a') + L"bcdef";
    item->SetText(seventyOne.c_str());
    EXPECT_EQ(item->GetText().str(), std::wstring(66, L'a') + L"...");
    item->SetCaption(seventyOne.c_str());
    EXPECT_EQ(item->GetCaption().str(), seventyOne) << "captions stay whole";
}

TEST_F(CollectionTest, ColourItemShowsItsColourInTheFormatOfTheMoment)
{
    CImageCache cache(m_options);
    // The value has red in its high byte, unlike a COLORREF: 0xFF8000 is red 255, green 128, blue
    // 0.
    CImageItem* orange = cache.AddColor(0xFF8000);
    ASSERT_NE(orange, nullptr);
    EXPECT_EQ(orange->GetKind(), ItemKindColor);
    // Slot 0 and an empty path mark an item without a file; picture items start at slot 1.
    EXPECT_EQ(orange->GetSlot(), 0);
    EXPECT_TRUE(orange->GetSourceFilePath().IsEmpty());
    EXPECT_EQ(orange->GetCaption(), L"#FF8000");
    SetColorFormat(L"3");
    // The caption is made when it is asked for, so an existing item follows a change of the
    // option. Text and description follow too, until a description is set.
    EXPECT_EQ(orange->GetCaption(), L"Color.Argb(255,128,0)");
    EXPECT_EQ(orange->GetText(), L"Color.Argb(255,128,0)");
    EXPECT_EQ(orange->GetDescription(), L"Color.Argb(255,128,0)");
    orange->SetDescription(L"sunset");
    EXPECT_EQ(orange->GetDescription(), L"sunset");
    SetColorFormat(L"1");
    EXPECT_EQ(cache.AddColor(0xFFFFFF)->GetCaption(), L"White");

    // The swatch: 150 x 150 of the colour, red in red.
    const CxImage* swatch = orange->LoadImage();
    ASSERT_TRUE(swatch->IsValid());
    EXPECT_EQ(swatch->GetWidth(), 150u);
    EXPECT_EQ(swatch->GetHeight(), 150u);
    const RGBQUAD pixel = swatch->GetPixelColor(149, 0);
    EXPECT_EQ(pixel.rgbRed, 255);
    EXPECT_EQ(pixel.rgbGreen, 128);
    EXPECT_EQ(pixel.rgbBlue, 0);
    // It stays after its holder lets go.
    orange->ReleaseImage();
    // The same pointer comes back after the release, unlike a picture's full image, which is
    // freed. A colour item has no file from which to read it again.
    EXPECT_EQ(orange->LoadImage(), swatch);
    orange->ReleaseImage();
    // The swatch fits inside the 370 x 154 box, so it is not enlarged.
    EXPECT_EQ(orange->GetPreview(370, 154)->GetWidth(), 150u);
    EXPECT_TRUE(SourceFiles().empty());
}

TEST_F(CollectionTest, ReloadStoresAnEditedFileIntoTheItem)
{
    CImageCache cache(m_options), other(m_options);
    CImageItem* item = AddSolid(cache, 30, 20);
    CxImage edited = Solid(20, 10, RGB(255, 0, 0));
    const fs::path editedPath = m_root / "edited.png";
    ASSERT_TRUE(edited.Save(editedPath.wstring().c_str(), CXIMAGE_FORMAT_PNG));

    // The edited picture replaces the item's image and is written to the item's own file, so the
    // slot stays 1 while the size, preview and stored file all change.
    EXPECT_EQ(cache.ReloadItemImage(editedPath.wstring().c_str(), item), 1);
    EXPECT_EQ(item->GetSlot(), 1);
    EXPECT_EQ(item->GetWidth(), 20);
    EXPECT_EQ(item->GetHeight(), 10);
    EXPECT_EQ(item->GetPreview(370, 154)->GetPixelColor(0, 0).rgbRed, 255);
    CxImage stored;
    ASSERT_TRUE(stored.Load(Source(1).wstring().c_str(), CXIMAGE_FORMAT_PNG));
    EXPECT_EQ(stored.GetWidth(), 20u);

    const fs::path text = m_root / "notes.png";
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // reload reads it.
    std::ofstream(text) << "not a picture";
    EXPECT_EQ(cache.ReloadItemImage(text.wstring().c_str(), item), 0);
    EXPECT_EQ(cache.ReloadItemImage((m_root / "missing.png").wstring().c_str(), item), 0);
    CImageItem* foreign = AddSolid(other);
    EXPECT_EQ(cache.ReloadItemImage(editedPath.wstring().c_str(), foreign), 0);
    // None of the three refused reloads touched the item: it still has the width of the edited
    // picture.
    EXPECT_EQ(item->GetWidth(), 20);
}

TEST(CollectionWithoutOptions, UsesTheShippedDefaults)
{
    // No options are passed at all, so the limit of 30, the .bmp extension and the hex colour
    // caption are built-in values.
    CImageCache cache;
    EXPECT_EQ(cache.GetMaxItems(), 30);
    CxImage image;
    ASSERT_TRUE(image.Create(4, 4, 24));
    CImageItem* item = cache.AddImage(&image, L"");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetFileExtension(), L".bmp");
    EXPECT_EQ(GetImageTypeOfFile(item->GetSourceFilePath()), CXIMAGE_FORMAT_BMP);
    EXPECT_EQ(cache.AddColor(0x0000FF)->GetCaption(), L"#0000FF");
    // This test runs without the fixture, so it deletes the file it made itself.
    item->DeleteSourceFile();
}

namespace
{
// A picture whose small copies differ from one made of other pixels.
CxImage Gradient(DWORD width, DWORD height)
{
    CxImage image;
    EXPECT_TRUE(image.Create(width, height, 24));
    // Each channel wraps at 256. At x = 300, y = 100 red is 44, green is 100 and blue is 30000 /
    // 64 = 468, which becomes 212.
    for (DWORD y = 0; y < height; ++y)
        for (DWORD x = 0; x < width; ++x)
            image.SetPixelColor(long(x), long(y), RGB(BYTE(x), BYTE(y), BYTE(x * y / 64)));
    return image;
}

std::vector<BYTE> FileBytes(const fs::path& path)
{
    // Binary mode and a stream buffer iterator give the bytes unchanged, white space included. A
    // file that cannot be opened gives an empty vector, so a comparison fails instead of the read.
    std::ifstream in(path, std::ios::binary);
    return std::vector<BYTE>(std::istreambuf_iterator<char>(in), {});
}

// Lets tests compare two pictures by their encoded bytes, which works because equal pixels encode
// to equal PNG data.
std::vector<BYTE> Png(CxImage& image)
{
    std::vector<BYTE> bytes;
    EXPECT_TRUE(image.Encode(bytes, CXIMAGE_FORMAT_PNG));
    return bytes;
}
} // namespace

// A capture's PNG made elsewhere (the clipboard's) is the file that the worker writes, so that
// the picture is encoded once; bytes that do not come leave the encoding to the worker.
TEST_F(CollectionTest, ACaptureTakesTheBytesOfferedForItsFile)
{
    CxImage picture = Gradient(320, 200);
    const std::vector<BYTE> png = Png(picture);
    using Bytes = std::shared_ptr<const std::vector<BYTE>>;
    const auto offeredBytes = std::make_shared<const std::vector<BYTE>>(png);
    // The second round offers a null pointer: the promise is kept, but with no bytes in it.
    for (const Bytes& offer : {offeredBytes, Bytes()})
    {
        SCOPED_TRACE(offer ? "bytes offered" : "nothing came");
        CImageCache cache;
        // The worker starts the job only once the offer is in.
        std::promise<void> offered;
        // This job blocks the worker until the offer has been made. Otherwise the job that
        // AddCapture posts could start encoding before OfferEncodedSourceFile is called.
        cache.Worker().Post([wait = offered.get_future().share()] { wait.wait(); });
        auto stored = std::make_shared<CxImage>();
        stored->Copy(picture);
        CImageItem* item = cache.AddCapture(stored, L".png");
        ASSERT_NE(item, nullptr);
        std::promise<Bytes> made;
        item->OfferEncodedSourceFile(made.get_future().share());
        // The worker is let go before the bytes exist, so the offer it finds is a future that may
        // not be ready yet.
        offered.set_value();
        made.set_value(offer);
        const Bytes written = item->EncodedSourceFile();
        ASSERT_NE(written, nullptr);
        if (offer)
        {
            // Compares the pointers, not the contents, so an equal but separately encoded buffer
            // would fail.
            EXPECT_EQ(written, offer) << "the same bytes, not a second encoding";
        }
        EXPECT_EQ(*written, png);
        // The bytes can be known before they are on disk, so the file is compared only when the
        // worker has finished.
        cache.Worker().WaitIdle();
        EXPECT_EQ(FileBytes(Source(1)), png);
    }
}

TEST_F(CollectionTest, ACaptureStoredOnTheWorkerEndsAsSetImageWouldHaveLeftIt)
{
    CxImage picture = Gradient(640, 400);
    // The reference: an item built directly from the same picture, without a collection or worker.
    CImageItem plain(&picture, nullptr, L".png");
    const std::vector<BYTE> png = Png(picture);

    CImageCache cache(m_options);
    RecordingListener listener(1, m_log);
    cache.AddListener(&listener);
    auto stored = std::make_shared<CxImage>();
    stored->Copy(picture);
    CImageItem* item = cache.AddCapture(stored, L".png");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(m_log, (std::vector<CacheEvent>{{1, "added", item}}));
    EXPECT_EQ(item->GetWidth(), 640);
    // Before its file is there, readers get the stored picture itself.
    EXPECT_EQ(item->LoadImage(), stored.get());
    item->ReleaseImage();
    ASSERT_NE(item->EncodedSourceFile(), nullptr);
    EXPECT_EQ(*item->EncodedSourceFile(), png);

    // Thumbnail and preview are compared with the reference item's. The gradient matters here,
    // since small copies of a single colour would match however they were scaled.
    for (auto [ours, theirs] : {std::pair{item->GetThumbnail(150, 150), plain.GetThumbnail(150, 150)},
                                std::pair{item->GetPreview(370, 154), plain.GetPreview(370, 154)}})
    {
        ASSERT_TRUE(ours->IsValid());
        EXPECT_EQ(Png(*ours), Png(*theirs));
    }

    cache.Worker().WaitIdle();
    // Drops the test's own hold on the picture, so that the load below has to go to the file.
    stored.reset();
    EXPECT_EQ(FileBytes(Source(1)), png);
    // The file may be read and written by its owner alone, with no rights for group or others.
    EXPECT_EQ(fs::status(Source(1)).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    CxImage* read = item->LoadImage();
    ASSERT_TRUE(read->IsValid());
    EXPECT_EQ(Png(*read), png) << "read back from the file";
    item->ReleaseImage();
}

TEST_F(CollectionTest, ACaptureRemovedOrLeftAtExitBeforeItsFileIsWritten)
{
    // A large picture makes it likely that the write is still pending when the item is removed or
    // the collection ends. The results must be the same if the worker is quicker.
    CxImage picture = Gradient(1600, 1000);
    {
        CImageCache cache(m_options);
        auto stored = std::make_shared<CxImage>();
        stored->Copy(picture);
        ASSERT_NE(cache.AddCapture(stored, L".png"), nullptr);
        // Deleted at once: the worker's write must not bring the file back.
        EXPECT_EQ(cache.RemoveCurrent(true), 0);
        // Without this wait a late write could bring the file back after the check had passed.
        cache.Worker().WaitIdle();
        EXPECT_TRUE(SourceFiles().empty());

        // The removed capture gave up slot 1, so this one uses it again. The block ends with no
        // WaitIdle, which leaves it to the collection's destructor to finish the file.
        stored = std::make_shared<CxImage>();
        stored->Copy(picture);
        ASSERT_NE(cache.AddCapture(stored, L".png"), nullptr);
    }
    // The collection's end waits for the file that it was writing.
    EXPECT_EQ(FileBytes(Source(1)), Png(picture));
}
