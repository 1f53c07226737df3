// The collection saver on a running wx loop: a change reaches the file within moments, the
// next write waits for the second since the one before, and Finish writes what is pending at
// once, and only what the file does not hold yet. The collection's capture worker tells its
// failures through the loop.
#include "capture/CollectionSaver.h"
#include "capture/DataFolder.h"

#include "tests/capture/FileSizeLimit.h"
#include "tests/support/WxPump.h"
#include "tests/support/WxTestSuite.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

class CollectionSaverTest : public snaptest::WxTestSuite
{
protected:
    // The number of items in the collection file as another reader finds it now.
    static size_t ItemsInTheFile()
    {
        CImageCache reader;
        reader.Load();
        return reader.GetItems().size();
    }
    // The file as written last: the atomic replacement gives every write a new inode.
    struct FileIdentity
    {
        ino_t inode = 0;
        timespec written{};
        bool operator==(const FileIdentity& other) const
        {
            return inode == other.inode && written.tv_sec == other.written.tv_sec &&
                   written.tv_nsec == other.written.tv_nsec;
        }
    };
    static FileIdentity IdentityOf(const CImageCache& cache)
    {
        struct stat status
        {
        };
        if (stat(std::filesystem::path(cache.GetFilePath().str()).c_str(), &status) != 0)
            return {};
        return {status.st_ino, status.st_mtim};
    }
    static void AddPicture(CImageCache& cache)
    {
        CxImage image;
        ASSERT_TRUE(image.Create(40, 30, 24));
        ASSERT_NE(cache.AddImage(&image, L".png"), nullptr);
    }
};
} // namespace

TEST_F(CollectionSaverTest, ChangesAreWrittenSoonAndAtMostOnceASecond)
{
    CImageCache cache;
    ASSERT_FALSE(cache.GetFilePath().IsEmpty());
    CCollectionSaver saver(cache);
    const auto first = Clock::now();
    AddPicture(cache);
    ASSERT_TRUE(snaptest::PumpUntil([] { return ItemsInTheFile() == 1; }));
    // A burst of changes right after a write: written together, a second after the first write
    // began at the earliest.
    for (int i = 0; i < 3; ++i)
        AddPicture(cache);
    cache.GetItems()[0]->SetCaption(L"changed");
    ASSERT_TRUE(snaptest::PumpUntil([] { return ItemsInTheFile() == 4; }));
    EXPECT_GE(Clock::now() - first, std::chrono::milliseconds(CCollectionSaver::kIntervalMs));
    snaptest::PumpUntil([&] { return !saver.IsBusy(); });
    CImageCache reader;
    reader.Load();
    ASSERT_EQ(reader.GetItems().size(), 4u);
    EXPECT_EQ(reader.GetItems()[0]->GetCaption(), L"changed");
}

TEST_F(CollectionSaverTest, FinishWritesWhatIsPendingAtOnce)
{
    CImageCache cache;
    CCollectionSaver saver(cache);
    AddPicture(cache);
    AddPicture(cache);
    EXPECT_EQ(saver.Finish(), 0);
    EXPECT_EQ(ItemsInTheFile(), 2u);
    EXPECT_FALSE(saver.IsBusy());
}

