// Depth changes: raising, lowering with or without error diffusion, grey scale.
#include "platform/cximage/CxImage.h"
#include "platform/cximage/detail/RowConversions.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace cximage
{
namespace
{
// The palette index of pixel x in a row of 1, 4 or 8 bits a pixel (high bits first).
unsigned IndexAt(const BYTE* row, DWORD bpp, DWORD x)
{
    // The left pixel sits in the high bits: at 4 bits the byte 0xA3 gives 10 for even x and 3 for
    // odd x, and at 1 bit 0x80 gives 1 for x = 0 only. Any depth other than 8 or 4 is read as 1
    // bit, so callers have to sort out the deeper ones first.
    return bpp == 8   ? row[x]
           : bpp == 4 ? ((x & 1) ? (row[x >> 1] & 15) : (row[x >> 1] >> 4))
                      : (row[x >> 3] >> (7 - (x & 7))) & 1;
}
} // namespace

// Puts one stored row into blue, green, red bytes whatever the depth, so the reductions below need
// not know the source layout. The caller provides width * 3 bytes in out; the fourth byte of a
// 32-bit pixel is dropped.
void ExpandRowToBgr(const CxImage& img, DWORD row, BYTE* out)
{
    const DWORD w = img.GetWidth();
    const BYTE* p = img.GetBits(row);
    switch (img.GetBpp())
    {
    case 24:
        std::memcpy(out, p, size_t(w) * 3);
        return;
    case 32:
        for (DWORD x = 0; x < w; ++x, p += 4, out += 3)
        {
            out[0] = p[0];
            out[1] = p[1];
            out[2] = p[2];
        }
        return;
    case 16:
        for (DWORD x = 0; x < w; ++x, p += 2, out += 3)
        {
            unsigned v = p[0] | (p[1] << 8);
            unsigned b = v & 31, g = (v >> 5) & 31, r = (v >> 10) & 31;
            // Repeating the top bits in the low ones keeps both ends of the range: 0 stays 0, 16
            // becomes 128 | 4 = 132 and 31 becomes 248 | 7 = 255. A plain shift would leave white
            // at 248.
            out[0] = static_cast<BYTE>((b << 3) | (b >> 2));
            out[1] = static_cast<BYTE>((g << 3) | (g >> 2));
            out[2] = static_cast<BYTE>((r << 3) | (r >> 2));
        }
        return;
    default:
    {
        const RGBQUAD* pal = img.GetPalette();
        const DWORD n = img.GetNumColors();
        const DWORD bpp = img.GetBpp();
        for (DWORD x = 0; x < w; ++x, out += 3)
        {
            const unsigned idx = IndexAt(p, bpp, x);
            // A palette can hold fewer colours than the depth allows, so an index past its end
            // turns black instead of reading beyond pal.
            if (idx < n)
            {
                out[0] = pal[idx].rgbBlue;
                out[1] = pal[idx].rgbGreen;
                out[2] = pal[idx].rgbRed;
            }
            else
                out[0] = out[1] = out[2] = 0;
        }
        return;
    }
    }
}

// Needs width bytes in out. Above 8 bits there are no indices to give, and the row is filled with
// zeros.
void ExpandRowToIndices(const CxImage& img, DWORD row, BYTE* out)
{
    const DWORD w = img.GetWidth();
    const BYTE* p = img.GetBits(row);
    const DWORD bpp = img.GetBpp();
    if (bpp == 8)
        std::memcpy(out, p, w);
    else if (bpp == 4 || bpp == 1)
        for (DWORD x = 0; x < w; ++x)
            out[x] = static_cast<BYTE>(IndexAt(p, bpp, x));
    else
        std::memset(out, 0, w);
}

// Writes only 16, 24 and 32 bits. At palette depths the row is left as it was, because an index
// would first need a colour search, which ReduceToPalette does.
void StoreBgrRow(CxImage& img, DWORD row, const BYTE* bgr)
{
    const DWORD w = img.GetWidth();
    BYTE* p = img.GetBits(row);
    switch (img.GetBpp())
    {
    case 24:
        std::memcpy(p, bgr, size_t(w) * 3);
        return;
    case 32:
        for (DWORD x = 0; x < w; ++x, p += 4, bgr += 3)
        {
            p[0] = bgr[0];
            p[1] = bgr[1];
            p[2] = bgr[2];
            p[3] = 0;
        }
        return;
    case 16:
        for (DWORD x = 0; x < w; ++x, p += 2, bgr += 3)
        {
            // Keeps the top five bits of each channel without rounding: blue 8, green 16, red 24
            // become 1, 2, 3 and pack to 1 | 64 | 3072 = 0x0C41, stored low byte first.
            unsigned v = (bgr[0] >> 3) | ((bgr[1] >> 3) << 5) | ((bgr[2] >> 3) << 10);
            p[0] = static_cast<BYTE>(v & 0xFF);
            p[1] = static_cast<BYTE>(v >> 8);
        }
        return;
    default:
        return;
    }
}

// Works on a copy, so src keeps its depth. On failure out is not a usable 24-bit image, and the
// reason from a failed depth change is left in out, not in src.
bool CopyAs24(const CxImage& src, CxImage& out)
{
    out.Copy(src);
    if (!out.IsValid())
        return false;
    if (out.GetBpp() == 24)
        return true;
    if (out.GetBpp() == 32)
        return out.DecreaseBpp(24, false);
    return out.IncreaseBpp(24);
}
} // namespace cximage

