// image_convert IN OUT: decodes IN in the format its content shows and writes OUT in the
// format its extension names, through the image-format layer and the raster kit.
#include "capture/CxImageEx.h"
#include "platform/win32/TextConv.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: image_convert IN OUT\n");
        return 2;
    }
    const std::wstring in = snap::WideFromUtf8(argv[1]), out = snap::WideFromUtf8(argv[2]);
    CxImage image;
    const int inType = GetImageTypeOfFile(image, in.c_str());
    if (inType < 0)
    {
        std::fprintf(stderr, "image_convert: %s: cannot read it, or it is in no known image format\n",
                     argv[1]);
        return 1;
    }
    if (!image.Load(in.c_str(), static_cast<DWORD>(inType)))
    {
        std::fprintf(stderr, "image_convert: %s: %s\n", argv[1], image.GetLastError());
        return 1;
    }
    const int outType = GetImageTypeFromName(out.c_str());
    if (outType < 0)
    {
        std::fprintf(stderr, "image_convert: %s: the extension names no image format\n", argv[2]);
        return 1;
    }
    if (!image.Save(out.c_str(), static_cast<DWORD>(outType)))
    {
        std::fprintf(stderr, "image_convert: %s: %s\n", argv[2], image.GetLastError());
        return 1;
    }
    return 0;
}
