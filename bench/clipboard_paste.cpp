// Copy-to-paste time of a 3840 x 2160 capture (the real desktop of bench/fixtures, then the
// synthetic screenshot-like picture): from CCaptureEngine::CopyToClipboard until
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
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <X11/Xlib.h>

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

// The desktop fixture as a capture holds it: 24-bit, bottom-up, no alpha.
bool LoadDesktop(CxImage& image)
{
    std::ifstream in(SNAP_DESKTOP_FIXTURE, std::ios::binary);
    const std::vector<BYTE> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (image.Decode(file.data(), static_cast<DWORD>(file.size()), CXIMAGE_FORMAT_PNG) &&
        image.GetWidth() == 3840 && image.GetHeight() == 2160 && image.GetBpp() == 24 &&
        !image.AlphaIsValid())
        return true;
    std::fprintf(stderr, "cannot read the 3840 x 2160 RGB picture %s: %s\n", SNAP_DESKTOP_FIXTURE,
                 image.GetLastError());
    return false;
}

Window ClipboardOwner(Display* display)
{
    return XGetSelectionOwner(display, XInternAtom(display, "CLIPBOARD", False));
}

// The runs of one picture; false when a paste fails.
bool Measure(const char* name, CxImage& capture, CCaptureEngine& engine, Display* display, int runs)
{
    std::vector<BYTE> png;
    if (!capture.Encode(png, CXIMAGE_FORMAT_PNG))
        return false;
    const std::string file =
        std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/bench-clip.png";
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), png.size());

    std::vector<double> copy, ours, reference, encode, again, referenceAgain;
    for (int i = 0; i < runs; ++i)
    {
        const Clock::time_point t0 = Clock::now();
        if (!engine.CopyToClipboard(capture))
            return false;
        const Clock::time_point t1 = Clock::now();
        const size_t pasted = Paste();
        const Clock::time_point t2 = Clock::now();
        if (pasted == 0)
            return false;
        copy.push_back(Ms(t1 - t0));
        ours.push_back(Ms(t2 - t0));
        const Clock::time_point a0 = Clock::now();
        if (Paste() != pasted)
            return false;
        again.push_back(Ms(Clock::now() - a0));

        const Window before = ClipboardOwner(display);
        const Clock::time_point r0 = Clock::now();
        const std::string command =
            "xclip -selection clipboard -t image/png -i " + file + " </dev/null >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0)
            return false;
        // xclip's first process returns before the one it leaves holds the clipboard, and a
        // paste before then would be served by us.
        while (ClipboardOwner(display) == before)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        if (Paste() != png.size())
            return false;
        reference.push_back(Ms(Clock::now() - r0));
        const Clock::time_point ra0 = Clock::now();
        if (Paste() != png.size())
            return false;
        referenceAgain.push_back(Ms(Clock::now() - ra0));

        const Clock::time_point e0 = Clock::now();
        // As the clipboard encodes the block it holds: read in place.
        CxImage fromDib;
        std::vector<BYTE> encoded;
        if (!fromDib.CreateOverDib(
                CxImageMemory{static_cast<BYTE*>(capture.GetDIB()), capture.GetSize(), {}}) ||
            !fromDib.Encode(encoded, CXIMAGE_FORMAT_PNG))
            return false;
        encode.push_back(Ms(Clock::now() - e0));
    }
    std::printf("3840x2160 %s, PNG of %zu bytes, medians of %d runs (fastest-slowest)\n", name, png.size(),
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
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    // The program's own process must not leave a keeper behind.
    setenv("SNAPCREST_CLIPBOARD_KEEPER", "", 1);
    CxImage desktop;
    if (!LoadDesktop(desktop))
        return 1;
    CxImage synthetic = MakeScreenshotLike(3840, 2160);
    // As in the program: the HTML form's picture is written by the collection's worker.
    CImageCache collection;
    CCaptureEngine engine(nullptr, &collection);
    Display* display = XOpenDisplay(nullptr);
    if (!display)
    {
        std::fprintf(stderr, "no X display\n");
        return 1;
    }
    const bool measured = Measure("desktop capture", desktop, engine, display, runs) &&
                          Measure("synthetic capture", synthetic, engine, display, runs);
    XCloseDisplay(display);
    return measured ? 0 : 1;
}