using cximage::ExpandRowToBgr;

namespace
{
// Exact colour table for images that already fit a palette: open addressing on 24 bits.
class ColorSet
{
public:
    // The limit has to stay below the 1024 slots, since Slot stops only at the colour or at an
    // empty slot. ReduceToPalette passes at most 1 << 8 = 256.
    explicit ColorSet(size_t limit) : m_limit(limit), m_keys(1024, kEmpty), m_values(1024, 0) {}

    // Adds a colour; false when more than the limit would be needed.
    bool Add(uint32_t c)
    {
        size_t i = Slot(c);
        if (m_keys[i] == c)
            return true;
        // Tested after the lookup, so a colour already present is accepted even when the set is
        // full. With a limit of 16 the seventeenth distinct colour returns false and changes
        // nothing.
        if (m_colors.size() >= m_limit)
            return false;
        m_keys[i] = c;
        // The value is the position the colour is about to take in m_colors. A palette built from
        // Colors() in the same order therefore matches IndexOf, and a limit of 256 keeps the
        // position within a BYTE.
        m_values[i] = static_cast<BYTE>(m_colors.size());
        m_colors.push_back(c);
        return true;
    }
    // A colour that was not added ends on an empty slot and yields 0, the same answer as the first
    // colour.
    BYTE IndexOf(uint32_t c) const { return m_values[Slot(c)]; }
    const std::vector<uint32_t>& Colors() const { return m_colors; }

private:
    // Pack fills only the low 24 bits, so no packed colour can equal this marker.
    static constexpr uint32_t kEmpty = 0xFFFFFFFF;
    size_t Slot(uint32_t c) const
    {
        // The top ten bits of the product give a start slot from 0 to 1023; a taken slot sends the
        // search to the next one, wrapping round at the end.
        size_t i = (c * 2654435761u) >> 22;
        while (m_keys[i] != kEmpty && m_keys[i] != c)
            i = (i + 1) & 1023;
        return i;
    }
    size_t m_limit;
    std::vector<uint32_t> m_keys;
    std::vector<BYTE> m_values;
    std::vector<uint32_t> m_colors;
};

uint32_t Pack(const BYTE* bgr)
{
    return uint32_t(bgr[0]) | (uint32_t(bgr[1]) << 8) | (uint32_t(bgr[2]) << 16);
}

// Median cut over a 5-5-5 histogram, weighted by pixel counts.
std::vector<RGBQUAD> MedianCut(const CxImage& img, DWORD colors)
{
    // Sums of the full eight-bit values, not of the cell numbers, so that a palette entry can be
    // the true average of its pixels.
    struct Bin
    {
        uint64_t n = 0, b = 0, g = 0, r = 0;
    };
    std::vector<Bin> hist(32768);
    std::vector<BYTE> row(size_t(img.GetWidth()) * 3);
    for (DWORD y = 0; y < img.GetHeight(); ++y)
    {
        ExpandRowToBgr(img, y, row.data());
        for (DWORD x = 0; x < img.GetWidth(); ++x)
        {
            const BYTE* p = &row[size_t(x) * 3];
            // Red 255, green 128, blue 0 fall into bin 31 << 10 | 16 << 5 | 0 = 32256.
            Bin& bin = hist[((p[2] >> 3) << 10) | ((p[1] >> 3) << 5) | (p[0] >> 3)];
            ++bin.n;
            bin.b += p[0];
            bin.g += p[1];
            bin.r += p[2];
        }
    }
    struct Box
    {
        std::vector<uint16_t> bins;
        uint64_t count = 0;
    };
    std::vector<Box> boxes(1);
    for (uint16_t i = 0; i < 32768; ++i)
        if (hist[i].n)
        {
            boxes[0].bins.push_back(i);
            boxes[0].count += hist[i].n;
        }
    // Follows the bin key: axis 0 is blue, 1 green and 2 red.
    auto channel = [](uint16_t key, int axis) { return (key >> (axis * 5)) & 31; };
    while (boxes.size() < colors)
    {
        // Split the most populated box that still holds more than one bin.
        size_t pick = boxes.size();
        for (size_t i = 0; i < boxes.size(); ++i)
            if (boxes[i].bins.size() > 1 && (pick == boxes.size() || boxes[i].count > boxes[pick].count))
                pick = i;
        // pick still holds its "none found" value: each box is down to one bin. The palette then
        // has fewer entries than asked for.
        if (pick == boxes.size())
            break;
        Box& box = boxes[pick];
        int axis = 0, range = -1;
        for (int a = 0; a < 3; ++a)
        {
            int lo = 31, hi = 0;
            for (uint16_t k : box.bins)
            {
                lo = std::min(lo, int(channel(k, a)));
                hi = std::max(hi, int(channel(k, a)));
            }
            // range starts at -1, so even a box without spread gets an axis; on equal spread the
            // earlier axis stays.
            if (hi - lo > range)
            {
                range = hi - lo;
                axis = a;
            }
        }
        std::sort(box.bins.begin(), box.bins.end(),
                  [&](uint16_t l, uint16_t r) { return channel(l, axis) < channel(r, axis); });
        uint64_t half = box.count / 2, acc = 0;
        size_t cut = 1;
        // Cuts where the running pixel count reaches half. Bins of 5, 3 and 2 pixels have half =
        // 5, reached at the first bin, so cut = 1 and both sides hold 5. Stopping before the last
        // bin leaves at least one bin on each side.
        for (size_t i = 0; i + 1 < box.bins.size(); ++i)
        {
            acc += hist[box.bins[i]].n;
            cut = i + 1;
            if (acc >= half)
                break;
        }
        Box other;
        other.bins.assign(box.bins.begin() + static_cast<long>(cut), box.bins.end());
        box.bins.resize(cut);
        box.count = 0;
        for (uint16_t k : box.bins)
            box.count += hist[k].n;
        for (uint16_t k : other.bins)
            other.count += hist[k].n;
        // box refers into boxes and may dangle once this grows the vector, so all work on it has
        // to come before.
        boxes.push_back(std::move(other));
    }
    std::vector<RGBQUAD> pal;
    for (const Box& box : boxes)
    {
        uint64_t n = 0, b = 0, g = 0, r = 0;
        for (uint16_t k : box.bins)
        {
            n += hist[k].n;
            b += hist[k].b;
            g += hist[k].g;
            r += hist[k].r;
        }
        // Adding n / 2 rounds to nearest: a sum of 11 over 2 pixels gives 6, not 5. The test skips
        // the empty box of an image without pixels.
        if (n)
            pal.push_back(RGBQUAD{BYTE((b + n / 2) / n), BYTE((g + n / 2) / n), BYTE((r + n / 2) / n), 0});
    }
    return pal;
}

// Nearest palette entry, cached per 5-5-5 cell.
class NearestMap
{
public:
    // Keeps a reference, so the palette has to outlive the map and stay unchanged while the cache
    // is in use. The cache value -1 means not searched yet.
    explicit NearestMap(const std::vector<RGBQUAD>& pal) : m_pal(pal), m_cache(32768, -1) {}
    BYTE Find(int b, int g, int r)
    {
        // Components must lie in 0 to 255 for the key to stay inside the cache. The first colour
        // met in a cell settles the answer for the whole cell.
        int key = ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
        int16_t& slot = m_cache[key];
        if (slot < 0)
            slot = static_cast<int16_t>(Search(b, g, r));
        return static_cast<BYTE>(slot);
    }
    // Exact search, for small palettes where the cell cache would be too coarse.
    int Search(int b, int g, int r) const
    {
        long best = -1;
        int bi = 0;
        for (size_t i = 0; i < m_pal.size(); ++i)
        {
            long db = b - m_pal[i].rgbBlue, dg = g - m_pal[i].rgbGreen, dr = r - m_pal[i].rgbRed;
            // Weighted squared distance: a difference of 10 costs 5900 in green, 3000 in red and
            // 1100 in blue. On a tie the lower index wins.
            long d = db * db * 11 + dg * dg * 59 + dr * dr * 30;
            if (best < 0 || d < best)
            {
                best = d;
                bi = static_cast<int>(i);
            }
        }
        return bi;
    }

private:
    const std::vector<RGBQUAD>& m_pal;
    std::vector<int16_t> m_cache;
};
} // namespace

