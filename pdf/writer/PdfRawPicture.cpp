#include "pdf/writer/PdfRawPicture.h"

#include <cstring>
#include <limits>

namespace PDFExport
{
namespace
{
uint32_t ReadU32(const unsigned char* p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t{p[3]} << 24);
}
uint16_t ReadU16(const unsigned char* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

constexpr uint32_t kBiRgb = 0;
constexpr uint32_t kBiBitfields = 3;

struct Rgb
{
    uint8_t r, g, b;
};
} // namespace

bool IsEncodablePicture(const PdfRawPicture& picture)
{
    if (picture.width == 0 || picture.height == 0 || picture.width > kMaxPictureSide ||
        picture.height > kMaxPictureSide || !picture.pixels || picture.bitsPerComponent != 8 ||
        (picture.components != 1 && picture.components != 3))
        return false;
    const uint64_t row = uint64_t{picture.width} * picture.components;
    return picture.rowBytes >= row && row * picture.height <= kMaxPictureBytes;
}

bool DecodeDibPicture(std::string_view bytes, std::vector<uint8_t>& storage, PdfRawPicture& picture)
{
    picture = PdfRawPicture();
    storage.clear();
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t size = bytes.size();

    size_t header = 0;
    size_t fileBitsOffset = 0;
    if (size >= 14 && data[0] == 'B' && data[1] == 'M')
    {
        header = 14;
        fileBitsOffset = ReadU32(data + 10);
    }
    if (size - header < 40)
        return false;
    const unsigned char* info = data + header;
    const uint32_t infoSize = ReadU32(info);
    const int32_t rawWidth = static_cast<int32_t>(ReadU32(info + 4));
    const int32_t rawHeight = static_cast<int32_t>(ReadU32(info + 8));
    const uint16_t bitCount = ReadU16(info + 14);
    const uint32_t compression = ReadU32(info + 16);
    const uint32_t colorsUsed = ReadU32(info + 32);
    if (infoSize < 40 || infoSize > size - header || rawWidth <= 0 || rawHeight == 0 ||
        rawHeight == std::numeric_limits<int32_t>::min())
        return false;
    const uint32_t width = static_cast<uint32_t>(rawWidth);
    const bool topDown = rawHeight < 0;
    const uint32_t height = static_cast<uint32_t>(topDown ? -rawHeight : rawHeight);
    if (width > kMaxPictureSide || height > kMaxPictureSide)
        return false;

    size_t cursor = header + infoSize;
    bool isPalette = false;
    switch (bitCount)
    {
    case 1:
    case 4:
    case 8:
        isPalette = true;
        if (compression != kBiRgb)
            return false;
        break;
    case 24:
        if (compression != kBiRgb)
            return false;
        break;
    case 32:
        if (compression == kBiBitfields)
        {
            // The masks follow a plain header and are part of every later one.
            const unsigned char* masks = info + 40;
            if (infoSize == 40)
            {
                if (size - cursor < 12)
                    return false;
                masks = data + cursor;
                cursor += 12;
            }
            else if (infoSize < 52)
                return false;
            if (ReadU32(masks) != 0x00FF0000 || ReadU32(masks + 4) != 0x0000FF00 ||
                ReadU32(masks + 8) != 0x000000FF)
                return false;
        }
        else if (compression != kBiRgb)
            return false;
        break;
    default:
        return false;
    }

    Rgb palette[256] = {};
    uint32_t paletteSize = 0;
    if (isPalette)
    {
        const uint32_t most = 1u << bitCount;
        paletteSize = colorsUsed == 0 ? most : colorsUsed;
        if (paletteSize > most)
            return false;
        if (size - cursor < size_t{paletteSize} * 4)
            return false;
        for (uint32_t i = 0; i < paletteSize; ++i)
        {
            const unsigned char* q = data + cursor + 4 * i;
            palette[i] = Rgb{q[2], q[1], q[0]};
        }
        cursor += size_t{paletteSize} * 4;
    }
    else if (colorsUsed != 0)
    {
        // A colour table beside true-colour pixels is only a hint for displays; skip it.
        if (colorsUsed > (size - cursor) / 4)
            return false;
        cursor += size_t{colorsUsed} * 4;
    }
    if (fileBitsOffset != 0)
    {
        if (fileBitsOffset < cursor)
            return false;
        cursor = fileBitsOffset;
    }

    const uint64_t stride = ((uint64_t{width} * bitCount + 31) / 32) * 4;
    if (cursor > size || stride * height > size - cursor)
        return false;

    bool gray = isPalette;
    for (uint32_t i = 0; i < paletteSize && gray; ++i)
        gray = palette[i].r == palette[i].g && palette[i].g == palette[i].b;
    const uint32_t components = gray ? 1 : 3;
    const uint64_t rowBytes = uint64_t{width} * components;
    if (rowBytes * height > kMaxPictureBytes)
        return false;

    storage.resize(static_cast<size_t>(rowBytes * height));
    for (uint32_t y = 0; y < height; ++y)
    {
        const unsigned char* source = data + cursor + stride * (topDown ? y : height - 1 - y);
        uint8_t* target = storage.data() + rowBytes * y;
        for (uint32_t x = 0; x < width; ++x)
        {
            Rgb pixel;
            if (isPalette)
            {
                const uint32_t bit = x * bitCount;
                const uint32_t shift = 8 - bitCount - bit % 8;
                const uint32_t index = (source[bit / 8] >> shift) & ((1u << bitCount) - 1);
                // An index past the palette shows as black, as readers of such files do.
                pixel = index < paletteSize ? palette[index] : Rgb{0, 0, 0};
            }
            else
            {
                const unsigned char* q = source + x * (bitCount / 8);
                pixel = Rgb{q[2], q[1], q[0]};
            }
            if (components == 1)
                target[x] = pixel.r;
            else
            {
                target[3 * x] = pixel.r;
                target[3 * x + 1] = pixel.g;
                target[3 * x + 2] = pixel.b;
            }
        }
    }
    picture.width = width;
    picture.height = height;
    picture.components = components;
    picture.bitsPerComponent = 8;
    picture.rowBytes = static_cast<size_t>(rowBytes);
    picture.pixels = storage.data();
    return true;
}
} // namespace PDFExport
