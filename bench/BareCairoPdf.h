// The printing benchmarks' reference: a PDF of one picture a page painted with cairo alone,
// the pixels of a 24-bit CxImage copied row by row into a cairo image surface.
#pragma once

#include "platform/cximage/CxImage.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

class BareCairoPdf
{
public:
    // Pages of width x height points.
    BareCairoPdf(const std::string& path, double width, double height)
        : m_pdf(cairo_pdf_surface_create(path.c_str(), width, height))
    {
    }
    ~BareCairoPdf()
    {
        if (m_pdf)
            cairo_surface_destroy(m_pdf);
    }
    BareCairoPdf(const BareCairoPdf&) = delete;
    BareCairoPdf& operator=(const BareCairoPdf&) = delete;

    // A page with image at (left, top) points, scaled by scale (points a pixel).
    void AddPage(const CxImage& image, double left, double top, double scale)
    {
        const int w = static_cast<int>(image.GetWidth()), h = static_cast<int>(image.GetHeight());
        cairo_surface_t* picture = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
        unsigned char* data = cairo_image_surface_get_data(picture);
        const int stride = cairo_image_surface_get_stride(picture);
        for (int y = 0; y < h; ++y)
        {
            const BYTE* src = image.GetBits(static_cast<DWORD>(h - 1 - y));
            auto* dst = reinterpret_cast<uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride);
            for (int x = 0; x < w; ++x)
                dst[x] =
                    uint32_t(src[3 * x]) | uint32_t(src[3 * x + 1]) << 8 | uint32_t(src[3 * x + 2]) << 16;
        }
        cairo_surface_mark_dirty(picture);
        cairo_t* cr = cairo_create(m_pdf);
        cairo_translate(cr, left, top);
        cairo_scale(cr, scale, scale);
        cairo_set_source_surface(cr, picture, 0, 0);
        cairo_paint(cr);
        cairo_show_page(cr);
        cairo_destroy(cr);
        cairo_surface_destroy(picture);
    }

    // The file written; false when cairo failed on the way.
    bool Finish()
    {
        cairo_surface_finish(m_pdf);
        return cairo_surface_status(m_pdf) == CAIRO_STATUS_SUCCESS;
    }

private:
    cairo_surface_t* m_pdf;
};

// The printing benchmarks' arguments: <printer> [rounds]; false, with the usage on stderr,
// without a printer.
inline bool PrinterBenchArguments(int argc, char** argv, std::wstring& printer, int& rounds)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: %s <printer> [rounds]\n", argv[0]);
        return false;
    }
    const std::string name = argv[1];
    printer.assign(name.begin(), name.end());
    rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    return true;
}
