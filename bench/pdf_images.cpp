// pdf_images OUT.pdf IMAGE...: writes one A4 page per image file, the image fitted and
// centred, with the writer's automatic filter choice. Exits 0 when OUT.pdf was written,
// 1 with a message when an image or the file failed (OUT.pdf is then not written), 2 for
// a wrong command line.
#include "pdf/writer/ImagesToPdf.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 3)
    {
        std::fprintf(stderr, "usage: pdf_images OUT.pdf IMAGE...\n");
        return 2;
    }
    std::vector<std::string> images(argv + 2, argv + argc);
    std::string error;
    if (!WriteImagesToPdf(argv[1], images, error))
    {
        std::fprintf(stderr, "pdf_images: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