// Builds the deeper picture in tmp and takes it over only at the end, so a failed allocation
// leaves the present pixels and alpha in place. The present depth counts as success and does
// nothing.
bool CxImage::IncreaseBpp(DWORD nbit)
{
    if (!IsValid())
        return Fail("no image");
    if (nbit == m_bpp)
        return true;
    if (nbit < m_bpp || (nbit != 4 && nbit != 8 && nbit != 16 && nbit != 24 && nbit != 32))
        return Fail("cannot raise the colour depth to " + std::to_string(nbit));
    CxImage tmp;
    tmp.CopySettings(*this);
    tmp.m_xdpi = m_xdpi;
    tmp.m_ydpi = m_ydpi;
    tmp.m_numFrames = m_numFrames;
    if (!tmp.Allocate(m_width, m_height, nbit, false))
        return Fail(tmp.m_lastError);
    if (nbit <= 8)
    {
        // The palette is carried over entry by entry, so each index keeps its meaning and only its
        // storage gets wider.
        tmp.SetPalette(GetPalette(), m_numColors);
        for (DWORD y = 0; y < m_height; ++y)
            for (DWORD x = 0; x < m_width; ++x)
                tmp.SetPixelIndex(x, y, GetPixelIndex(x, y));
    }
    else
    {
        std::vector<BYTE> row(size_t(m_width) * 3);
        for (DWORD y = 0; y < m_height; ++y)
        {
            ExpandRowToBgr(*this, y, row.data());
            cximage::StoreBgrRow(tmp, y, row.data());
        }
    }
    // Alpha does not depend on the colour depth, so it is moved across as it is, and only after
    // the last step that can return a failure.
    tmp.m_alpha.swap(m_alpha);
    TakePixels(tmp);
    m_lastError.clear();
    return true;
}

