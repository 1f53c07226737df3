/*
 * Decodes one chosen frame of a GIF onto a canvas and writes an image as a one-frame GIF, both
 * through giflib, which reaches the CxFile by two callbacks that find it in UserData. Decode walks
 * the records in file order: a graphics control extension leaves its transparent index for the
 * next image, images other than the wanted one are passed over without decompression, and the walk
 * goes on behind the wanted one so that the frames can be counted. EncodeImage works on a palette
 * image, made in a copy if the source is deeper, and hands giflib one line at a time.
 */
#include "platform/cximage/CxImageGIF.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
// Image number 10001 ends the scan: as an error while the wanted frame is still missing, quietly
// once it is decoded.
constexpr int kMaxFrames = 10000;

// giflib's read callback. With an element size of 1 the result is a byte count, which giflib
// compares with the length it asked for, so a short read becomes a giflib error.
int ReadFromFile(GifFileType* gif, GifByteType* data, int length)
{
    auto* file = static_cast<CxFile*>(gif->UserData);
    return static_cast<int>(file->Read(data, 1, static_cast<size_t>(length)));
}

int WriteToFile(GifFileType* gif, const GifByteType* data, int length)
{
    auto* file = static_cast<CxFile*>(gif->UserData);
    return static_cast<int>(file->Write(data, 1, static_cast<size_t>(length)));
}

// GifErrorString gives null for a code it does not know, and a std::string must not be built from
// null.
std::string GifMessage(int code)
{
    const char* text = GifErrorString(code);
    return text ? text : "damaged data";
}

// Closes the decoder whatever path the decoding leaves by.
struct GifReader
{
    GifFileType* gif = nullptr;
    ~GifReader()
    {
        if (gif)
        {
            int err = 0;
            DGifCloseFile(gif, &err);
        }
    }
};

// Skips the compressed data of an image that is not the one asked for.
bool SkipImageData(GifFileType* gif)
{
    // The code size is not used. giflib hands out the raw sub-blocks one by one and sets block to
    // null at the empty one that ends the image; they must all be read, or the next record would
    // be looked for inside the image data.
    int codeSize = 0;
    GifByteType* block = nullptr;
    if (DGifGetCode(gif, &codeSize, &block) == GIF_ERROR)
        return false;
    while (block)
        if (DGifGetCodeNext(gif, &block) == GIF_ERROR)
            return false;
    return true;
}
} // namespace