// The exit (and the session's end before it) writes the file only when it does not hold the
// collection: after a load with nothing changed, after a write that took in every change, or
// for the second of two Finish calls, nothing is written; a change not yet written is written
// once.
TEST_F(CollectionSaverTest, FinishWritesOnlyWhatTheFileDoesNotHold)
{
    {
        CImageCache first;
        CCollectionSaver saver(first);
        AddPicture(first);
        AddPicture(first);
        ASSERT_EQ(saver.Finish(), 0);
    }
    struct Case
    {
        const char* what;
        std::function<void(CImageCache&, CCollectionSaver&)> change;
        bool written;
    };
    const Case cases[] = {
        {"nothing changed since the load", [](CImageCache&, CCollectionSaver&) {}, false},
        {"a change not yet written",
         [](CImageCache& cache, CCollectionSaver&) { cache.GetItems()[0]->SetCaption(L"pending"); }, true},
        {"a change the saver wrote already",
         [](CImageCache& cache, CCollectionSaver& saver)
         {
             cache.GetItems()[0]->SetCaption(L"written");
             ASSERT_TRUE(snaptest::PumpUntil([&] { return !saver.IsBusy(); }, 30000));
         },
         false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CImageCache cache;
        cache.Load();
        ASSERT_EQ(cache.GetItems().size(), 2u);
        CCollectionSaver saver(cache);
        c.change(cache, saver);
        const FileIdentity before = IdentityOf(cache);
        ASSERT_NE(before.inode, 0u);
        // The session's end, then the exit.
        EXPECT_EQ(saver.Finish(), 0);
        const FileIdentity afterFirst = IdentityOf(cache);
        EXPECT_EQ(!(afterFirst == before), c.written);
        EXPECT_EQ(saver.Finish(), 0);
        EXPECT_TRUE(IdentityOf(cache) == afterFirst) << "the second Finish writes nothing";
        CImageCache reader;
        reader.Load();
        ASSERT_EQ(reader.GetItems().size(), 2u);
        EXPECT_EQ(reader.GetItems()[0]->GetCaption(), cache.GetItems()[0]->GetCaption());
    }
}

// A load that did not keep the file as it stands (a damaged file set aside, a record dropped)
// leaves the collection to be written at the exit even with nothing changed.
TEST_F(CollectionSaverTest, FinishWritesWhatALoadedDamagedFileKept)
{
    {
        CImageCache first;
        CCollectionSaver saver(first);
        AddPicture(first);
        AddPicture(first);
        ASSERT_EQ(saver.Finish(), 0);
    }
    CImageCache cache;
    // Bytes after the last record: the file is set aside, the two items read stay.
    {
        FILE* file = std::fopen(std::filesystem::path(cache.GetFilePath().str()).c_str(), "ab");
        ASSERT_NE(file, nullptr);
        std::fputc(0, file);
        std::fclose(file);
    }
    cache.Load();
    ASSERT_FALSE(cache.GetSetAsideFile().IsEmpty());
    ASSERT_EQ(cache.GetItems().size(), 2u);
    EXPECT_FALSE(cache.LoadedAsWritten());
    CCollectionSaver saver(cache);
    EXPECT_EQ(saver.Finish(), 0);
    EXPECT_EQ(ItemsInTheFile(), 2u);
}

// A capture's picture that the worker cannot write (a full disk) is told once, on the main
// thread, as the job ends: no saver and no save is needed for the user to hear of it.
TEST_F(CollectionSaverTest, AWorkerWriteFailureIsToldOnceOnTheMainThread)
{
    CImageCache cache;
    cache.SetMainThreadPost([](std::function<void()> job) { wxTheApp->CallAfter(std::move(job)); });
    const std::thread::id main = std::this_thread::get_id();
    std::vector<std::thread::id> told;
    cache.SetWriteFailureHandler(
        [&](const CString& folder, DWORD error)
        {
            EXPECT_EQ(folder, cache.GetFolder());
            EXPECT_NE(error, 0u);
            told.push_back(std::this_thread::get_id());
        });
    auto image = std::make_shared<CxImage>();
    ASSERT_TRUE(image->Create(300, 200, 24));

    FileSizeLimit limit(64);
    ASSERT_TRUE(limit.Holds());
    CImageItem* item = cache.AddCapture(image, L".png");
    cache.Worker().WaitIdle();
    limit.Lift();

    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(snaptest::PumpUntil([&] { return !told.empty(); }));
    snaptest::Pump(300);
    ASSERT_EQ(told.size(), 1u) << "once";
    EXPECT_EQ(told[0], main);
    EXPECT_EQ(cache.Save(), 0);
    EXPECT_EQ(told.size(), 1u) << "a save tells it no second time";
}

// A write that keeps failing (a full disk) is tried again less and less often, each failure
// told to the handler; once writing works again, a change reaches the file.
TEST_F(CollectionSaverTest, AFailedWriteIsTriedAgainLessAndLessOften)
{
    CImageCache cache;
    std::vector<Clock::time_point> told;
    cache.SetWriteFailureHandler([&](const CString&, DWORD) { told.push_back(Clock::now()); });
    AddPicture(cache);
    CCollectionSaver saver(cache);

    FileSizeLimit limit(16);
    ASSERT_TRUE(limit.Holds());
    cache.GetItems()[0]->SetCaption(L"kept");
    ASSERT_TRUE(snaptest::PumpUntil([&] { return told.size() >= 4; }, 60000));
    limit.Lift();
    // The pauses only grow on a loaded machine; a timer may fire a moment early.
    const auto gap = [&](size_t i)
    { return std::chrono::duration_cast<std::chrono::milliseconds>(told[i] - told[i - 1]).count(); };
    EXPECT_GE(gap(1), CCollectionSaver::kIntervalMs - 50);
    EXPECT_GE(gap(2), 2 * CCollectionSaver::kIntervalMs - 50);
    EXPECT_GE(gap(3), 4 * CCollectionSaver::kIntervalMs - 50);

    AddPicture(cache);
    ASSERT_TRUE(snaptest::PumpUntil([] { return ItemsInTheFile() == 2; }, 60000));
    snaptest::PumpUntil([&] { return !saver.IsBusy(); });
    EXPECT_EQ(told.size(), 4u);
    CImageCache reader;
    reader.Load();
    ASSERT_EQ(reader.GetItems().size(), 2u);
    EXPECT_EQ(reader.GetItems()[0]->GetCaption(), L"kept");
}
