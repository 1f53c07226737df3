// image_convert [--] IN OUT: decodes IN in the format its content shows and writes OUT in
// the format its extension names, through the image-format layer and the raster kit. Exits
// 0 when OUT was written, 1 with a message when it was not, 2 for a wrong command line (an
// argument starting with "-" before "--" is no path).
#include "bench/PathArguments.h"
#include "capture/CxImageEx.h"
#include "platform/win32/headless/TextConv.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    std::vector<std::string> paths;
    std::string refused;
    const bool read = ReadPathArguments(argc, argv, paths, refused);
    if (!read || paths.size() != 2)
    {
        if (!read)
            std::fprintf(stderr, "image_convert: unknown option: %s\n", refused.c_str());
        std::fprintf(stderr, "usage: image_convert [--] IN OUT\n");
        return 2;
    }
    const char* const inName = paths[0].c_str();
    const char* const outName = paths[1].c_str();
    const std::wstring in = snap::WideFromUtf8(inName), out = snap::WideFromUtf8(outName);
    CxImage image;
    const int inType = GetImageTypeOfFile(image, in.c_str());
    if (inType < 0)
    {
        std::fprintf(stderr, "image_convert: %s: cannot read it, or it is in no known image format\n",
                     inName);
        return 1;
    }
    if (!image.Load(in.c_str(), static_cast<DWORD>(inType)))
    {
        std::fprintf(stderr, "image_convert: %s: %s\n", inName, image.GetLastError());
        return 1;
    }
    const int outType = GetImageTypeFromName(out.c_str());
    if (outType < 0)
    {
        std::fprintf(stderr, "image_convert: %s: the extension names no image format\n", outName);
        return 1;
    }
    if (!image.Save(out.c_str(), static_cast<DWORD>(outType)))
    {
        std::fprintf(stderr, "image_convert: %s: %s\n", outName, image.GetLastError());
        return 1;
    }
    return 0;
}
