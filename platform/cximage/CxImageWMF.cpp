#include "platform/cximage/CxImageWMF.h"

#include "platform/cximage/detail/Codec.h"

#include <libwmf/api.h>
#include <libwmf/gd.h>
#include <libwmf/gd/gd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>

using cximage::ByteReader;

namespace
{
constexpr DWORD kPlaceableKey = 0x9AC6CDD7;
constexpr size_t kMaxRecords = 1u << 22;

// libwmf trusts the record sizes; walk them first so that it only ever sees a metafile
// whose records lie inside the data and that ends with its end record.
bool CheckRecords(const std::vector<BYTE>& data, std::string& error)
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
    r.U32LE();
    r.U16LE();
    if (r.Failed() || (type != 1 && type != 2) || headerWords != 9 ||
        (version != 0x0100 && version != 0x0300))
    {
        error = "not a metafile";
        return false;
    }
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
        if (function == 0)
            return true;
        r.Seek(at + size_t(words) * 2);
    }
    error = "the metafile has too many records";
    return false;
}

// libwmf keeps state of its own between calls; one metafile at a time.
std::mutex g_wmfMutex;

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
    if (nMaxWidth > 0 && nMaxHeight > 0 && (long(w) > nMaxWidth || long(h) > nMaxHeight))
    {
        double s = std::min(double(nMaxWidth) / w, double(nMaxHeight) / h);
        w = std::max(1u, static_cast<unsigned>(w * s));
        h = std::max(1u, static_cast<unsigned>(h * s));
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
    if (wmf_play(api, 0, &bbox) != wmf_E_None || !dev->gd_image)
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