bool CxImage::ReduceTo16(bool errordiffusion)
{
    CxImage tmp;
    tmp.CopySettings(*this);
    tmp.m_xdpi = m_xdpi;
    tmp.m_ydpi = m_ydpi;
    tmp.m_numFrames = m_numFrames;
    if (!tmp.Allocate(m_width, m_height, 16, false))
        return Fail(tmp.m_lastError);
    std::vector<BYTE> row(size_t(m_width) * 3);
    // Two rows of error sums in sixteenths, three channels a pixel. Pixel x uses cell x + 1; the
    // spare cell at each end takes the shares that fall outside the picture, so the edges need no
    // test.
    std::vector<int> err(size_t(m_width + 2) * 3 * 2, 0);
    int* cur = err.data();
    int* next = err.data() + size_t(m_width + 2) * 3;
    for (DWORD yy = 0; yy < m_height; ++yy)
    {
        DWORD y = m_height - 1 - yy; // diffuse in screen order
        ExpandRowToBgr(*this, y, row.data());
        BYTE* out = tmp.GetBits(y);
        std::fill(next, next + size_t(m_width + 2) * 3, 0);
        for (DWORD x = 0; x < m_width; ++x)
        {
            unsigned q[3];
            for (int c = 0; c < 3; ++c)
            {
                int v = row[size_t(x) * 3 + c];
                if (errordiffusion)
                    v = std::clamp(v + cur[(x + 1) * 3 + c] / 16, 0, 255);
                // Rounds to 31 steps: 128 gives (3968 + 127) / 255 = 16, which reads back as 132.
                // The error is -4, so the right neighbour gets -28 sixteenths, which is -1 after
                // the division.
                q[c] = static_cast<unsigned>((v * 31 + 127) / 255);
                if (errordiffusion)
                {
                    int e = v - int((q[c] << 3) | (q[c] >> 2));
                    // The Floyd-Steinberg shares: 7 to the right, then 3, 5 and 1 to the left,
                    // middle and right of the row below. They add up to 16, matching the division
                    // on reading.
                    cur[(x + 2) * 3 + c] += e * 7;
                    next[x * 3 + c] += e * 3;
                    next[(x + 1) * 3 + c] += e * 5;
                    next[(x + 2) * 3 + c] += e;
                }
            }
            unsigned v = q[0] | (q[1] << 5) | (q[2] << 10);
            out[2 * x] = static_cast<BYTE>(v & 0xFF);
            out[2 * x + 1] = static_cast<BYTE>(v >> 8);
        }
        // The sums gathered for the row below become current; the old row is cleared at the top of
        // the loop before it is reused.
        std::swap(cur, next);
    }
    tmp.m_alpha.swap(m_alpha);
    TakePixels(tmp);
    m_lastError.clear();
    return true;
}

