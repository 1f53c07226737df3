// Geometry and tone: resampling, cropping, turning, lighting, drawing into a pixel buffer.
#include "platform/cximage/CxImage.h"
#include "platform/cximage/detail/RowConversions.h"
#include "platform/cximage/detail/RowDeflate.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

using cximage::ExpandRowToBgr;

namespace
{
// weights[k] belongs to source sample first + k, and the weights of one target sample add up to
// about 1.
struct Contribution
{
    long first = 0;
    std::vector<float> weights;
};

// Weights of the source samples for each target sample along one axis: an average of the
// covered source area when shrinking, a linear blend of the two nearest when enlarging.
std::vector<Contribution> MakeContributions(long src, long dst)
{
    std::vector<Contribution> out(static_cast<size_t>(dst));
    // Source samples per target sample: 10 down to 4 gives 2.5.
    const double scale = double(src) / double(dst);
    for (long i = 0; i < dst; ++i)
    {
        Contribution& c = out[static_cast<size_t>(i)];
        if (scale > 1.0)
        {
            // Target sample i covers the source interval from a to b. With 10 down to 4, i = 1
            // covers 2.5 to 5, that is samples 2, 3 and 4 with weights 0.2, 0.4 and 0.4.
            double a = i * scale, b = (i + 1) * scale;
            long j0 = static_cast<long>(std::floor(a));
            // Rounding can lift b just above src, so the end is held inside the source.
            long j1 = std::min(src, static_cast<long>(std::ceil(b)));
            c.first = j0;
            for (long j = j0; j < j1; ++j)
            {
                // The overlap of sample j with the interval, divided by its length. Samples
                // between the two ends are covered whole and all get 1 / scale, which resampleRow
                // relies on.
                double w = std::min(b, double(j + 1)) - std::max(a, double(j));
                c.weights.push_back(static_cast<float>(std::max(0.0, w) / scale));
            }
        }
        else
        {
            // Maps pixel centres onto each other. From 2 to 4 samples, i = 1 lands at 0.25 and
            // blends samples 0 and 1 with 0.75 and 0.25.
            double center = (i + 0.5) * scale - 0.5;
            long j0 = static_cast<long>(std::floor(center));
            double f = center - j0;
            long a = std::clamp(j0, 0L, src - 1), b = std::clamp(j0 + 1, 0L, src - 1);
            // Past the first or last centre both neighbours clamp to the same edge sample, which
            // then counts in full; a source of one sample always ends up here.
            if (a == b)
            {
                c.first = a;
                c.weights = {1.0f};
            }
            else
            {
                c.first = a;
                c.weights = {static_cast<float>(1.0 - f), static_cast<float>(f)};
            }
        }
    }
    return out;
}

// Rounds to nearest for values from 0 up; the clamp catches sums that float error pushes slightly
// past 255.
BYTE ToByte(float v)
{
    return static_cast<BYTE>(std::clamp(static_cast<int>(v + 0.5f), 0, 255));
}
} // namespace

