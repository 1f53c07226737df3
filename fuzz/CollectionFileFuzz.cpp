// Fuzz target of the collection file reader: arbitrary bytes as "ImageCache.bin".
// The collection folder holds valid source images for slots 1 to 3 (".png" and ".bmp"),
// written again before every input because an item whose preview cannot be made is refused
// with its file. Besides not crashing, it checks what the collection may hold after loading:
// at most the cap of items (loading keeps items above the limit), image items only in distinct slots whose
// files exist, colour items without a slot, accepted extensions only, and that saving and loading again gives
// the same items.
#include "capture/DataFolder.h"
#include "capture/ImageArchive.h"
#include "capture/ImageCache.h"

#include "platform/cximage/CxImage.h"
#include "platform/win32/headless/AtomicFile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
struct World
{
    World()
    {
        // A private data folder for the whole run: the collection folder lies below it.
        const char* tmp = std::getenv("TMPDIR");
        std::string templ = std::string(tmp ? tmp : "/tmp") + "/collectionfuzz.XXXXXX";
        if (!mkdtemp(templ.data()))
            std::abort();
        setenv("XDG_DATA_HOME", templ.c_str(), 1);
        folder = GetCollectionFolder();
        if (folder.IsEmpty())
            std::abort();
        CxImage image;
        if (!image.Create(30, 20, 24))
            std::abort();
        for (long x = 0; x < 30; ++x)
            image.SetPixelColor(x, 5, RGB(200, 10, 10));
        if (!image.Encode(png, CXIMAGE_FORMAT_PNG) || !image.Encode(bmp, CXIMAGE_FORMAT_BMP))
            std::abort();
    }
    void PlaceSources() const
    {
        for (int slot = 1; slot <= 3; ++slot)
        {
            wchar_t name[40];
            std::swprintf(name, 40, L"sourceimage_%03d", slot);
            const std::wstring base = folder.str() + name;
            if (!snap::ReplaceFileContent(base + L".png", png.data(), png.size()) ||
                !snap::ReplaceFileContent(base + L".bmp", bmp.data(), bmp.size()))
                std::abort();
        }
    }
    CString folder;
    std::vector<BYTE> png, bmp;
};

struct Summary
{
    BYTE kind, slot;
    std::wstring extension;
    LONG state;
    bool operator==(const Summary&) const = default;
};

std::vector<Summary> Check(const CImageCache& cache)
{
    if (cache.GetItems().size() > size_t(CImageCache::kMaxItemsCap))
        __builtin_trap();
    std::set<int> slots;
    std::vector<Summary> summary;
    for (CImageItem* item : cache.GetItems())
    {
        if (!item->HasAcceptedExtension())
            __builtin_trap();
        if (item->GetKind() == ItemKindColor)
        {
            if (item->GetSlot() != 0 || !item->GetSourceFilePath().IsEmpty())
                __builtin_trap();
        }
        else if (item->GetSlot() == 0 || !slots.insert(item->GetSlot()).second || !item->SourceFileExists())
            __builtin_trap();
        if (!item->GetPreview(370, 154)->IsValid())
            __builtin_trap();
        item->ReleasePreview();
        summary.push_back(
            {item->GetKind(), item->GetSlot(), item->GetFileExtension().str(), item->GetState()});
    }
    return summary;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const World world;
    world.PlaceSources();

    CImageCache cache;
    CImageArchive in(data, size);
    cache.Serialize(in, false);
    const std::vector<Summary> loaded = Check(cache);

    CImageArchive out;
    cache.Serialize(out, true);
    CImageCache again;
    CImageArchive back(out.GetBytes().data(), out.GetBytes().size());
    if (!again.Serialize(back, false) || back.GetRemaining() != 0)
        __builtin_trap();
    if (Check(again) != loaded)
        __builtin_trap();
    return 0;
}