// Chooses a palette, then maps each pixel to it. A given palette is used as it is; one bit without
// a palette means black and white; otherwise the image's own colours are kept if they fit, and
// MedianCut picks them if not.
bool CxImage::ReduceToPalette(DWORD nbit, bool errordiffusion, const RGBQUAD* ppal, DWORD npal)
{
    const DWORD maxColors = 1u << nbit;
    std::vector<RGBQUAD> pal;
    bool exact = false;
    ColorSet set(maxColors);
    if (ppal)
    {
        pal.assign(ppal, ppal + std::min(npal, maxColors));
        for (RGBQUAD& c : pal)
            c.rgbReserved = 0;
    }
    else if (nbit == 1)
        pal = {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}};
    else
    {
        exact = true;
        if (m_bpp <= 8)
        {
            // Counts palette entries, not the pixels that use them: 20 different entries do not
            // fit 4 bits even if the picture shows only 3. Equal entries count once.
            for (DWORD i = 0; i < m_numColors && exact; ++i)
            {
                const RGBQUAD& c = GetPalette()[i];
                BYTE bgr[3] = {c.rgbBlue, c.rgbGreen, c.rgbRed};
                exact = set.Add(Pack(bgr));
            }
        }
        else
        {
            std::vector<BYTE> row(size_t(m_width) * 3);
            for (DWORD y = 0; y < m_height && exact; ++y)
            {
                ExpandRowToBgr(*this, y, row.data());
                for (DWORD x = 0; x < m_width; ++x)
                    if (!set.Add(Pack(&row[size_t(x) * 3])))
                    {
                        exact = false;
                        break;
                    }
            }
        }
        if (exact)
            for (uint32_t c : set.Colors())
                pal.push_back(RGBQUAD{BYTE(c & 0xFF), BYTE((c >> 8) & 0xFF), BYTE((c >> 16) & 0xFF), 0});
        else
            pal = MedianCut(*this, maxColors);
    }
    // Nearest search and error diffusion read pal[index], so there has to be at least one entry.
    if (pal.empty())
        pal.push_back(RGBQUAD{0, 0, 0, 0});

    CxImage tmp;
    tmp.CopySettings(*this);
    tmp.m_xdpi = m_xdpi;
    tmp.m_ydpi = m_ydpi;
    tmp.m_numFrames = m_numFrames;
    if (!tmp.Allocate(m_width, m_height, nbit, false))
        return Fail(tmp.m_lastError);
    tmp.SetPalette(pal.data(), static_cast<DWORD>(pal.size()));

    const bool blackWhite = !ppal && nbit == 1;
    NearestMap nearest(pal);
    // With 16 entries or fewer, the error of sharing one answer per 5-5-5 cell would show, so each
    // pixel gets a full search.
    const bool smallPalette = pal.size() <= 16;
    std::vector<BYTE> row(size_t(m_width) * 3);
    std::vector<int> err(size_t(m_width + 2) * 3 * 2, 0);
    int* cur = err.data();
    int* next = err.data() + size_t(m_width + 2) * 3;
    for (DWORD yy = 0; yy < m_height; ++yy)
    {
        DWORD y = m_height - 1 - yy; // diffuse in screen order
        ExpandRowToBgr(*this, y, row.data());
        std::fill(next, next + size_t(m_width + 2) * 3, 0);
        for (DWORD x = 0; x < m_width; ++x)
        {
            const BYTE* p = &row[size_t(x) * 3];
            BYTE index;
            // Colours that all fit have no error to spread, so errordiffusion makes no difference
            // here.
            if (exact)
                index = set.IndexOf(Pack(p));
            else if (blackWhite)
            {
                int v = cximage::Luminance(p[2], p[1], p[0]);
                if (errordiffusion)
                    v += cur[(x + 1) * 3] / 16;
                // Index 0 is black and 1 white, as in the palette set above. Grey 100 becomes
                // black with an error of 100; the next pixel gets 700 / 16 = 43, so a second grey
                // 100 counts as 143 and turns white.
                index = v >= 128 ? 1 : 0;
                if (errordiffusion)
                {
                    int e = v - (index ? 255 : 0);
                    cur[(x + 2) * 3] += e * 7;
                    next[x * 3] += e * 3;
                    next[(x + 1) * 3] += e * 5;
                    next[(x + 2) * 3] += e;
                }
            }
            else
            {
                // Clamping after the error is added keeps the values within the range that Find's
                // cell key needs.
                int v[3] = {p[0], p[1], p[2]};
                if (errordiffusion)
                    for (int c = 0; c < 3; ++c)
                        v[c] = std::clamp(v[c] + cur[(x + 1) * 3 + c] / 16, 0, 255);
                index = smallPalette ? static_cast<BYTE>(nearest.Search(v[0], v[1], v[2]))
                                     : nearest.Find(v[0], v[1], v[2]);
                if (errordiffusion)
                {
                    const RGBQUAD& q = pal[index];
                    int e[3] = {v[0] - q.rgbBlue, v[1] - q.rgbGreen, v[2] - q.rgbRed};
                    for (int c = 0; c < 3; ++c)
                    {
                        cur[(x + 2) * 3 + c] += e[c] * 7;
                        next[x * 3 + c] += e[c] * 3;
                        next[(x + 1) * 3 + c] += e[c] * 5;
                        next[(x + 2) * 3 + c] += e[c];
                    }
                }
            }
            tmp.SetPixelIndex(x, y, index);
        }
        std::swap(cur, next);
    }
    tmp.m_alpha.swap(m_alpha);
    TakePixels(tmp);
    m_lastError.clear();
    return true;
}