// The result is built in tmp and handed over only at the end, so the source pixels stay intact
// while they are read. A null iDst replaces this image.
bool CxImage::Resample(long newx, long newy, int mode, CxImage* iDst)
{
    if (!IsValid())
        return Fail("no image");
    if (newx <= 0 || newy <= 0)
        return Fail("the target size is empty");
    CxImage tmp;
    tmp.CopySettings(*this);
    tmp.m_xdpi = m_xdpi;
    tmp.m_ydpi = m_ydpi;
    tmp.m_numFrames = m_numFrames;
    const long W = static_cast<long>(m_width), H = static_cast<long>(m_height);
    const bool alpha = AlphaIsValid();
    // Nearest only repeats existing pixels, so depth and palette carry over unchanged.
    if (mode == CXIMAGE_RESAMPLE_NEAREST)
    {
        if (!tmp.Allocate(static_cast<DWORD>(newx), static_cast<DWORD>(newy), m_bpp, alpha))
            return Fail(tmp.m_lastError);
        if (m_bpp <= 8)
            tmp.SetPalette(GetPalette(), m_numColors);
        std::vector<long> sx(static_cast<size_t>(newx));
        // Whole-number form of (x + 0.5) * W / newx. With W = 10 and newx = 4 the columns are 1,
        // 3, 6 and 8.
        for (long x = 0; x < newx; ++x)
            sx[size_t(x)] = std::min(W - 1, ((2 * x + 1) * W) / (2 * newx));
        // 0 for 1-bit and 4-bit images, whose pixels share bytes and have to be moved one index at
        // a time.
        const size_t bytes = m_bpp / 8;
        for (long y = 0; y < newy; ++y)
        {
            long syv = std::min(H - 1, ((2 * y + 1) * H) / (2 * newy));
            const BYTE* src = GetBits(static_cast<DWORD>(syv));
            BYTE* dst = tmp.GetBits(static_cast<DWORD>(y));
            if (bytes)
                for (long x = 0; x < newx; ++x)
                    std::memcpy(dst + size_t(x) * bytes, src + size_t(sx[size_t(x)]) * bytes, bytes);
            else
                for (long x = 0; x < newx; ++x)
                    tmp.SetPixelIndex(x, y, GetPixelIndex(sx[size_t(x)], syv));
            if (alpha)
                for (long x = 0; x < newx; ++x)
                    tmp.m_alpha[size_t(y) * newx + x] = m_alpha[size_t(syv) * W + sx[size_t(x)]];
        }
    }
    else
    {
        // Averaging makes colours that a palette may not hold, so indexed and 16-bit images become
        // 24-bit.
        const DWORD outBpp = m_bpp == 32 ? 32 : 24;
        if (!tmp.Allocate(static_cast<DWORD>(newx), static_cast<DWORD>(newy), outBpp, alpha))
            return Fail(tmp.m_lastError);
        const int C = alpha ? 4 : 3;
        // The size of the buffer of half-resampled rows that enlarging needs: H = 1000, newx =
        // 2000 without alpha is 24,000,000 bytes. The check stands before both branches.
        uint64_t midBytes = uint64_t(H) * newx * C * sizeof(float);
        if (midBytes > GetLimits().maxBytes * 2)
            return Fail("resampling needs more memory than allowed");
        // Both tables are only read from here on, so all threads can share them.
        const auto hx = MakeContributions(W, newx);
        const auto vy = MakeContributions(H, newy);
        const size_t across = size_t(newx) * C;
        // One source row resampled across into line (row: room for the row in 24 bits).
        const auto resampleRow = [&](long y, float* line, BYTE* row)
        {
            // A 24-bit row is read in place; only other depths are expanded into row.
            const BYTE* bgr = row;
            if (m_bpp == 24)
                bgr = GetBits(static_cast<DWORD>(y));
            else
                ExpandRowToBgr(*this, static_cast<DWORD>(y), row);
            const BYTE* a = alpha ? &m_alpha[size_t(y) * W] : nullptr;
            float* out = line;
            for (long x = 0; x < newx; ++x, out += C)
            {
                const Contribution& c = hx[size_t(x)];
                const size_t n = c.weights.size();
                float acc[4] = {0, 0, 0, 0};
                const auto add = [&](size_t k, float w)
                {
                    const BYTE* p = &bgr[size_t(c.first + long(k)) * 3];
                    acc[0] += p[0] * w;
                    acc[1] += p[1] * w;
                    acc[2] += p[2] * w;
                    if (a)
                        acc[3] += a[c.first + long(k)] * w;
                };
                // With one or two samples there is nothing between the ends. Enlarging always
                // comes this way.
                if (n < 3)
                    for (size_t k = 0; k < n; ++k)
                        add(k, c.weights[k]);
                else
                {
                    // Shrinking: the samples between the two ends share one weight, so they
                    // are added as whole numbers and weighted once (a chain of float sums
                    // was most of a large picture's time).
                    uint32_t inner[4] = {0, 0, 0, 0};
                    // Starts at the second sample, as the ends are weighted on their own. A 32-bit
                    // sum of bytes has room for 16,843,009 samples.
                    const BYTE* p = &bgr[size_t(c.first + 1) * 3];
                    for (size_t k = 1; k + 1 < n; ++k, p += 3)
                    {
                        inner[0] += p[0];
                        inner[1] += p[1];
                        inner[2] += p[2];
                    }
                    if (a)
                        for (size_t k = 1; k + 1 < n; ++k)
                            inner[3] += a[c.first + long(k)];
                    // This assigns instead of adding, so the two end samples have to follow it.
                    // Without alpha inner[3] is 0 and the fourth channel is not copied out.
                    for (int ch = 0; ch < 4; ++ch)
                        acc[ch] = float(inner[ch]) * c.weights[1];
                    add(0, c.weights[0]);
                    add(n - 1, c.weights[n - 1]);
                }
                for (int ch = 0; ch < C; ++ch)
                    out[ch] = acc[ch];
            }
        };
        // A target row from its sums (outRow: room for the row in 24 bits).
        const auto storeRow = [&](long y, const float* acc, BYTE* outRow)
        {
            for (long x = 0; x < newx; ++x)
            {
                for (int ch = 0; ch < 3; ++ch)
                    outRow[size_t(x) * 3 + ch] = ToByte(acc[size_t(x) * C + ch]);
                // Alpha is written for row y alone, so threads working on different rows touch
                // different elements.
                if (alpha)
                    tmp.m_alpha[size_t(y) * newx + x] = ToByte(acc[size_t(x) * C + 3]);
            }
            // Rows are stored bottom-up on both sides, so the axis maps row to row directly.
            cximage::StoreBgrRow(tmp, static_cast<DWORD>(y), outRow);
        };
        if (newy <= H)
        {
            // Shrinking: each source row is resampled once and added at once into the target
            // rows it falls in, which then hold their sums in the order of their weights (the
            // same sums as from a buffer of every resampled row, without that buffer). The
            // rows' ranges only move down, so the rows finish in order. Bands of target rows
            // are independent (a source row on a band's edge is resampled in both): a large
            // picture is shrunk on up to four processors at once. Each band takes a few
            // milliseconds, so a busy machine loses nothing much by them.
            const auto shrinkBand = [&](long first, long end)
            {
                // Each band has its own buffers, so the threads share no working memory. sums
                // holds one line of floats for each target row of the band.
                std::vector<BYTE> row(size_t(W) * 3), outRow(size_t(newx) * 3);
                std::vector<float> sums(size_t(end - first) * across, 0.0f);
                std::vector<float> line(across);
                // open is the first target row of the band not stored yet; all before it are
                // finished.
                long open = first;
                // Starts at the first source row the band needs and stops once its last target row
                // is stored.
                for (long y = vy[size_t(first)].first; y < H && open < end; ++y)
                {
                    resampleRow(y, line.data(), row.data());
                    // The ranges start in rising order, so the first target row that begins after
                    // y ends the search. From 10 rows to 4, source row 2 counts 0.2 in target row
                    // 0 and again 0.2 in row 1.
                    for (long t = open; t < end && vy[size_t(t)].first <= y; ++t)
                    {
                        const Contribution& c = vy[size_t(t)];
                        const size_t k = size_t(y - c.first);
                        // The range of this target row ended before y, so there is nothing to add.
                        if (k >= c.weights.size())
                            continue;
                        const float w = c.weights[k];
                        float* sum = &sums[size_t(t - first) * across];
                        for (size_t i = 0; i < across; ++i)
                            sum[i] += line[i] * w;
                    }
                    // A row is complete once y is the last sample of its range. In the 10 to 4
                    // case row 0 covers samples 0 to 2 and is stored after y = 2.
                    while (open < end &&
                           vy[size_t(open)].first + long(vy[size_t(open)].weights.size()) <= y + 1)
                    {
                        storeRow(open, &sums[size_t(open - first) * across], outRow.data());
                        ++open;
                    }
                }
                // Rows still open when the source runs out are stored with the sums they have.
                for (; open < end; ++open)
                    storeRow(open, &sums[size_t(open - first) * across], outRow.data());
            };
            // 2,097,152 source pixels; a smaller picture is shrunk on the calling thread alone.
            constexpr uint64_t kPixelsAlone = uint64_t(1) << 21;
            // newy is among the bounds so that no band is left without a row.
            const long bands = uint64_t(W) * uint64_t(H) < kPixelsAlone
                                   ? 1
                                   : std::min<long>({4, long(cximage::AllowedProcessors()), newy});
            std::vector<std::thread> helpers;
            long taken = newy;
            try
            {
                // Bands are given out from the far end, so what remains is always one block from 0
                // to taken. With newy = 10 and 4 bands, helpers get 7..10, 5..7 and 2..5 (ends
                // excluded) and the caller 0..2.
                for (long b = bands - 1; b > 0; --b)
                {
                    const long first = newy * b / bands;
                    helpers.emplace_back(shrinkBand, first, taken);
                    // Moved only after the thread has started, so a band whose thread could not
                    // start stays with the caller.
                    taken = first;
                }
            }
            catch (const std::system_error&)
            {
                // What no helper took is shrunk here.
            }
            shrinkBand(0, taken);
            // The helpers use locals of this function by reference and write into tmp, so they
            // must finish before tmp is handed on.
            for (std::thread& helper : helpers)
                helper.join();
        }
        else
        {
            // When enlarging, a source row feeds several target rows, so all rows are resampled
            // across once and kept in mid.
            std::vector<BYTE> row(size_t(W) * 3), outRow(size_t(newx) * 3);
            std::vector<float> mid(static_cast<size_t>(uint64_t(H) * across));
            for (long y = 0; y < H; ++y)
                resampleRow(y, &mid[size_t(y) * across], row.data());
            std::vector<float> acc(across);
            for (long y = 0; y < newy; ++y)
            {
                const Contribution& c = vy[size_t(y)];
                std::fill(acc.begin(), acc.end(), 0.0f);
                for (size_t k = 0; k < c.weights.size(); ++k)
                {
                    const float* in = &mid[size_t(c.first + long(k)) * across];
                    float w = c.weights[k];
                    for (size_t i = 0; i < acc.size(); ++i)
                        acc[i] += in[i] * w;
                }
                storeRow(y, acc.data(), outRow.data());
            }
        }
    }
    // Up to here only tmp was written, so a failure above leaves the pixels of this image as they
    // were.
    if (iDst)
    {
        iDst->Transfer(tmp);
        return true;
    }
    TakePixels(tmp);
    m_lastError.clear();
    return true;
}

