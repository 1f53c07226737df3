// Fills the program's collection with COUNT captures of a 1920 x 1080 desktop-like picture,
// as the program keeps them (its data folder under the XDG folders of the environment), for
// the start benchmarks. The options are the program's (SNAPCREST_PROGRAM_DIR), which must
// allow COUNT items ("ImagesInFilmStrip"). Usage: make_collection <count>
#include "bench/BenchApp.h"
#include "bench/ScreenshotLike.h"
#include "capture/CaptureToolOptions.h"
#include "capture/ImageCache.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: make_collection <count>\n");
        return 2;
    }
    const int count = std::atoi(argv[1]);
    BenchApp app;
    auto* options = new CCaptureToolOptions(true);
    app.TakeOptions(options);
    CImageCache collection(options);
    if (collection.GetMaxItems() < count)
    {
        std::fprintf(stderr, "make_collection: the options allow %d captures\n", collection.GetMaxItems());
        return 1;
    }
    CxImage picture = MakeScreenshotLike(1920, 1080);
    for (int i = 0; i < count; ++i)
        if (!collection.AddImage(&picture, L".png"))
            return 1;
    return collection.Save() == 0 ? 0 : 1;
}