// Checks the request and hands it to the reduction for that depth. The palette arguments matter
// only for 1, 4 and 8 bits.
bool CxImage::DecreaseBpp(DWORD nbit, bool errordiffusion, const RGBQUAD* ppal, DWORD clrimportant)
{
    if (!IsValid())
        return Fail("no image");
    if (nbit != 1 && nbit != 4 && nbit != 8 && nbit != 16 && nbit != 24)
        return Fail("cannot lower the colour depth to " + std::to_string(nbit));
    if (nbit > m_bpp)
        return Fail("the image has fewer bits per pixel than " + std::to_string(nbit));
    // With a palette, the same depth is still worked through, as the pixels have to be matched to
    // the new colours.
    if (nbit == m_bpp && !ppal)
        return true;
    if (nbit == 24)
    {
        CxImage tmp;
        tmp.CopySettings(*this);
        tmp.m_xdpi = m_xdpi;
        tmp.m_ydpi = m_ydpi;
        tmp.m_numFrames = m_numFrames;
        if (!tmp.Allocate(m_width, m_height, 24, false))
            return Fail(tmp.m_lastError);
        std::vector<BYTE> row(size_t(m_width) * 3);
        for (DWORD y = 0; y < m_height; ++y)
        {
            ExpandRowToBgr(*this, y, row.data());
            cximage::StoreBgrRow(tmp, y, row.data());
        }
        tmp.m_alpha.swap(m_alpha);
        TakePixels(tmp);
        return true;
    }
    if (nbit == 16)
        return ReduceTo16(errordiffusion);
    // Without clrimportant the palette must hold the full 1 << nbit entries, for example 16 at 4
    // bits, because that many are read. A larger count is cut to that number in ReduceToPalette.
    DWORD npal = ppal ? (clrimportant ? clrimportant : (1u << nbit)) : 0;
    return ReduceToPalette(nbit, errordiffusion, ppal, npal);
}