// The rectangle counts from the top left corner, with right and bottom excluded, and is first cut
// to the image. Nothing left after that is an error. Depth and palette are kept.
bool CxImage::Crop(long left, long top, long right, long bottom, CxImage* iDst)
{
    if (!IsValid())
        return Fail("no image");
    const long W = static_cast<long>(m_width), H = static_cast<long>(m_height);
    left = std::max(0L, left);
    top = std::max(0L, top);
    right = std::min(W, right);
    bottom = std::min(H, bottom);
    if (right <= left || bottom <= top)
        return Fail("the crop rectangle lies outside the image");
    CxImage tmp;
    tmp.CopySettings(*this);
    tmp.m_xdpi = m_xdpi;
    tmp.m_ydpi = m_ydpi;
    tmp.m_numFrames = m_numFrames;
    const long nw = right - left, nh = bottom - top;
    if (!tmp.Allocate(static_cast<DWORD>(nw), static_cast<DWORD>(nh), m_bpp, AlphaIsValid()))
        return Fail(tmp.m_lastError);
    if (m_bpp <= 8)
        tmp.SetPalette(GetPalette(), m_numColors);
    const size_t bytes = m_bpp / 8;
    for (long ny = 0; ny < nh; ++ny)
    {
        // Converts from the top-down rectangle to bottom-up rows. With H = 100 and bottom = 30 the
        // first row copied is stored row 70, which is row 29 from the top.
        long sy = (H - bottom) + ny;
        // Whole bytes per pixel allow a copy of the row in one go; below 8 bits left can fall
        // inside a byte, so each index is moved singly.
        if (bytes)
            std::memcpy(tmp.GetBits(static_cast<DWORD>(ny)),
                        GetBits(static_cast<DWORD>(sy)) + size_t(left) * bytes, size_t(nw) * bytes);
        else
            for (long x = 0; x < nw; ++x)
                tmp.SetPixelIndex(x, ny, GetPixelIndex(left + x, sy));
        // The alpha layer has one byte per pixel and no padding, so its row length is the width,
        // unlike the pixel rows.
        if (AlphaIsValid())
            std::memcpy(&tmp.m_alpha[size_t(ny) * nw], &m_alpha[size_t(sy) * W + left], size_t(nw));
    }
    if (iDst)
    {
        iDst->Transfer(tmp);
        return true;
    }
    TakePixels(tmp);
    m_lastError.clear();
    return true;
}

