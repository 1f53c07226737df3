/*
 * Turns pictures of the raster kit into the pixel layouts the encoders take, and stream data into
 * raw pixels. The two row readers hand out a row either straight from the picture or expanded into
 * scratch, and the gray and colour paths build on them. Kit rows run from the bottom, so code that
 * needs rows from the top asks for height - 1 - top. JPEG pulls its rows one at a time, JPEG 2000
 * takes a complete raw picture, and fax coding takes packed one-bit rows through the filter
 * compressor.
 */
#include "pdf/writer/PdfCxImagePicture.h"

#include "pdf/writer/CxStream.h"
#include "pdf/writer/DCTEncode.h"
#include "pdf/writer/J2KEncode.h"
#include "pdf/writer/PdfFilterChain.h"
#include "pdf/writer/PdfNumericObject.h"
#include "platform/cximage/ExpandedRows.h"

#include <cstring>

namespace PDFExport
{
const uint8_t* ReadRowColors(const CxImage& image, uint32_t y, std::vector<uint8_t>& scratch)
{
    const BYTE* row = image.GetBits(y);
    if (!row)
        return nullptr;
    // A 24-bit row already has the wanted layout and is lent without a copy; it must not be
    // written to or kept longer than the picture.
    if (image.GetBpp() == 24)
        return row;
    // Other depths are expanded to three bytes per pixel. A further call with the same scratch
    // overwrites the row or moves it, so use one row before asking for the next.
    scratch.resize(size_t{image.GetWidth()} * 3);
    cximage::ExpandRowToBgr(image, y, scratch.data());
    return scratch.data();
}

const uint8_t* ReadRowIndices(const CxImage& image, uint32_t y, std::vector<uint8_t>& scratch)
{
    const BYTE* row = image.GetBits(y);
    const uint32_t bpp = image.GetBpp();
    // Above 8 bits a pixel holds colour values and not a palette index, so there is nothing to
    // return.
    if (!row || bpp > 8)
        return nullptr;
    if (bpp == 8)
        return row;
    scratch.resize(image.GetWidth());
    cximage::ExpandRowToIndices(image, y, scratch.data());
    return scratch.data();
}

namespace
{
// Gray (a palette picture whose colours are all gray) or colour: the components of the
// eight-bit picture the codecs take.
uint32_t RawComponents(const CxImage& image)
{
    // Only palette pictures can count as gray; a 24-bit picture gives 3 components even if all its
    // pixels are gray.
    return image.GetBpp() <= 8 && image.IsGrayScale() ? 1 : 3;
}

// The gray values of row y of a gray palette picture, into out (width bytes).
bool ReadRowGrays(const CxImage& image, uint32_t y, std::vector<uint8_t>& scratch, uint8_t* out)
{
    const uint8_t* index = ReadRowIndices(image, y, scratch);
    if (!index)
        return false;
    const RGBQUAD* palette = image.GetPalette();
    const uint32_t width = image.GetWidth();
    // Red stands for the gray value because the three parts are equal in a gray palette. An index
    // past the end of the palette becomes 0 instead of reading beyond it.
    for (uint32_t x = 0; x < width; ++x)
        out[x] = index[x] < image.GetNumColors() ? palette[index[x]].rgbRed : 0;
    return true;
}
} // namespace

bool MakeRawPicture(const CxImage& image, std::vector<uint8_t>& storage, PdfRawPicture& picture)
{
    picture = PdfRawPicture{};
    const uint32_t width = image.GetWidth(), height = image.GetHeight();
    if (!image.IsValid() || width == 0 || height == 0 || width > kMaxPictureSide || height > kMaxPictureSide)
        return false;
    const uint32_t components = RawComponents(image);
    // Widened to 64 bits before multiplying: 40000 x 40000 x 3 is 4800000000, which 32 bits cannot
    // hold. The test comes before the resize so that an oversized picture never causes the
    // allocation.
    if (uint64_t{width} * height * components > kMaxPictureBytes)
        return false;
    storage.resize(size_t{width} * height * components);
    std::vector<uint8_t> scratch;
    for (uint32_t top = 0; top < height; ++top)
    {
        // For a height of 3, output rows 0, 1 and 2 come from kit rows 2, 1 and 0.
        const uint32_t y = height - 1 - top;
        uint8_t* out = storage.data() + size_t{top} * width * components;
        if (components == 1)
        {
            if (!ReadRowGrays(image, y, scratch, out))
                return false;
            continue;
        }
        const uint8_t* bgr = ReadRowColors(image, y, scratch);
        if (!bgr)
            return false;
        // The kit stores blue, green, red; the raw picture wants red, green, blue, so the outer
        // two change places.
        for (uint32_t x = 0; x < width; ++x, bgr += 3, out += 3)
        {
            out[0] = bgr[2];
            out[1] = bgr[1];
            out[2] = bgr[0];
        }
    }
    // Filled in only after all rows succeeded, so a failure leaves the picture in its default
    // state. The pixels pointer refers to storage, which must outlive the picture and not be
    // resized meanwhile.
    picture.width = width;
    picture.height = height;
    picture.components = components;
    picture.bitsPerComponent = 8;
    picture.rowBytes = size_t{width} * components;
    picture.pixels = storage.data();
    return true;
}

bool MakeBilevelRows(const CxImage& image, std::string& rows)
{
    if (!image.IsValid() || image.GetBpp() != 1)
        return false;
    const uint32_t width = image.GetWidth(), height = image.GetHeight();
    // Rounded up to whole bytes: a width of 10 gives 17 / 8 = 2 bytes. The mask below is then 0xFF
    // shifted left by 6 and cut to a byte, 0xC0, which keeps the two real pixels of the last byte;
    // a width of 16 gives no shift and keeps all eight.
    const size_t rowBytes = (size_t{width} + 7) / 8;
    // The bits after the last pixel of a row are whatever the picture holds there.
    const uint8_t lastMask = static_cast<uint8_t>(0xFF << ((8 - width % 8) % 8));
    rows.resize(rowBytes * height);
    for (uint32_t top = 0; top < height; ++top)
    {
        char* out = rows.data() + top * rowBytes;
        std::memcpy(out, image.GetBits(height - 1 - top), rowBytes);
        if (rowBytes)
            out[rowBytes - 1] = static_cast<char>(out[rowBytes - 1] & lastMask);
    }
    return true;
}

namespace PDFEncoders
{
bool EncodeJpegImage(const CxImage& image, int quality, std::string& output)
{
    // Row by row from the picture's own rows: a large capture is not copied whole first.
    if (!image.IsValid())
        return false;
    const uint32_t width = image.GetWidth(), height = image.GetHeight();
    // The component count is settled here and decides which row callback is installed. The
    // callbacks hold the image by reference and are used during the EncodeJpegRows call below.
    JpegRows rows{width, height, RawComponents(image), true, {}};
    if (rows.components == 1)
        rows.row = [&image, width, height](uint32_t top, JpegRowScratch& scratch) -> const uint8_t*
        {
            // Two buffers are needed: the first may hold the expanded indices while the gray
            // values are written to the second.
            scratch.second.resize(width);
            return ReadRowGrays(image, height - 1 - top, scratch.first, scratch.second.data())
                       ? scratch.second.data()
                       : nullptr;
        };
    else
        rows.row = [&image, height](uint32_t top, JpegRowScratch& scratch)
        { return ReadRowColors(image, height - 1 - top, scratch.first); };
    // Colour rows arrive in the kit's blue, green, red order, without the swap that MakeRawPicture
    // makes.
    return EncodeJpegRows(rows, quality, output);
}

bool EncodeJpeg2000Image(const CxImage& image, int quality, std::string& output)
{
    // Holds the pixels that picture points to, so it has to live until the encoder returns.
    std::vector<uint8_t> storage;
    PdfRawPicture picture;
    return MakeRawPicture(image, storage, picture) && EncodeJpeg2000Picture(picture, quality, output);
}

bool EncodeCCITTFaxImage(const CxImage& image, std::string& output)
{
    std::string rows;
    if (!MakeBilevelRows(image, rows))
        return false;
    CPdfDictionary parameters;
    // A negative K selects pure two-dimensional coding, which is Group 4. Columns and Rows must
    // match the packed rows, since the row length in bytes follows from the width.
    const CPdfNumericObject columns(image.GetWidth()), count(image.GetHeight()), k(-1);
    parameters.SetItem("Columns", &columns);
    parameters.SetItem("Rows", &count);
    parameters.SetItem("K", &k);
    CPdfEncoder* encoder = GetEncoderByKind(6);
    try
    {
        return encoder && CPdfCompressor::Compress(*encoder, rows, output, &parameters);
    }
    catch (...)
    {
        return false;
    }
}

bool DecodeStreamPicture(std::string_view input, std::vector<uint8_t>& storage, PdfRawPicture& picture)
{
    // Both results are cleared first, so failing input does not leave an earlier picture behind.
    picture = PdfRawPicture{};
    storage.clear();
    CxImage image;
    // The kit's own format detection runs only when the data is not accepted as a bitmap. The
    // image is local, but the result stays valid because MakeRawPicture copies the pixels into
    // storage.
    if (!image.CreateFromDIB(input.data(), input.size()))
    {
        CxStream stream(input);
        if (!image.Decode(&stream, CXIMAGE_FORMAT_UNKNOWN))
            return false;
    }
    return MakeRawPicture(image, storage, picture);
}
} // namespace PDFEncoders
} // namespace PDFExport