bool CxImageGIF::Decode(CxFile* hFile)
{
    if (!hFile)
        return Fail("no file");
    GifReader reader;
    int err = 0;
    reader.gif = DGifOpen(hFile, ReadFromFile, &err);
    if (!reader.gif)
        return Fail(GifMessage(err));
    GifFileType* gif = reader.gif;
    // Counted from 0, hence the comparison with frames - 1 after frames has been raised.
    const long wanted = GetFrame();
    int transparent = NO_TRANSPARENT_COLOR;
    int frameTransparent = NO_TRANSPARENT_COLOR;
    long frames = 0;
    bool decoded = false;
    // The loop does not stop at the wanted frame, because the images behind it still have to be
    // counted for m_numFrames.
    for (;;)
    {
        GifRecordType type;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR)
        {
            if (decoded)
                break; // trailing damage after the frame we wanted does not spoil it
            Destroy();
            return Fail(GifMessage(gif->Error));
        }
        if (type == TERMINATE_RECORD_TYPE)
            break;
        if (type == EXTENSION_RECORD_TYPE)
        {
            int code = 0;
            GifByteType* ext = nullptr;
            if (DGifGetExtension(gif, &code, &ext) == GIF_ERROR)
            {
                if (decoded)
                    break;
                return Fail(GifMessage(gif->Error));
            }
            // ext[0] is the length of the sub-block, the data start at ext + 1. A control block
            // without the transparency flag yields NO_TRANSPARENT_COLOR and so also clears an
            // index left by an earlier block.
            if (code == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] >= 4)
            {
                GraphicsControlBlock gcb;
                if (DGifExtensionToGCB(ext[0], ext + 1, &gcb) == GIF_OK)
                    transparent = gcb.TransparentColor;
            }
            while (ext)
                if (DGifGetExtensionNext(gif, &ext) == GIF_ERROR)
                {
                    // A break here would leave only the inner loop, and the walk would go on in a
                    // damaged stream.
                    if (decoded)
                        goto done;
                    return Fail(GifMessage(gif->Error));
                }
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE)
            continue;
        if (DGifGetImageDesc(gif) == GIF_ERROR)
        {
            if (decoded)
                break;
            Destroy();
            return Fail(GifMessage(gif->Error));
        }
        if (++frames > kMaxFrames)
        {
            if (decoded)
                break;
            return Fail("too many frames");
        }
        const GifImageDesc& d = gif->Image;
        if (frames - 1 != wanted)
        {
            // A control block applies only to the image that follows it; if kept, its index would
            // leak into a later frame.
            transparent = NO_TRANSPARENT_COLOR;
            if (!SkipImageData(gif))
            {
                if (decoded)
                    break;
                return Fail(GifMessage(gif->Error));
            }
            continue;
        }
        frameTransparent = transparent;
        transparent = NO_TRANSPARENT_COLOR;
        const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
        if (!map || map->ColorCount <= 0 || map->ColorCount > 256)
            return Fail("the frame has no colour table");
        if (d.Width <= 0 || d.Height <= 0 || d.Left < 0 || d.Top < 0)
            return Fail("the frame has no valid size");
        // The canvas covers the logical screen and the frame together: a screen 100 wide and a
        // frame 20 wide at Left 90 give 110. The row writes below rely on this to stay inside the
        // canvas.
        const long cw = std::max<long>(gif->SWidth, long(d.Left) + d.Width);
        const long ch = std::max<long>(gif->SHeight, long(d.Top) + d.Height);
        if (!CheckSize(uint64_t(cw), uint64_t(ch)))
            return false;
        // A 12-bit code stands for at most 4096 pixels, so each byte left gives at most 2731:
        // a frame that the rest of the file cannot hold fails before its buffer is made.
        auto* file = static_cast<CxFile*>(gif->UserData);
        // With 10 bytes left the limit is (10 + 2) * 2731 = 32772 pixels, so a frame of 200 x 200
        // = 40000 is refused. A position past the end counts as no bytes left.
        const long left = std::max(0L, file->Size() - file->Tell());
        if (uint64_t(d.Width) * uint64_t(d.Height) > (uint64_t(left) + 2) * 2731)
            return Fail("the image data are truncated");
        // The frame is read first, so that the canvas is made only for a frame that decoded.
        std::vector<GifPixelType> pixels(size_t(d.Width) * size_t(d.Height));
        std::vector<int> order;
        if (d.Interlace)
        {
            // Interlaced lines come in four passes. For a height of 10, order becomes 0, 8, 4, 2,
            // 6, 1, 3, 5, 7, 9: entry n is the picture row of line n of the file.
            static const int start[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
            for (int pass = 0; pass < 4; ++pass)
                for (int y = start[pass]; y < d.Height; y += step[pass])
                    order.push_back(y);
        }
        else
            for (int y = 0; y < d.Height; ++y)
                order.push_back(y);
        for (int y : order)
            if (DGifGetLine(gif, &pixels[size_t(y) * size_t(d.Width)], d.Width) == GIF_ERROR)
                return Fail(GifMessage(gif->Error));
        // An index outside the colour table makes nothing transparent: 200 in a table of 16
        // colours gives an image without an alpha plane.
        const bool alpha = frameTransparent >= 0 && frameTransparent < map->ColorCount;
        if (!Allocate(static_cast<DWORD>(cw), static_cast<DWORD>(ch), 8, alpha))
            return false;
        std::vector<RGBQUAD> pal(static_cast<size_t>(map->ColorCount));
        for (int i = 0; i < map->ColorCount; ++i)
            pal[size_t(i)] = RGBQUAD{map->Colors[i].Blue, map->Colors[i].Green, map->Colors[i].Red, 0};
        SetPalette(pal.data(), static_cast<DWORD>(pal.size()));
        // Outside the frame the canvas shows the transparent colour, else the background.
        BYTE fill = static_cast<BYTE>(
            alpha ? frameTransparent : (gif->SBackGroundColor < map->ColorCount ? gif->SBackGroundColor : 0));
        for (DWORD y = 0; y < GetHeight(); ++y)
            std::memset(GetBits(y), fill, GetWidth());
        for (int y = 0; y < d.Height; ++y)
        {
            const GifPixelType* line = &pixels[size_t(y) * size_t(d.Width)];
            BYTE* row = GetBits(static_cast<DWORD>(ch - 1 - (d.Top + y)));
            // A pixel index past the table has no colour, so it is replaced by the fill index.
            for (int x = 0; x < d.Width; ++x)
                row[d.Left + x] = line[x] < map->ColorCount ? line[x] : fill;
        }
        if (alpha)
            for (DWORD y = 0; y < GetHeight(); ++y)
            {
                const BYTE* row = GetBits(y);
                BYTE* a = AlphaGetPointer(0, static_cast<long>(y));
                // Alpha is derived from the finished canvas, so the area around the frame, filled
                // with the transparent index, becomes transparent too.
                for (DWORD x = 0; x < GetWidth(); ++x)
                    a[x] = row[x] == frameTransparent ? 0 : 255;
            }
        decoded = true;
    }