bool CxImage::Crop(const RECT& rect, CxImage* iDst)
{
    return Crop(rect.left, rect.top, rect.right, rect.bottom, iDst);
}

bool CxImage::Rotate180(CxImage* iDst)
{
    if (!IsValid())
        return Fail("no image");
    // The copy brings settings and palette along; every pixel is then overwritten. Reading from
    // this image and writing to tmp keeps the pixels still to be read intact.
    CxImage tmp(*this);
    const long W = static_cast<long>(m_width), H = static_cast<long>(m_height);
    const size_t bytes = m_bpp / 8;
    for (long y = 0; y < H; ++y)
    {
        // Half a turn reverses both axes: the pixel at (x, y) comes from (W - 1 - x, H - 1 - y).
        const BYTE* src = GetBits(static_cast<DWORD>(H - 1 - y));
        BYTE* dst = tmp.GetBits(static_cast<DWORD>(y));
        if (bytes)
            for (long x = 0; x < W; ++x)
                std::memcpy(dst + size_t(x) * bytes, src + size_t(W - 1 - x) * bytes, bytes);
        else
            for (long x = 0; x < W; ++x)
                tmp.SetPixelIndex(x, y, GetPixelIndex(W - 1 - x, H - 1 - y));
        if (AlphaIsValid())
            for (long x = 0; x < W; ++x)
                tmp.m_alpha[size_t(y) * W + x] = m_alpha[size_t(H - 1 - y) * W + (W - 1 - x)];
    }
    if (iDst)
    {
        iDst->Transfer(tmp);
        return true;
    }
    Transfer(tmp);
    return true;
}

