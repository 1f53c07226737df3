#include "platform/cximage/CxImageWMF.h"

#include "platform/cximage/detail/Codec.h"

#include <libwmf/api.h>
#include <libwmf/gd.h>
#include <libwmf/gd/gd.h>
#include <libwmf/ipa.h>
#include <libwmf/macro.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>

using cximage::ByteReader;

namespace
{
constexpr DWORD kPlaceableKey = 0x9AC6CDD7;
constexpr size_t kMaxRecords = 1u << 22;
// The drawing is rendered at most this large (the frame is shrunk to fit, keeping its
// shape), and at most this many pixels for one unit of the drawing's own extent (a frame
// that matches its drawing has 4/3 at 96 dpi): libwmf stretches the drawing over the
// picture, and its pens with it, so a tiny drawing in a huge frame would draw with pens
// thousands of pixels wide.
constexpr double kMaxPixels = double(1 << 22);
constexpr double kMaxPixelsPerUnit = 8;

// libwmf trusts the record sizes; walk them first so that it only ever sees a metafile
// whose records lie inside the data and that ends with its end record. The header's
// largest-record field is set to the largest record found, as libwmf allocates that much
// up front.
bool CheckRecords(std::vector<BYTE>& data, std::string& error)
{
    ByteReader r(data.data(), data.size());
    size_t start = 0;
    if (r.U32LE() == kPlaceableKey)
    {
        start = 22;
        ByteReader p(data.data() + 4, data.size() - 4);
        p.U16LE();
        SHORT l = static_cast<SHORT>(p.U16LE()), t = static_cast<SHORT>(p.U16LE());
        SHORT rr = static_cast<SHORT>(p.U16LE()), b = static_cast<SHORT>(p.U16LE());
        WORD inch = p.U16LE();
        if (p.Failed() || rr <= l || b <= t || inch == 0)
        {
            error = "the placeable header is damaged";
            return false;
        }
    }
    if (!r.Seek(start))
    {
        error = "not a metafile";
        return false;
    }
    WORD type = r.U16LE(), headerWords = r.U16LE(), version = r.U16LE();
    r.U32LE();
    r.U16LE();
    const size_t maxRecordAt = r.Pos();
    r.U32LE();
    r.U16LE();
    if (r.Failed() || (type != 1 && type != 2) || headerWords != 9 ||
        (version != 0x0100 && version != 0x0300))
    {
        error = "not a metafile";
        return false;
    }
    DWORD largest = 3;
    for (size_t records = 0; records < kMaxRecords; ++records)
    {
        size_t at = r.Pos();
        DWORD words = r.U32LE();
        WORD function = r.U16LE();
        if (r.Failed())
        {
            error = "the metafile has no end record";
            return false;
        }
        if (words < 3 || uint64_t(words) * 2 > data.size() - at)
        {
            error = "a record reaches past the end of the metafile";
            return false;
        }
        largest = std::max(largest, words);
        if (function == 0)
        {
            for (int i = 0; i < 4; ++i)
                data[maxRecordAt + size_t(i)] = static_cast<BYTE>(largest >> (8 * i));
            return true;
        }
        r.Seek(at + size_t(words) * 2);
    }
    error = "the metafile has too many records";
    return false;
}

// libwmf keeps state of its own between calls; one metafile at a time.
std::mutex g_wmfMutex;

// The renderer stamps a pen-sized brush at every pixel of a line, so a line costs its length
// times the pen's area: pens are held to this width in pixels. Every drawing call is also
// checked against a budget of processor time, so that a metafile of many costly records
// fails instead of drawing for minutes.
constexpr double kMaxPenPixels = 32;
constexpr double kDrawBudgetSeconds = 2;

double ThreadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + t.tv_nsec / 1e9;
}

// The drawing functions of the bitmap device, wrapped; guarded by g_wmfMutex.
struct DrawGuard
{
    wmfFunctionReference device{};
    double maxPenWidth = 0, maxPenHeight = 0; // in the device units of the drawing
    double deadline = 0;
    bool overBudget = false;
} g_draw;

// False when the budget is spent; otherwise narrows the pen that the call draws with.
bool BeforeDrawing(wmfDC* dc)
{
    if (g_draw.overBudget || ThreadSeconds() > g_draw.deadline)
    {
        g_draw.overBudget = true;
        return false;
    }
    if (dc && WMF_DC_PEN(dc))
    {
        wmfPen* pen = WMF_DC_PEN(dc);
        pen->width = std::min(pen->width, g_draw.maxPenWidth);
        pen->height = std::min(pen->height, g_draw.maxPenHeight);
    }
    return true;
}

