// The decode in the previewer's references: a PNG file read by bare libpng straight into
// rows of the caller's layout, nothing else (bench/PreviewerBench.cpp, bench/bare_gtk_window.cpp).
#pragma once

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

struct BarePngPicture
{
    // Left as allocated: libpng writes every byte, so a fill first would be a pass of its own.
    std::unique_ptr<png_byte[]> pixels;
    size_t width = 0;
    size_t height = 0;
    size_t stride = 0;
};

// An 8-bit RGB file as red, green, blue rows; with bgrx, as blue, green, red and a byte
// unused, which is cairo's RGB24 on a little-endian machine. False when it cannot be decoded.
inline bool DecodeWithLibpng(const std::string& path, BarePngPicture& picture, bool bgrx = false)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    std::vector<png_bytep> rows;
    if (!info || setjmp(png_jmpbuf(png)))
    {
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    if (bgrx)
    {
        png_set_bgr(png);
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
        png_read_update_info(png, info);
    }
    picture.width = png_get_image_width(png, info);
    picture.height = png_get_image_height(png, info);
    picture.stride = png_get_rowbytes(png, info);
    picture.pixels.reset(new png_byte[picture.stride * picture.height]);
    for (size_t y = 0; y < picture.height; ++y)
        rows.push_back(picture.pixels.get() + y * picture.stride);
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return true;
}