// Contrast is a percentage around the middle value 128 and brightness is added afterwards; 0 and 0
// change nothing. The image is changed in place.
bool CxImage::Light(long brightness, long contrast)
{
    if (!IsValid())
        return Fail("no image");
    BYTE lut[256];
    // With brightness 10 and contrast 50, v = 200 gives 72 * 150 / 100 + 128 + 10 = 246. A
    // contrast of -100 turns every value into 128 + brightness, clamped.
    for (int v = 0; v < 256; ++v)
        lut[v] = static_cast<BYTE>(
            std::clamp((long(v) - 128) * (100 + contrast) / 100 + 128 + brightness, 0L, 255L));
    // An indexed image needs only its palette changed; the pixels keep their indices.
    if (m_bpp <= 8)
    {
        RGBQUAD* pal = GetPalette();
        for (DWORD i = 0; i < m_numColors; ++i)
        {
            pal[i].rgbBlue = lut[pal[i].rgbBlue];
            pal[i].rgbGreen = lut[pal[i].rgbGreen];
            pal[i].rgbRed = lut[pal[i].rgbRed];
        }
        return true;
    }
    std::vector<BYTE> row(size_t(m_width) * 3);
    for (DWORD y = 0; y < m_height; ++y)
    {
        // Going through a 24-bit row lets one table lookup per byte serve all colour depths.
        ExpandRowToBgr(*this, y, row.data());
        for (BYTE& b : row)
            b = lut[b];
        cximage::StoreBgrRow(*this, y, row.data());
    }
    return true;
}