template <class T> struct DrawArgument;
template <class D> struct DrawArgument<void (*wmfFunctionReference::*)(wmfAPI*, D*)>
{
    using type = D;
};

template <auto Slot> void Guarded(wmfAPI* api, typename DrawArgument<decltype(Slot)>::type* d)
{
    if (BeforeDrawing(d ? d->dc : nullptr))
        (g_draw.device.*Slot)(api, d);
}

// Routes the device's drawing functions through the guard.
void GuardDrawing(wmfAPI* api)
{
    auto* fr = static_cast<wmfFunctionReference*>(api->function_reference);
    g_draw.device = *fr;
    auto wrap = [fr]<auto Slot>()
    {
        if (fr->*Slot)
            fr->*Slot = Guarded<Slot>;
    };
    wrap.template operator()<&wmfFunctionReference::flood_interior>();
    wrap.template operator()<&wmfFunctionReference::flood_exterior>();
    wrap.template operator()<&wmfFunctionReference::draw_pixel>();
    wrap.template operator()<&wmfFunctionReference::draw_pie>();
    wrap.template operator()<&wmfFunctionReference::draw_chord>();
    wrap.template operator()<&wmfFunctionReference::draw_arc>();
    wrap.template operator()<&wmfFunctionReference::draw_ellipse>();
    wrap.template operator()<&wmfFunctionReference::draw_line>();
    wrap.template operator()<&wmfFunctionReference::poly_line>();
    wrap.template operator()<&wmfFunctionReference::draw_polygon>();
    wrap.template operator()<&wmfFunctionReference::draw_polypolygon>();
    wrap.template operator()<&wmfFunctionReference::draw_rectangle>();
    wrap.template operator()<&wmfFunctionReference::rop_draw>();
    wrap.template operator()<&wmfFunctionReference::bmp_draw>();
    wrap.template operator()<&wmfFunctionReference::draw_text>();
    wrap.template operator()<&wmfFunctionReference::region_frame>();
    wrap.template operator()<&wmfFunctionReference::region_paint>();
}

// libwmf hands the canvas out but neither frees it nor exports gd's destroy function; the
// true-colour canvas is one malloc'ed struct with a row table over one pixel block.
void ReleaseCanvas(gdImagePtr canvas)
{
    if (!canvas || !canvas->trueColor)
        return;
    std::free(canvas->_tpixels);
    std::free(canvas->tpixels);
    std::free(canvas->polyInts);
    std::free(canvas->style);
    if (canvas->clip)
    {
        std::free(canvas->clip->list);
        std::free(canvas->clip);
    }
    std::free(canvas);
}
} // namespace

