// pdf_images [--] OUT.pdf IMAGE...: writes one A4 page per image file, the image fitted and
// centred, with the writer's automatic filter choice. Exits 0 when OUT.pdf was written,
// 1 with a message when an image or the file failed (OUT.pdf is then not written), 2 for
// a wrong command line (an argument starting with "-" before "--" is no path).
#include "bench/PathArguments.h"
#include "pdf/writer/ImagesToPdf.h"

#include <cstdio>

int main(int argc, char** argv)
{
    std::vector<std::string> paths;
    std::string refused;
    const bool read = ReadPathArguments(argc, argv, paths, refused);
    if (!read || paths.size() < 2)
    {
        if (!read)
            std::fprintf(stderr, "pdf_images: unknown option: %s\n", refused.c_str());
        std::fprintf(stderr, "usage: pdf_images [--] OUT.pdf IMAGE...\n");
        return 2;
    }
    const std::vector<std::string> images(paths.begin() + 1, paths.end());
    std::string error;
    if (!WriteImagesToPdf(paths[0], images, error))
    {
        std::fprintf(stderr, "pdf_images: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
