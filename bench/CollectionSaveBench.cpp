// The collection file written at exit with nothing changed since it was loaded or last
// written: 200 captured items of 1920 x 1080 serialised (their small copies' PNG blobs as they
// were kept) and written atomically, beside the bare atomic write of the same bytes (the
// reference) and beside the same save with every small copy encoded again (as it was before
// items kept their blobs). Prints the medians of the rounds with the fastest and slowest, and
// the ratios of the medians.
//
// Usage: bench_collection_save [items] [rounds]
#include "bench/Stats.h"

#include "capture/ImageArchive.h"
#include "capture/ImageItem.h"

#include "platform/win32/headless/AtomicFile.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
std::vector<double> Times(int rounds, const std::function<void()>& run)
{
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i)
    {
        const auto start = std::chrono::steady_clock::now();
        run();
        times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return times;
}

// A screen-like picture: bands of colour with some detail, so that PNG has work to do.
CxImage Screen(int seed)
{
    CxImage image;
    image.Create(1920, 1080, 24);
    for (long y = 0; y < 1080; ++y)
        for (long x = 0; x < 1920; ++x)
            image.SetPixelColor(
                x, y, RGB(BYTE((x / 40 + seed) * 37), BYTE((y / 30) * 53 + seed), BYTE((x ^ y) & 0xFF)));
    return image;
}
} // namespace

int main(int argc, char** argv)
{
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const char* tmp = std::getenv("TMPDIR");
    const std::filesystem::path file =
        std::filesystem::path(tmp ? tmp : "/tmp") / "collection-save-bench.bin";

    std::vector<std::unique_ptr<CImageItem>> items;
    for (int i = 0; i < count; ++i)
    {
        CxImage picture = Screen(i % 7);
        // No owner: the small copies are made, no source file is written.
        items.push_back(std::make_unique<CImageItem>(&picture, nullptr, L".png"));
    }
    const auto serialise = [&](std::vector<BYTE>& bytes)
    {
        CImageArchive archive;
        archive.WriteInt32(7);
        archive.WriteInt32(LONG(items.size()));
        for (const auto& item : items)
        {
            archive.WriteByte(item->GetKind());
            item->Serialize(archive, true);
        }
        bytes = archive.GetBytes();
    };
    std::vector<BYTE> bytes;
    serialise(bytes); // the first save after the captures encodes each once

    const std::vector<double> ours =
        Times(rounds,
              [&]
              {
                  serialise(bytes);
                  snap::ReplaceFileContent(file.wstring(), bytes.data(), bytes.size());
              });
    const std::vector<double> bare =
        Times(rounds, [&] { snap::ReplaceFileContent(file.wstring(), bytes.data(), bytes.size()); });
    const std::vector<double> encoding = Times(
        rounds,
        [&]
        {
            CImageArchive archive;
            for (const auto& item : items)
            {
                archive.WriteImage(*item->GetPreview(CImageItem::kPreviewWidth, CImageItem::kPreviewHeight));
                archive.WriteImage(
                    *item->GetThumbnail(CImageItem::kThumbnailWidth, CImageItem::kThumbnailHeight));
            }
            serialise(bytes);
            snap::ReplaceFileContent(file.wstring(), bytes.data(), bytes.size());
        });
    std::filesystem::remove(file);
    std::printf("%d items, %zu bytes, %d rounds, medians (min-max): save %s s, bare atomic write %s s "
                "(ratio %.2f); encoding every copy again %s s (ratio %.2f)\n",
                count, bytes.size(), rounds, SpreadText(ours, 4).c_str(), SpreadText(bare, 4).c_str(),
                Median(ours) / Median(bare), SpreadText(encoding, 4).c_str(),
                Median(encoding) / Median(bare));
    return 0;
}