// The result has 8 bits a pixel whatever the source depth, each byte being the luminance itself. A
// failed allocation leaves the image as it was.
bool CxImage::GrayScale()
{
    if (!IsValid())
        return Fail("no image");
    CxImage tmp;
    tmp.CopySettings(*this);
    tmp.m_xdpi = m_xdpi;
    tmp.m_ydpi = m_ydpi;
    tmp.m_numFrames = m_numFrames;
    if (!tmp.Allocate(m_width, m_height, 8, false))
        return Fail(tmp.m_lastError);
    if (m_bpp <= 8)
    {
        // One luminance per palette entry saves working it out per pixel. The full 256 entries
        // cover any 8-bit index, and those past the palette stay 0, black as in ExpandRowToBgr.
        std::array<BYTE, 256> grey{};
        for (DWORD i = 0; i < m_numColors; ++i)
        {
            const RGBQUAD& c = GetPalette()[i];
            grey[i] = cximage::Luminance(c.rgbRed, c.rgbGreen, c.rgbBlue);
        }
        for (DWORD y = 0; y < m_height; ++y)
        {
            BYTE* out = tmp.GetBits(y);
            for (DWORD x = 0; x < m_width; ++x)
                out[x] = grey[GetPixelIndex(x, y)];
        }
    }
    else
    {
        std::vector<BYTE> row(size_t(m_width) * 3);
        for (DWORD y = 0; y < m_height; ++y)
        {
            ExpandRowToBgr(*this, y, row.data());
            BYTE* out = tmp.GetBits(y);
            // Rows are stored blue first while Luminance takes red first, hence the falling
            // offsets.
            for (DWORD x = 0; x < m_width; ++x)
                out[x] = cximage::Luminance(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
        }
    }
    tmp.m_alpha.swap(m_alpha);
    TakePixels(tmp);
    m_lastError.clear();
    return true;
}
