// The collection saver on a running wx loop: a change reaches the file within moments, the
// next write waits for the second since the one before, and Finish writes what is pending at
// once.
#include "capture/CollectionSaver.h"
#include "capture/DataFolder.h"

#include "tests/support/WxPump.h"
#include "tests/support/WxTestSuite.h"

#include <chrono>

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
