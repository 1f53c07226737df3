// Copy-to-paste time of a 3840 x 2160 capture: from CCaptureEngine::CopyToClipboard until
// another program (xclip) has the whole "image/png", beside the reference of xclip handing
// the same picture, already encoded, to another xclip. Needs $DISPLAY (see
// clipboard-paste.sh). Prints the medians of a few runs and their ratio; the time the copy
// holds its caller (the GUI thread in the program); the PNG encoding of the same DIB alone,
// which the first paste waits for; and a later paste of the bytes made beside a later paste
// from xclip.
// Usage: clipboard_paste [runs]
#include "bench/ScreenshotLike.h"
#include "bench/Stats.h"
#include "capture/CaptureEngine.h"
#include "capture/ImageCache.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

// The bytes of one paste of image/png.
size_t Paste()
{
    FILE* pipe = popen("xclip -selection clipboard -o -t image/png 2>/dev/null", "r");
    if (!pipe)
        return 0;
    size_t total = 0;
    char buf[1 << 16];
    for (size_t n; (n = fread(buf, 1, sizeof buf, pipe)) > 0;)
        total += n;
    return pclose(pipe) == 0 ? total : 0;
}

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}
} // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    // The program's own process must not leave a keeper behind.
    setenv("SNAPCREST_CLIPBOARD_KEEPER", "", 1);
    CxImage capture = MakeScreenshotLike(3840, 2160);
    std::vector<BYTE> png;
    if (!capture.Encode(png, CXIMAGE_FORMAT_PNG))
        return 1;
    const std::string file =
        std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/bench-clip.png";
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), png.size());

    std::vector<double> copy, ours, reference, encode, again, referenceAgain;
    // As in the program: the HTML form's picture is written by the collection's worker.
    CImageCache collection;
    CCaptureEngine engine(nullptr, &collection);
    for (int i = 0; i < runs; ++i)
    {
        const Clock::time_point t0 = Clock::now();
        if (!engine.CopyToClipboard(capture))
            return 1;
        const Clock::time_point t1 = Clock::now();
        const size_t pasted = Paste();
        const Clock::time_point t2 = Clock::now();
        if (pasted == 0)
            return 1;
        copy.push_back(Ms(t1 - t0));
        ours.push_back(Ms(t2 - t0));
        const Clock::time_point a0 = Clock::now();
        if (Paste() != pasted)
            return 1;
        again.push_back(Ms(Clock::now() - a0));

        const Clock::time_point r0 = Clock::now();
        const std::string command =
            "xclip -selection clipboard -t image/png -i " + file + " </dev/null >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0)
            return 1;
        // xclip's first process returns before the one it leaves holds the clipboard.
        size_t got = 0;
        while ((got = Paste()) != png.size())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        reference.push_back(Ms(Clock::now() - r0));
        const Clock::time_point ra0 = Clock::now();
        if (Paste() != png.size())
            return 1;
        referenceAgain.push_back(Ms(Clock::now() - ra0));

        const Clock::time_point e0 = Clock::now();
        CxImage fromDib;
        std::vector<BYTE> encoded;
        if (!fromDib.CreateFromDIB(capture.GetDIB(), capture.GetSize()) ||
            !fromDib.Encode(encoded, CXIMAGE_FORMAT_PNG))
            return 1;
        encode.push_back(Ms(Clock::now() - e0));
    }
    std::printf("3840x2160 capture, PNG of %zu bytes, medians of %d runs (fastest-slowest)\n", png.size(),
                runs);
    std::printf("  CopyToClipboard returns        %s ms\n", SpreadText(copy).c_str());
    std::printf("  copy to complete image/png     %s ms\n", SpreadText(ours).c_str());
    std::printf("  reference: xclip serving PNG   %s ms\n", SpreadText(reference).c_str());
    std::printf("  of ours, the PNG encoding      %s ms\n", SpreadText(encode).c_str());
    std::printf("  a later paste                  %s ms\n", SpreadText(again).c_str());
    std::printf("  reference: a later paste       %s ms\n", SpreadText(referenceAgain).c_str());
    std::printf("  ratio later paste/reference    %8.2f\n", Median(again) / Median(referenceAgain));
    std::printf("  ratio copy-to-paste/reference  %8.2f\n", Median(ours) / Median(reference));
    std::remove(file.c_str());
    return 0;
}
