// Writes the four 40 x 55 pictures of the images-per-page list: a white page holding 1, 2,
// 4 or 8 small pictures, as "IDB_BITMAP_IMAGES<n>.bmp" into the folder given.
//   layout_pictures <folder>
#include "platform/cximage/CxImage.h"

#include <cstdio>
#include <string>

namespace
{
void Fill(CxImage& image, long left, long top, long right, long bottom, COLORREF colour)
{
    // Rows of the image count from the bottom.
    const long height = static_cast<long>(image.GetHeight());
    for (long y = top; y < bottom; ++y)
        for (long x = left; x < right; ++x)
            image.SetPixelColor(x, height - 1 - y, colour);
}

bool Write(const std::wstring& folder, int count, int columns, int rows)
{
    CxImage image;
    if (!image.Create(40, 55, 24))
        return false;
    Fill(image, 0, 0, 40, 55, RGB(96, 96, 96));
    Fill(image, 1, 1, 39, 54, RGB(255, 255, 255));
    const long cellW = 34 / columns;
    const long cellH = 49 / rows;
    for (int i = 0; i < count; ++i)
    {
        const long x = 3 + (i % columns) * cellW;
        const long y = 3 + (i / columns) * cellH;
        Fill(image, x + 1, y + 1, x + cellW - 1, y + cellH - 1, RGB(70, 110, 190));
    }
    const std::wstring path = folder + L"/IDB_BITMAP_IMAGES" + std::to_wstring(count) + L".bmp";
    return image.Save(path.c_str(), CXIMAGE_FORMAT_BMP);
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: layout_pictures <folder>\n");
        return 2;
    }
    const std::string narrow = argv[1];
    const std::wstring folder(narrow.begin(), narrow.end());
    const bool ok =
        Write(folder, 1, 1, 1) && Write(folder, 2, 1, 2) && Write(folder, 4, 2, 2) && Write(folder, 8, 2, 4);
    if (!ok)
        std::fprintf(stderr, "layout_pictures: cannot write the pictures into %s\n", argv[1]);
    return ok ? 0 : 1;
}