done:
    if (!decoded)
    {
        Destroy();
        return Fail(frames == 0 ? "the file holds no image"
                                : "the file has no frame " + std::to_string(wanted));
    }
    m_numFrames = frames;
    return true;
}

bool CxImageGIF::EncodeImage(const CxImage& img, CxFile* hFile, std::string& error)
{
    CxImage reduced;
    const CxImage* src = &img;
    if (img.GetBpp() > 8)
    {
        reduced.Copy(img);
        if (!reduced.DecreaseBpp(8, true))
        {
            error = reduced.GetLastError();
            return false;
        }
        src = &reduced;
    }
    const DWORD w = src->GetWidth(), h = src->GetHeight();
    // GIF stores width and height in 16 bits each.
    if (w > 65535 || h > 65535)
    {
        error = "the image is too large for GIF";
        return false;
    }
    // Transparency needs a palette entry of its own: the first one no pixel uses, or a new
    // one when the palette has room.
    int transparent = NO_TRANSPARENT_COLOR;
    DWORD colors = src->GetNumColors();
    std::vector<GifColorType> entries;
    for (DWORD i = 0; i < colors; ++i)
    {
        RGBQUAD c = src->GetPalette()[i];
        entries.push_back(GifColorType{c.rgbRed, c.rgbGreen, c.rgbBlue});
    }
    bool anyTransparent = false;
    if (src->AlphaIsValid())
    {
        for (DWORD y = 0; y < h && !anyTransparent; ++y)
        {
            const BYTE* a = src->AlphaGetPointer(0, static_cast<long>(y));
            // GIF has no partial transparency, so alpha is cut at 128: 127 is transparent, 128
            // opaque. The pixel loop below must use the same limit.
            for (DWORD x = 0; x < w; ++x)
                if (a[x] < 128)
                {
                    anyTransparent = true;
                    break;
                }
        }
        if (anyTransparent && colors < 256)
        {
            // The old colour count is the first free index: 16 colours occupy 0 to 15, and the new
            // entry is 16.
            transparent = static_cast<int>(colors);
            entries.push_back(GifColorType{0, 0, 0});
        }
    }
    // GifMakeMapObject accepts only powers of two, so 17 entries are padded with black to 32.
    int size = 2;
    while (size < static_cast<int>(entries.size()))
        size *= 2;
    entries.resize(static_cast<size_t>(size), GifColorType{0, 0, 0});
    int err = 0;
    GifFileType* gif = EGifOpen(hFile, WriteToFile, &err);
    if (!gif)
    {
        error = GifMessage(err);
        return false;
    }
    // giflib copies the table into its own structures, so map remains ours and is freed below on
    // success and failure alike.
    ColorMapObject* map = GifMakeMapObject(size, entries.data());
    bool ok = map && EGifPutScreenDesc(gif, static_cast<int>(w), static_cast<int>(h), 8, 0, map) == GIF_OK;
    if (ok && transparent >= 0)
    {
        EGifSetGifVersion(gif, true);
        GraphicsControlBlock gcb{DISPOSAL_UNSPECIFIED, false, 0, transparent};
        GifByteType ext[4];
        size_t n = EGifGCBToExtension(&gcb, ext);
        ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(n), ext) == GIF_OK;
    }
    ok =
        ok && EGifPutImageDesc(gif, 0, 0, static_cast<int>(w), static_cast<int>(h), false, nullptr) == GIF_OK;
    std::vector<GifPixelType> line(w);
    for (DWORD yy = 0; ok && yy < h; ++yy)
    {
        // GIF wants the top line first, which is the last stored row, h - 1.
        const long y = static_cast<long>(h - 1 - yy);
        for (DWORD x = 0; x < w; ++x)
        {
            BYTE idx = src->GetPixelIndex(static_cast<long>(x), y);
            if (transparent >= 0 && src->AlphaGet(static_cast<long>(x), y) < 128)
                idx = static_cast<BYTE>(transparent);
            line[x] = idx;
        }
        ok = EGifPutLine(gif, line.data(), static_cast<int>(w)) == GIF_OK;
    }
    // The code has to be read before EGifCloseFile, which frees gif.
    if (!ok)
        error = GifMessage(gif->Error);
    GifFreeMapObject(map);
    // Closing writes the trailer and can fail itself. It runs even after an earlier failure, whose
    // message is then kept.
    if (EGifCloseFile(gif, &err) == GIF_ERROR && ok)
    {
        error = GifMessage(err);
        ok = false;
    }
    return ok;
}
