// The collection tests' world: a private program folder and data folder with the options of
// tests/fixtures/capture/collection, the application's folder answers, capture options, an
// empty capture data folder, and listeners that write what they are told into one log.
#pragma once

#include "TestPaths.h"
#include "capture/CaptureToolOptions.h"
#include "capture/DataFolder.h"
#include "capture/ImageCache.h"

#include "tests/framework/OptionsFolders.h"
#include "tests/framework/TestFolderHost.h"

#include "platform/cximage/CxImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// One call a listener received. The default equality compares item by address and never looks
// inside it, so a whole log can be checked against expected events even after an item has been
// removed.
struct CacheEvent
{
    int listener;
    std::string what; // "added", "current", "removed", "state"
    CImageItem* item;
    bool operator==(const CacheEvent&) const = default;
};

// Google Test uses this to print a log that does not match. The cast to void prints the item's
// address, so nothing is read from the item.
inline std::ostream& operator<<(std::ostream& os, const CacheEvent& e)
{
    return os << e.listener << ":" << e.what << ":" << static_cast<const void*>(e.item);
}

// Several listeners can share one log, each with its own id, which makes the order of calls across
// listeners visible. The log is held by reference and has to outlive the listener.
class RecordingListener : public IImageCacheEventListener
{
public:
    RecordingListener(int id, std::vector<CacheEvent>& log) : m_id(id), m_log(log) {}
    void OnItemAdded(CImageItem* item) override { m_log.push_back({m_id, "added", item}); }
    void OnCurrentChanged(CImageItem* item) override { m_log.push_back({m_id, "current", item}); }
    void OnItemRemoved(CImageItem* item) override
    {
        m_log.push_back({m_id, "removed", item});
        // Runs after the event is recorded, so whatever the callback causes appears later in the
        // log. An empty function is skipped because calling one throws.
        if (onRemoved)
            onRemoved();
    }
    void OnItemStateChanged(CImageItem* item) override { m_log.push_back({m_id, "state", item}); }
    std::function<void()> onRemoved;

private:
    int m_id;
    std::vector<CacheEvent>& m_log;
};

class CollectionTest : public OptionsFolders
{
protected:
    void SetUp() override
    {
        OptionsFolders::SetUp();
        // Throws if the target already exists, as no overwrite option is given.
        std::filesystem::copy_file(
            std::filesystem::path(SNAP_TEST_FIXTURES) / "capture/collection/options.xml", ProgramFile());
        m_host = std::make_unique<TestFolderHost>();
        // Built after the host and, in TearDown, released before it.
        m_ownedOptions = std::make_unique<CCaptureToolOptions>(true);
        m_options = m_ownedOptions.get();
        m_folder = std::filesystem::path(GetCollectionFolder().str());
        // Stops an empty answer before the folder is deleted.
        ASSERT_FALSE(m_folder.empty());
        std::filesystem::remove_all(m_folder);
        // Asked again so that m_folder holds the answer given after the removal.
        m_folder = std::filesystem::path(GetCollectionFolder().str());
    }
    void TearDown() override
    {
        std::filesystem::remove_all(m_folder);
        m_ownedOptions.reset();
        m_host.reset();
        OptionsFolders::TearDown();
    }

    void SetLimit(const wchar_t* value)
    {
        m_options->SetValue(L"//ToolOptions/HidedSection/ImagesInFilmStrip", _variant_t(value));
    }
    void SetColorFormat(const wchar_t* value)
    {
        // A failure here ends only this helper; the calling test runs on.
        ASSERT_TRUE(m_options->SetProgramOption(L"ColorFormat", value, false));
    }
    void SetCaptureMode(long mode)
    {
        m_options->SetRuntimeValue(L"CaptureMode", _variant_t(static_cast<int>(mode), VT_I4));
    }

    // A picture of one colour, 24 bits.
    static CxImage Solid(DWORD width, DWORD height, COLORREF colour = RGB(40, 90, 200))
    {
        CxImage image;
        // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a
        // value.
        EXPECT_TRUE(image.Create(width, height, 24));
        for (DWORD y = 0; y < height; ++y)
            for (DWORD x = 0; x < width; ++x)
                image.SetPixelColor(long(x), long(y), colour);
        return image;
    }
    CImageItem* AddSolid(CImageCache& cache, DWORD width = 8, DWORD height = 6, LPCWSTR extension = L"")
    {
        // The picture is a local that ends with this call; the test keeps only the item.
        CxImage image = Solid(width, height);
        return cache.AddImage(&image, extension);
    }
    std::filesystem::path Source(int slot, const char* extension = ".png") const
    {
        char name[32];
        // Slot 7 gives sourceimage_007.png; the number is padded to at least three digits.
        std::snprintf(name, sizeof name, "sourceimage_%03d%s", slot, extension);
        return m_folder / name;
    }
    std::vector<std::string> SourceFiles() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_folder))
            if (entry.path().filename().string().rfind("sourceimage_", 0) == 0)
                names.push_back(entry.path().filename().string());
        // Directory order is unspecified, so the names are sorted to compare with a fixed list.
        std::sort(names.begin(), names.end());
        return names;
    }
    // Slots in the cache's own order, deliberately left unsorted.
    static std::vector<int> Slots(const CImageCache& cache)
    {
        std::vector<int> slots;
        for (const CImageItem* item : cache.GetItems())
            slots.push_back(item->GetSlot());
        return slots;
    }

    std::unique_ptr<TestFolderHost> m_host;
    std::unique_ptr<CCaptureToolOptions> m_ownedOptions;
    // Does not own; valid from SetUp until TearDown releases m_ownedOptions.
    CCaptureToolOptions* m_options = nullptr;
    std::filesystem::path m_folder;
    std::vector<CacheEvent> m_log;
};