// Draws into 4-byte pixels, top row first, and writes only the first three bytes of each. A
// negative cx or cy stands for the image's own size. False means no image or no usable target; an
// area that is empty or fully clipped counts as success.
bool CxImage::Draw(const CxDrawTarget& target, long x, long y, long cx, long cy, const RECT* clip,
                   bool smooth) const
{
    if (!IsValid() || !target.bits || target.width <= 0 || target.height <= 0)
        return false;
    const long W = static_cast<long>(m_width), H = static_cast<long>(m_height);
    if (cx < 0)
        cx = W;
    if (cy < 0)
        cy = H;
    // Also keeps zero out of the divisions by cx and cy below.
    if (cx == 0 || cy == 0)
        return true;
    // The visible area in target coordinates, with r and b excluded. Source positions are still
    // worked out from x and y, so clipping cuts the picture without shifting it.
    long l = std::max(0L, x), t = std::max(0L, y);
    long r = std::min(target.width, x + cx), b = std::min(target.height, y + cy);
    if (clip)
    {
        // clip can only narrow the area, so the limits of the target still hold.
        l = std::max(l, long(clip->left));
        t = std::max(t, long(clip->top));
        r = std::min(r, long(clip->right));
        b = std::min(b, long(clip->bottom));
    }
    if (r <= l || b <= t)
        return true;
    const bool alpha = AlphaIsValid();
    // At its own size an opaque colour image is copied row by row: the general path below
    // would expand every whole source row and divide for every pixel.
    if (cx == W && cy == H && !alpha && (m_bpp == 24 || m_bpp == 32))
    {
        const size_t step = m_bpp / 8;
        for (long dy = t; dy < b; ++dy)
        {
            BYTE* out = target.bits + dy * target.stride + l * 4;
            // Row dy - y from the top is stored row H - 1 - (dy - y); l - x skips the columns cut
            // off on the left.
            const BYTE* p = GetBits(static_cast<DWORD>(H - 1 - (dy - y))) + size_t(l - x) * step;
            for (long dx = l; dx < r; ++dx, out += 4, p += step)
            {
                out[0] = p[0];
                out[1] = p[1];
                out[2] = p[2];
            }
        }
        return true;
    }
    // Each buffer keeps the source row it expanded last. When enlarging, neighbouring target rows
    // use the same source row, which is then expanded only once; -1 means none yet.
    std::vector<BYTE> row0(size_t(W) * 3), row1(size_t(W) * 3);
    long cached0 = -1, cached1 = -1;
    auto fetch = [&](std::vector<BYTE>& buf, long& cached, long screenRow)
    {
        if (cached != screenRow)
        {
            ExpandRowToBgr(*this, static_cast<DWORD>(H - 1 - screenRow), buf.data());
            cached = screenRow;
        }
    };
    // An image without an alpha layer counts as fully opaque.
    auto alphaAt = [&](long sx, long screenRow) -> int
    { return alpha ? m_alpha[size_t(H - 1 - screenRow) * W + sx] : 255; };
    for (long dy = t; dy < b; ++dy)
    {
        BYTE* out = target.bits + dy * target.stride + l * 4;
        if (!smooth)
        {
            // Whole-number nearest row: with H = 10 and cy = 30, target rows 27 to 29 all take
            // source row 9.
            long sy = std::min(H - 1, ((dy - y) * H) / cy);
            fetch(row0, cached0, sy);
            for (long dx = l; dx < r; ++dx, out += 4)
            {
                long sx = std::min(W - 1, ((dx - x) * W) / cx);
                const BYTE* p = &row0[size_t(sx) * 3];
                int a = alphaAt(sx, sy);
                // 255 copies and 0 leaves the target alone. In between the two are mixed with
                // rounding: 200 over 100 at alpha 128 gives (25600 + 12700 + 127) / 255 = 150.
                if (a == 255)
                {
                    out[0] = p[0];
                    out[1] = p[1];
                    out[2] = p[2];
                }
                else if (a > 0)
                    for (int c = 0; c < 3; ++c)
                        out[c] = static_cast<BYTE>((p[c] * a + out[c] * (255 - a) + 127) / 255);
            }
            continue;
        }
        // Matches pixel centres as MakeContributions does: with H = 2 and cy = 4, the second
        // target row lands at 0.25.
        double fy = ((dy - y) + 0.5) * double(H) / cy - 0.5;
        long y0 = std::clamp(static_cast<long>(std::floor(fy)), 0L, H - 1);
        // At the last row both neighbours are the same one, so the edge repeats instead of reading
        // past the image.
        long y1 = std::min(H - 1, y0 + 1);
        // Before the first centre fy is negative, and the clamp gives the first row full weight.
        double wy = std::clamp(fy - y0, 0.0, 1.0);
        fetch(row0, cached0, y0);
        fetch(row1, cached1, y1);
        for (long dx = l; dx < r; ++dx, out += 4)
        {
            double fx = ((dx - x) + 0.5) * double(W) / cx - 0.5;
            long x0 = std::clamp(static_cast<long>(std::floor(fx)), 0L, W - 1);
            long x1 = std::min(W - 1, x0 + 1);
            double wx = std::clamp(fx - x0, 0.0, 1.0);
            // The four weights add up to 1: wx = 0.25 and wy = 0.5 give 0.375, 0.125, 0.375 and
            // 0.125.
            double w00 = (1 - wx) * (1 - wy), w10 = wx * (1 - wy), w01 = (1 - wx) * wy, w11 = wx * wy;
            // Alpha is interpolated with the same weights as the colours, so transparent edges
            // fade smoothly.
            double a =
                alphaAt(x0, y0) * w00 + alphaAt(x1, y0) * w10 + alphaAt(x0, y1) * w01 + alphaAt(x1, y1) * w11;
            for (int c = 0; c < 3; ++c)
            {
                double v = row0[size_t(x0) * 3 + c] * w00 + row0[size_t(x1) * 3 + c] * w10 +
                           row1[size_t(x0) * 3 + c] * w01 + row1[size_t(x1) * 3 + c] * w11;
                // At a = 255 the interpolated colour replaces the target, at 0 the target stays.
                // Rounding happens once, in the conversion to a byte.
                double blended = (v * a + out[c] * (255.0 - a)) / 255.0;
                out[c] = static_cast<BYTE>(std::clamp(static_cast<int>(blended + 0.5), 0, 255));
            }
        }
    }
    return true;
}