bool CxImageWMF::Decode(CxFile* hFile, long nMaxWidth, long nMaxHeight)
{
    std::vector<BYTE> data;
    std::string error;
    if (!cximage::ReadAll(hFile, data, error))
        return Fail(error);
    if (!CheckRecords(data, error))
        return Fail(error);

    std::lock_guard<std::mutex> lock(g_wmfMutex);
    wmfAPI_Options options;
    std::memset(&options, 0, sizeof options);
    options.function = wmf_gd_function;
    unsigned long flags = WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;
    wmfAPI* api = nullptr;
    if (wmf_api_create(&api, flags, &options) != wmf_E_None || !api)
    {
        if (api)
            wmf_api_destroy(api);
        return Fail("cannot start the metafile renderer");
    }
    struct ApiGuard
    {
        wmfAPI* api;
        bool open = false;
        ~ApiGuard()
        {
            if (open)
                wmf_mem_close(api);
            void* canvas = WMF_GD_GetData(api)->gd_image;
            wmf_api_destroy(api);
            ReleaseCanvas(static_cast<gdImagePtr>(canvas));
        }
    } guard{api};
    if (wmf_mem_open(api, data.data(), static_cast<long>(data.size())) != wmf_E_None)
        return Fail("cannot read the metafile");
    guard.open = true;
    wmfD_Rect bbox;
    if (wmf_scan(api, 0, &bbox) != wmf_E_None)
        return Fail("the metafile is damaged");
    unsigned int w = 0, h = 0;
    if (wmf_display_size(api, &w, &h, 96, 96) != wmf_E_None || w == 0 || h == 0)
        return Fail("the metafile has no size");
    double scale = std::min({1.0, std::sqrt(kMaxPixels / (double(w) * h)),
                             kMaxPixelsPerUnit * std::max(1.0, double(bbox.BR.x) - bbox.TL.x) / w,
                             kMaxPixelsPerUnit * std::max(1.0, double(bbox.BR.y) - bbox.TL.y) / h});
    if (nMaxWidth > 0 && nMaxHeight > 0)
        scale = std::min({scale, double(nMaxWidth) / w, double(nMaxHeight) / h});
    if (scale < 1)
    {
        w = std::max(1u, static_cast<unsigned>(w * scale));
        h = std::max(1u, static_cast<unsigned>(h * scale));
    }
    if (w > GetLimits().maxWidth || h > GetLimits().maxHeight)
        return Fail("the picture is too large (" + std::to_string(w) + " x " + std::to_string(h) + ")");
    // The renderer draws into a 32-bit canvas of its own before the copy here.
    if (uint64_t(w) * h * 4 > GetLimits().maxBytes)
        return Fail("the picture needs more memory than allowed");
    wmf_gd_t* dev = WMF_GD_GetData(api);
    dev->type = wmf_gd_image;
    dev->width = w;
    dev->height = h;
    dev->bbox = bbox;
    GuardDrawing(api);
    g_draw.maxPenWidth = kMaxPenPixels * (double(bbox.BR.x) - bbox.TL.x) / w;
    g_draw.maxPenHeight = kMaxPenPixels * (double(bbox.BR.y) - bbox.TL.y) / h;
    g_draw.deadline = ThreadSeconds() + kDrawBudgetSeconds;
    g_draw.overBudget = false;
    const bool played = wmf_play(api, 0, &bbox) == wmf_E_None;
    if (g_draw.overBudget)
        return Fail("the metafile takes too long to draw");
    if (!played || !dev->gd_image)
        return Fail("the metafile cannot be drawn");
    auto* canvas = static_cast<gdImagePtr>(dev->gd_image);
    if (canvas->sx != int(w) || canvas->sy != int(h) ||
        (canvas->trueColor ? !canvas->tpixels : !canvas->pixels))
        return Fail("the metafile cannot be drawn");
    // gd keeps either true-colour pixels (transparency 0 opaque to 127) or palette indices.
    auto pixelAt = [&](unsigned x, unsigned y, BYTE& r, BYTE& g, BYTE& b, int& transparency)
    {
        if (canvas->trueColor)
        {
            int p = canvas->tpixels[y][x];
            r = static_cast<BYTE>((p >> 16) & 0xFF);
            g = static_cast<BYTE>((p >> 8) & 0xFF);
            b = static_cast<BYTE>(p & 0xFF);
            transparency = (p >> 24) & 0x7F;
            return;
        }
        int i = canvas->pixels[y][x];
        r = static_cast<BYTE>(canvas->red[i]);
        g = static_cast<BYTE>(canvas->green[i]);
        b = static_cast<BYTE>(canvas->blue[i]);
        transparency = i == canvas->transparent ? 127 : 0;
    };
    bool transparent = false;
    for (unsigned y = 0; y < h && !transparent; ++y)
        for (unsigned x = 0; x < w && !transparent; ++x)
        {
            BYTE r, g, b;
            int t;
            pixelAt(x, y, r, g, b, t);
            transparent = t != 0;
        }
    if (!Allocate(w, h, 24, transparent))
        return false;
    for (unsigned y = 0; y < h; ++y)
    {
        BYTE* row = GetBits(h - 1 - y);
        BYTE* a = transparent ? AlphaGetPointer(0, static_cast<long>(h - 1 - y)) : nullptr;
        for (unsigned x = 0; x < w; ++x)
        {
            int t;
            pixelAt(x, y, row[3 * x + 2], row[3 * x + 1], row[3 * x], t);
            if (a)
                a[x] = static_cast<BYTE>(255 - (t * 255 + 63) / 127);
        }
    }
    m_numFrames = 1;
    return true;
}

bool CxImageWMF::Encode(CxFile* hFile)
{
    std::string error;
    return EncodeImage(*this, hFile, error) || Fail(error);
}

bool CxImageWMF::EncodeImage(const CxImage&, CxFile*, std::string& error)
{
    error = "writing metafiles is not supported";
    return false;
}
