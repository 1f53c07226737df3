/*
 * Turns a picture into an image XObject stream that suits its content. MakeImageXObject flattens
 * transparency, has the pixels analysed, then picks colour, gray or bilevel and, where the options
 * leave it open, the filter. The chosen maker converts the picture in place where needed, has
 * MakeImageStreamObject build the dictionary and fills the stream. A chain of one image codec
 * reads the picture itself; other chains get samples or a bitmap. The order matters, since each
 * step works on the picture as the previous one left it. Failures end as null or as a
 * CPdfLibException.
 */
#include "pdf/writer/PdfImageXObject.h"

#include "pdf/writer/PdfArray.h"
#include "pdf/writer/PdfBooleanObject.h"
#include "pdf/writer/PdfColor.h"
#include "pdf/writer/PdfCxImagePicture.h"
#include "pdf/writer/PdfFilterChain.h"
#include "pdf/writer/PdfFilterNames.h"
#include "pdf/writer/PdfLibException.h"
#include "pdf/writer/PdfNamedObject.h"
#include "pdf/writer/PdfNumericObject.h"
#include "pdf/writer/PdfStreamObj.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace PDFExport
{
namespace
{
bool SameColor(const uint8_t* a, const uint8_t* b)
{
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
}

// Makes one number of a pixel, so AnalyseImage can compare colours in a single test: blue 1, green
// 2, red 3 become 0x030201.
uint32_t PackColor(const uint8_t* bgr)
{
    return bgr[0] | (uint32_t{bgr[1]} << 8) | (uint32_t{bgr[2]} << 16);
}

// Pixels of two rows (blue, green, red each) that differ. Runs of 16 equal pixels, which
// flat areas are, are passed over at once; the others are counted without branches.
uint64_t CountDifferences(const uint8_t* a, const uint8_t* b, uint32_t width)
{
    if (std::memcmp(a, b, size_t{width} * 3) == 0)
        return 0;
    constexpr uint32_t kRun = 16;
    uint64_t count = 0;
    uint32_t x = 0;
    // A width of 20 gives one run of 16 pixels here and leaves 4 for the loop after it.
    for (; x + kRun <= width; x += kRun, a += 3 * kRun, b += 3 * kRun)
    {
        if (std::memcmp(a, b, 3 * kRun) == 0)
            continue;
        // The three byte differences are joined with OR, so a pixel counts once however many of
        // its channels differ.
        for (uint32_t i = 0; i < 3 * kRun; i += 3)
            count += ((a[i] ^ b[i]) | (a[i + 1] ^ b[i + 1]) | (a[i + 2] ^ b[i + 2])) != 0;
    }
    for (; x < width; ++x, a += 3, b += 3)
        count += !SameColor(a, b);
    return count;
}

bool IsPalettePicture(const CxImage& picture)
{
    const DWORD type = picture.GetColorType();
    // An alpha picture can have a palette too, which its colour type does not tell, so the number
    // of colours decides.
    return type == COLORTYPE_PALETTE || (type == COLORTYPE_ALPHA && picture.GetNumColors() > 0);
}

const CPdfArray* FilterArray(const CPdfDictionary* dictionary, IPdfObjectDataBase* table)
{
    if (!dictionary)
        return nullptr;
    CPdfItem* item = const_cast<CPdfDictionary*>(dictionary)->GetItem("Filter");
    // A reference can only be followed with an object table; callers that pass null see just a
    // "Filter" stored directly.
    if (table && PdfItemAsReference(item))
        item = table->Resolve(item);
    return PdfItemAsArray(item);
}

// The reference stored under name in the resources' colour spaces, as a copy.
std::unique_ptr<CPdfItem> RegisteredColorSpace(CPdfPageResource* resources, const std::string& name)
{
    if (name.empty())
        return nullptr;
    CPdfDictionary* spaces = resources->GetSubDictionary("ColorSpace");
    const CPdfItem* entry = spaces ? spaces->GetItem(name) : nullptr;
    return entry ? std::unique_ptr<CPdfItem>(entry->Clone()) : nullptr;
}

// The Indexed space of a palette: the lookup holds, per entry, the base's components.
std::unique_ptr<CPdfItem> PaletteColorSpace(CPdfPageResource* resources, const CxImage& picture, int baseKind)
{
    const RGBQUAD* palette = picture.GetPalette();
    const DWORD colours = picture.GetNumColors();
    if (!palette || colours == 0)
        return nullptr;
    std::string lookup;
    for (DWORD i = 0; i < colours; ++i)
    {
        // A gray base has one component, so red alone is stored; MakeGrayImage asks for it after
        // GrayScale, when the three channels are equal. A black and white palette takes 2 bytes
        // for gray and 6 for RGB.
        lookup.push_back(static_cast<char>(palette[i].rgbRed));
        if (baseKind == kPdfColorRGB)
        {
            lookup.push_back(static_cast<char>(palette[i].rgbGreen));
            lookup.push_back(static_cast<char>(palette[i].rgbBlue));
        }
    }
    // An Indexed space is given its highest index, not its size: 256 colours give 255.
    return RegisteredColorSpace(resources, resources->AddIndexedColorSpace(baseKind, colours - 1, lookup));
}

// What the picture's rows become without an image codec, rows from the top.
enum class Samples
{
    Indices,
    Rgb,
    Red
};

std::string RowFailure(const CxImage& picture, uint32_t y, const char* what)
{
    return "row " + std::to_string(y) + " of the " + std::to_string(picture.GetWidth()) + " x " +
           std::to_string(picture.GetHeight()) + " picture (" + std::to_string(picture.GetBpp()) +
           " bits a pixel) has no " + what;
}

std::string PixelData(const CxImage& picture, Samples samples)
{
    const uint32_t width = picture.GetWidth(), height = picture.GetHeight();
    const size_t perPixel = samples == Samples::Rgb ? 3 : 1;
    // Rows are made in a buffer of their own and appended, so the data are written once
    // (a buffer of the whole size would first be filled with zeros).
    std::string data;
    // Widening the first factor makes the whole product size_t, so a large picture does not
    // overflow 32 bits.
    data.reserve(size_t{width} * height * perPixel);
    std::vector<uint8_t> scratch;
    std::vector<uint8_t> line(size_t{width} * perPixel);
    for (uint32_t top = 0; top < height; ++top)
    {
        // Row 0 of the picture is its bottom row, while PDF samples start at the top: a height of
        // 3 reads rows 2, 1, 0.
        const uint32_t y = height - 1 - top;
        uint8_t* out = line.data();
        if (samples == Samples::Indices)
        {
            // Indices come as one byte a pixel whatever the depth of the picture, which matches
            // the 8 bits a component that the colour and gray streams declare.
            const uint8_t* index = ReadRowIndices(picture, y, scratch);
            if (!index)
                throw CPdfLibException(RowFailure(picture, y, "palette indices"));
            data.append(reinterpret_cast<const char*>(index), width);
            continue;
        }
        const uint8_t* bgr = ReadRowColors(picture, y, scratch);
        if (!bgr)
            throw CPdfLibException(RowFailure(picture, y, "colours"));
        // Serves a gray picture without a palette: its channels are equal, so one of them is the
        // gray value.
        if (samples == Samples::Red)
            for (uint32_t x = 0; x < width; ++x, bgr += 3)
                *out++ = bgr[2];
        else
            for (uint32_t x = 0; x < width; ++x, bgr += 3, out += 3)
            {
                // The picture keeps blue first and DeviceRGB expects red first, so the outer
                // channels change places.
                out[0] = bgr[2];
                out[1] = bgr[1];
                out[2] = bgr[0];
            }
        data.append(reinterpret_cast<const char*>(line.data()), line.size());
    }
    return data;
}

std::string BitmapData(const CxImage& picture)
{
    const void* dib = picture.GetDIB();
    if (!dib)
        throw CPdfLibException("the picture has no bitmap for the image filter to encode");
    // The copy is the whole bitmap with its header, not bare samples, because an image codec
    // inside a longer chain has to recover the size and depth from its input.
    return std::string(static_cast<const char*>(dib), picture.GetSize());
}

// Appends the data and encodes the stream when it names filters. An image codec that did
// not run would leave the bitmap itself as the samples, so that is a failure.
bool FillImageStream(CPdfObject* object, std::string data, const int* quality, bool codec)
{
    CPdfStreamObj* stream = PdfItemAsStream(object->GetItem());
    if (!stream)
        return false;
    stream->Buffer() = std::move(data);
    const CPdfArray* filters = PdfItemAsArray(stream->GetDictionary()->GetItem("Filter"));
    // Samples are a valid image without any filter, but a bitmap prepared for a codec is not, so
    // here the result hangs on codec alone.
    if (!filters || filters->GetCount() == 0)
        return !codec;
    stream->EncodeData(quality);
    // Being encoded is not enough for a codec chain: another filter of it may have worked while
    // the codec was passed over. The dictionary is therefore searched again for a codec's name
    // after encoding.
    return !codec || (stream->IsEncoded() && FilterChainHasImageCodec(stream->GetDictionary()));
}

CPdfObject* Finish(CPdfObject* object, std::string data, const int* quality, bool codec)
{
    // A null object passes straight through, so the makers need not test what
    // MakeImageStreamObject returned.
    return object && FillImageStream(object, std::move(data), quality, codec) ? object : nullptr;
}

// The image codec (DCTDecode or JPXDecode) that a filter chain holds alone, else null:
// then the chain's own entries are what the encoded stream names.
const char* SoleImageCodec(const CPdfDictionary* filter)
{
    if (!filter)
        return nullptr;
    CPdfDictionary* chain = const_cast<CPdfDictionary*>(filter);
    const CPdfNamedObject* name = PdfItemAsName(chain->GetItem("Filter"));
    if (const CPdfArray* names = PdfItemAsArray(chain->GetItem("Filter")))
    {
        const CPdfItem* parms = chain->GetItem("DecodeParms");
        const CPdfArray* parmsArray = PdfItemAsArray(parms);
        // The codec must be the only filter, and parameters, if there are any, must be an array of
        // one. A chain of FlateDecode and DCTDecode gives null and takes the general way through
        // EncodeData.
        if (names->GetCount() != 1 || (parms && (!parmsArray || parmsArray->GetCount() != 1)))
            return nullptr;
        name = PdfItemAsName(names->GetAt(0));
    }
    if (!name)
        return nullptr;
    if (name->Name() == kFilterDCTDecode)
        return kFilterDCTDecode;
    if (name->Name() == kFilterJPXDecode)
        return kFilterJPXDecode;
    return nullptr;
}

// The stream of a chain of one image codec: the codec reads the picture itself, where the
// chain would read a bitmap copy of it back into a picture first. The bytes are the same.
CPdfObject* FinishWithCodec(CPdfObject* object, const CxImage& picture, const char* codec, int quality)
{
    CPdfStreamObj* stream = object ? PdfItemAsStream(object->GetItem()) : nullptr;
    if (!stream)
        return nullptr;
    std::string encoded;
    const bool done = std::string_view(codec) == kFilterDCTDecode
                          ? PDFEncoders::EncodeJpegImage(picture, quality, encoded)
                          : PDFEncoders::EncodeJpeg2000Image(picture, quality, encoded);
    // A codec failure is thrown instead of returned as null, because MakeImageXObject lets this
    // exception type through with its text and turns other exceptions into a plain null.
    if (!done)
        throw CPdfLibException("the " + std::to_string(picture.GetWidth()) + " x " +
                               std::to_string(picture.GetHeight()) + " picture cannot be encoded with " +
                               codec);
    stream->Buffer() = std::move(encoded);
    // The buffer already holds the codec's output and the dictionary already names that codec, so
    // EncodeData is not run for this stream; the flag records it.
    stream->SetEncoded(1);
    return object;
}

// The picture as a viewer or a page shows it: its colours over white, with no alpha plane.
// The images have no soft mask, and without this the colours that transparent pixels
// happen to hold (black, mostly) would show. An opaque plane is only dropped, so a palette
// stays a palette.
bool CompositeOverWhite(CxImage& picture)
{
    if (!picture.AlphaIsValid())
        return true;
    const uint32_t width = picture.GetWidth(), height = picture.GetHeight();
    bool opaque = true;
    // One pixel below 255 settles the question, so the scan stops after the row that holds it.
    for (uint32_t y = 0; y < height && opaque; ++y)
    {
        const BYTE* alpha = picture.AlphaGetPointer(0, static_cast<long>(y));
        opaque = std::all_of(alpha, alpha + width, [](BYTE a) { return a == 255; });
    }
    if (!opaque)
    {
        // Blending yields colours that the palette may not hold, so each pixel must carry its own
        // colour before any is changed.
        if (picture.GetBpp() < 24 && !picture.IncreaseBpp(24))
            return false;
        const uint32_t step = picture.GetBpp() / 8;
        for (uint32_t y = 0; y < height; ++y)
        {
            BYTE* pixel = picture.GetBits(y);
            const BYTE* alpha = picture.AlphaGetPointer(0, static_cast<long>(y));
            // Each channel is mixed with white by its alpha, and the 127 rounds to the nearest
            // value. A channel of 100 with alpha 128 gives (12800 + 32385 + 127) / 255 = 177;
            // alpha 0 gives 255 and alpha 255 leaves the channel as it was.
            for (uint32_t x = 0; x < width; ++x, pixel += step)
                for (int c = 0; c < 3; ++c)
                    pixel[c] = static_cast<BYTE>((pixel[c] * alpha[x] + 255 * (255 - alpha[x]) + 127) / 255);
        }
    }
    // The plane goes in both cases, so later steps see a picture without transparency.
    picture.AlphaDelete();
    return true;
}
} // namespace

// Gathers in one pass over the rows what the choice of stream and filter needs: whether all pixels
// are gray, whether there are more than two colours, and how often the colour changes between
// neighbours. An empty picture, or a row that cannot be read, returns early with kind and
// changeRatio not computed.
ImageAnalysis AnalyseImage(const CxImage& picture)
{
    ImageAnalysis analysis;
    analysis.palette = IsPalettePicture(picture) ? 1 : 0;
    const uint32_t width = picture.GetWidth(), height = picture.GetHeight();
    analysis.width = width;
    analysis.height = height;
    if (width == 0 || height == 0)
        return analysis;

    bool gray = true;
    bool many = false;
    // Two slots are enough, because only "at most two colours" matters: the third distinct colour
    // sets many and ends the collecting.
    uint32_t collected[2];
    int count = 0;
    uint64_t changes = 0;
    std::vector<uint8_t> scratch[2];
    const uint8_t* previous = nullptr;
    // The pixels are visited column by column (x outer, y inner). Reading them row by row
    // instead, the consecutive pairs of that order are the vertical neighbours within a
    // column and the pairs (x - 1, top row), (x, bottom row) between columns.
    for (uint32_t y = 0; y < height; ++y)
    {
        // The two buffers take turns, so previous still holds row y - 1 while row y is being read
        // into the other one.
        const uint8_t* row = ReadRowColors(picture, y, scratch[y & 1]);
        if (!row)
            return analysis;
        if (gray)
            for (uint32_t x = 0; x < width && gray; ++x)
                gray = row[3 * x] == row[3 * x + 1] && row[3 * x + 1] == row[3 * x + 2];
        if (!many)
            for (uint32_t x = 0; x < width && !many; ++x)
            {
                const uint32_t colour = PackColor(row + 3 * x);
                if (count > 0 && collected[0] == colour)
                    continue;
                if (count > 1 && collected[1] == colour)
                    continue;
                if (count < 2)
                    collected[count++] = colour;
                else
                    many = true;
            }
        if (previous)
            changes += CountDifferences(previous, row, width);
        previous = row;
    }
    // previous is the top row; the bottom row is read again (its buffer may be reused).
    std::vector<uint8_t> bottomScratch;
    const uint8_t* bottom = ReadRowColors(picture, 0, bottomScratch);
    // Each column's first pixel is compared with the last pixel of the column before it, for
    // instance (1, bottom) with (0, top). A picture one pixel wide has no such pairs.
    for (uint32_t x = 1; x < width; ++x)
        changes += !SameColor(previous + 3 * (x - 1), bottom + 3 * x);

    // Width times height pixels have one pair fewer than pixels, and the added 1 makes the largest
    // ratio exactly 1. A 2 x 2 picture of one colour gives 1 / 4 = 0.25, and with all three pairs
    // different 4 / 4 = 1.
    analysis.changeRatio = (1.0 + static_cast<double>(changes)) / (double(width) * double(height));
    // A picture of two colours (black and white among them, whatever its palette holds)
    // goes the monochrome way: one bit a pixel, fax-coded.
    analysis.kind = !many ? 3 : gray ? 2 : 1;
    // Kind 3 means at most two colours, 2 means gray and 1 means colour. The test for two colours
    // comes first, so a black and white picture is 3 and not 2.
    return analysis;
}

int ChooseImageFilter(const ImageAnalysis& analysis)
{
    // A picture smaller than a chroma-subsampled JPEG block (16 x 16) is mostly edge: its
    // colours bleed into the padding and come back wrong.
    const bool tiny = (analysis.width && analysis.width < kMinJpegSide) ||
                      (analysis.height && analysis.height < kMinJpegSide);
    // The values are the kinds of GetEncoderByKind: 3 is Flate and 9 is DCT. Palette pictures and
    // those with few colour changes get the lossless Flate; a ratio of exactly 0.25 no longer
    // counts as few. An unset width or height of 0 does not make a picture tiny.
    return analysis.palette || analysis.changeRatio < 0.25 || tiny ? 3 : 9;
}

int FilterChainHasImageCodec(const CPdfDictionary* filter)
{
    // No table is passed, so a "Filter" held as a reference is not followed.
    const CPdfArray* names = FilterArray(filter, nullptr);
    if (!names)
        return 0;
    // The fax filter counts as an image codec as well, so a bilevel stream whose fax coder did not
    // run is also treated as a failure by FillImageStream.
    for (size_t i = 0; i < names->GetCount(); ++i)
        if (const CPdfNamedObject* name = PdfItemAsName(names->GetAt(i)))
            if (name->Name() == kFilterDCTDecode || name->Name() == kFilterCCITTFaxDecode ||
                name->Name() == kFilterJPXDecode)
                return 1;
    return 0;
}

CPdfObject* MakeImageStreamObject(CPdfPageResource* resources, double width, double height,
                                  const CPdfItem& colorSpace, int bitsPerComponent,
                                  const CPdfDictionary* filter, CPdfObject* existing)
{
    IPdfObjectDataBase* table = resources ? resources->GetTable() : nullptr;
    if (!table)
        return nullptr;
    // Works on a copy of the filter dictionary, so the size and fax parameters set below do not
    // end up in the caller's filter.
    auto dictionary = filter ? std::make_unique<CPdfDictionary>(*filter) : std::make_unique<CPdfDictionary>();
    dictionary->SetItemPtr("Type", new CPdfNamedObject("XObject"));
    dictionary->SetItemPtr("Subtype", new CPdfNamedObject("Image"));
    dictionary->SetItemPtr("Width", new CPdfNumericObject(width));
    // The sign of a height can carry a bitmap's row direction, whereas "Height" must be positive.
    dictionary->SetItemPtr("Height", new CPdfNumericObject(std::fabs(height)));
    dictionary->SetItem("ColorSpace", &colorSpace);
    dictionary->SetItemPtr("BitsPerComponent", new CPdfNumericObject(bitsPerComponent));

    const CPdfArray* names = FilterArray(dictionary.get(), table);
    CPdfItem* parmsItem = dictionary->GetItem("DecodeParms");
    if (table && PdfItemAsReference(parmsItem))
        parmsItem = table->Resolve(parmsItem);
    CPdfArray* parms = PdfItemAsArray(parmsItem);
    // Filters and parameters are matched by position, so the loop stops at the shorter array. For
    // [FlateDecode, CCITTFaxDecode] with [null, null] only the second null becomes a dictionary,
    // holding BlackIs1, Columns and Rows.
    for (size_t i = 0; names && parms && i < names->GetCount() && i < parms->GetCount(); ++i)
    {
        const CPdfNamedObject* name = PdfItemAsName(names->GetAt(i));
        if (!name || name->Name() != kFilterCCITTFaxDecode)
            continue;
        CPdfDictionary* parameters = PdfItemAsDictionary(parms->GetAt(i));
        if (!parameters)
        {
            // Without parameters the fax coder would take the data for one long row, and a
            // reader would take 1 bits for white.
            CPdfDictionary fresh;
            const CPdfBooleanObject blackIs1(1);
            fresh.SetItem("BlackIs1", &blackIs1);
            CPdfArray rebuilt;
            for (size_t j = 0; j < parms->GetCount(); ++j)
                rebuilt.Add(j == i ? &fresh : parms->GetAt(j));
            // The new array has to be complete before SetItemPtr stores it, because it is filled
            // from the array it replaces. After that parms must point to the new one, as later
            // rounds and the lookup below read it.
            auto* replacement = new CPdfArray(rebuilt);
            dictionary->SetItemPtr("DecodeParms", replacement);
            parms = replacement;
            parameters = PdfItemAsDictionary(parms->GetAt(i));
        }
        const CPdfNumericObject columns(width), rows(std::fabs(height));
        parameters->SetItem("Columns", &columns);
        parameters->SetItem("Rows", &rows);
    }
    // Has to follow the loop: dropped earlier, an array of nulls could no longer receive the fax
    // parameters.
    DropEmptyDecodeParms(*dictionary);
    // Only a placeholder, as the stream has no data yet.
    dictionary->SetItemPtr("Length", new CPdfNumericObject(0));

    // Reusing an existing object keeps its place in the table, so references already made to it
    // find the new stream.
    CPdfObject* object = existing ? existing : table->AddObject();
    object->SetItem(new CPdfStreamObj(dictionary.release()));
    return object;
}

CPdfObject* MakeColorImage(CPdfPageResource* resources, CxImage& picture, CPdfExportOptions* options,
                           const CPdfDictionary* filter, CPdfObject* existing)
{
    const bool codec = FilterChainHasImageCodec(filter);
    const bool palette = picture.GetColorType() == COLORTYPE_PALETTE;
    std::unique_ptr<CPdfItem> colorSpace;
    // An image codec delivers full colours even for a palette picture, so the Indexed space is
    // used only when the samples are written as indices.
    if (!codec && palette)
        colorSpace = PaletteColorSpace(resources, picture, kPdfColorRGB);
    else
        colorSpace = std::make_unique<CPdfNamedObject>("DeviceRGB");
    // Tested before the stream object is made, so a palette that cannot be registered neither adds
    // an object nor touches existing.
    if (!colorSpace)
        return nullptr;
    CPdfObject* object = MakeImageStreamObject(resources, picture.GetWidth(), picture.GetHeight(),
                                               *colorSpace, 8, filter, existing);
    // A lone codec takes the picture directly and finishes here; the data below are needed for the
    // other chains only.
    if (const char* sole = SoleImageCodec(filter))
        return FinishWithCodec(object, picture, sole, options->GetColorImageQuality());
    std::string data = codec     ? BitmapData(picture)
                       : palette ? PixelData(picture, Samples::Indices)
                                 : PixelData(picture, Samples::Rgb);
    const int quality = options->GetColorImageQuality();
    return Finish(object, std::move(data), &quality, codec);
}

CPdfObject* MakeGrayImage(CPdfPageResource* resources, CxImage& picture, CPdfExportOptions* options,
                          const CPdfDictionary* filter, CPdfObject* existing)
{
    // Changes the caller's picture, and may change its colour type too, so that type is read only
    // afterwards.
    if (!picture.GrayScale())
        return nullptr;
    const bool codec = FilterChainHasImageCodec(filter);
    const bool colour = picture.GetColorType() == COLORTYPE_COLOR;
    std::unique_ptr<CPdfItem> colorSpace;
    if (!codec && !colour)
        colorSpace = PaletteColorSpace(resources, picture, kPdfColorGray);
    else
        colorSpace = std::make_unique<CPdfNamedObject>("DeviceGray");
    if (!colorSpace)
        return nullptr;
    CPdfObject* object = MakeImageStreamObject(resources, picture.GetWidth(), picture.GetHeight(),
                                               *colorSpace, 8, filter, existing);
    if (const char* sole = SoleImageCodec(filter))
        return FinishWithCodec(object, picture, sole, options->GetGrayImageQuality());
    // A codec gets the bitmap. Otherwise the samples must fit the colour space chosen above: one
    // gray byte a pixel for DeviceGray, palette indices for the Indexed space.
    std::string data = codec    ? BitmapData(picture)
                       : colour ? PixelData(picture, Samples::Red)
                                : PixelData(picture, Samples::Indices);
    const int quality = options->GetGrayImageQuality();
    return Finish(object, std::move(data), &quality, codec);
}

CPdfObject* MakeBilevelImage(CPdfPageResource* resources, CxImage& picture, const CPdfDictionary* filter,
                             const ImageAnalysis& analysis, CPdfObject* existing)
{
    // Three cases follow. A palette of at most two entries is kept as it is; two colours found in
    // a larger palette or in full-colour pixels are searched for; a picture with more colours,
    // sent here by the monochrome option, leaves the choice to DecreaseBpp.
    if (analysis.kind == 3 && analysis.palette && picture.GetNumColors() <= 2)
    {
        // A palette of one colour gets that colour twice: the picture keeps its colour.
        const RGBQUAD* own = picture.GetPalette();
        if (!own || picture.GetNumColors() == 0)
            return nullptr;
        std::vector<RGBQUAD> palette(own, own + picture.GetNumColors());
        if (palette.size() == 1)
            palette.resize(2, own[0]);
        if (!picture.DecreaseBpp(1, false, palette.data(), static_cast<DWORD>(palette.size())))
            return nullptr;
    }
    else if (analysis.kind == 3)
    {
        // The colour of the first pixel and of the first pixel (x outer, y inner) that
        // differs from it; a picture of one colour gets that colour twice.
        const uint32_t width = picture.GetWidth(), height = picture.GetHeight();
        std::vector<uint8_t> scratch;
        const uint8_t* origin = ReadRowColors(picture, 0, scratch);
        if (!origin)
            return nullptr;
        // Copied out because the reads that follow reuse the scratch buffer.
        const uint8_t first[3] = {origin[0], origin[1], origin[2]};
        uint32_t bestX = width, bestY = 0;
        for (uint32_t y = 0; y < height && bestX > 0; ++y)
        {
            const uint8_t* row = ReadRowColors(picture, y, scratch);
            // Only columns left of the best one are searched, which finds the first difference in
            // column order while reading by rows. With differences at x = 7 in row 0 and x = 2 in
            // row 3, bestX goes from 7 to 2 and the pixel (2, 3) wins. On equal x the earlier row
            // stays, and column 0 cannot be beaten, so the outer loop ends there.
            for (uint32_t x = 0; x < bestX; ++x)
                if (!SameColor(row + 3 * x, first))
                {
                    bestX = x;
                    bestY = y;
                    break;
                }
        }
        // RGBQUAD starts with blue, green and red, the order of the row bytes, so they are taken
        // over without swapping.
        RGBQUAD palette[2] = {{first[0], first[1], first[2], 0}, {first[0], first[1], first[2], 0}};
        if (bestX < width)
        {
            const uint8_t* row = ReadRowColors(picture, bestY, scratch);
            palette[1] = RGBQUAD{row[3 * bestX], row[3 * bestX + 1], row[3 * bestX + 2], 0};
        }
        // The palette holds exactly the colours that occur and error diffusion is off, so no pixel
        // changes its colour.
        if (!picture.DecreaseBpp(1, false, palette, 2))
            return nullptr;
    }
    else if (!picture.DecreaseBpp(1, false, nullptr))
        return nullptr;

    const DWORD type = picture.GetColorType();
    // The stream will declare 1 bit a component and an Indexed space, so the picture must really
    // have one bit a pixel and two palette entries by now.
    if ((type != COLORTYPE_PALETTE && type != COLORTYPE_ALPHA) || picture.GetNumColors() != 2 ||
        picture.GetBpp() != 1)
        return nullptr;
    std::unique_ptr<CPdfItem> colorSpace = PaletteColorSpace(resources, picture, kPdfColorRGB);
    if (!colorSpace)
        return nullptr;
    CPdfObject* object = MakeImageStreamObject(resources, picture.GetWidth(), picture.GetHeight(),
                                               *colorSpace, 1, filter, existing);
    std::string rows;
    if (!MakeBilevelRows(picture, rows))
        return nullptr;
    // No quality is passed, as nothing on this path offers one; codec tells FillImageStream
    // whether the fax coder had to run.
    return Finish(object, std::move(rows), nullptr, FilterChainHasImageCodec(filter));
}

CPdfImageExp* MakeImageXObject(CPdfPageResource* resources, CxImage* picture, CPdfExportOptions* options,
                               CPdfObject* existing)
{
    try
    {
        if (!resources || !picture || !options || picture->GetWidth() == 0 || picture->GetHeight() == 0)
            return nullptr;
        const DWORD type = picture->GetColorType();
        if (type != COLORTYPE_PALETTE && type != COLORTYPE_COLOR && type != COLORTYPE_ALPHA)
            return nullptr;
        // Has to come before the analysis, since blending can change colours and depth, and with
        // them the kind and filter chosen.
        if (!CompositeOverWhite(*picture))
            return nullptr;
        const ImageAnalysis analysis = AnalyseImage(*picture);
        enum class Way
        {
            Colour,
            Gray,
            Bilevel
        } way = Way::Colour;
        // Gray pictures turn bilevel on the monochrome option alone; colour pictures need the gray
        // option as well. With only the monochrome option set, a colour picture stays in colour.
        if (analysis.kind == 2)
            way = options->GetConvertToMonochrome() ? Way::Bilevel : Way::Gray;
        else if (analysis.kind == 3)
            way = Way::Bilevel;
        else if (options->GetConvertColorToGray())
            way = options->GetConvertToMonochrome() ? Way::Bilevel : Way::Gray;

        CPdfObject* object = nullptr;
        std::unique_ptr<CPdfDictionary> chain;
        const auto chooseChain = [&](int autoFilter, const CPdfDictionary* fixed, auto setQuality)
        {
            // Automatic choice builds a chain of one filter from the analysis; a fixed filter is
            // copied. With neither, chain stays null and the samples are stored without a filter.
            if (autoFilter)
            {
                if (ChooseImageFilter(analysis) == 9)
                {
                    options->AppendFilter(chain, MakeDCTDecodeFilter().get());
                    // The quality is set in the options because MakeGrayImage and MakeColorImage
                    // read it from there when they encode.
                    setQuality(75);
                }
                else
                    options->AppendFilter(chain, MakeFlateDecodeFilter().get());
            }
            else if (fixed)
                chain = std::make_unique<CPdfDictionary>(*fixed);
        };
        switch (way)
        {
        case Way::Bilevel:
            // Bilevel pictures use the configured filter directly; the automatic choice covers
            // gray and colour only.
            object = MakeBilevelImage(resources, *picture, options->GetMonochromeImageFilter(), analysis,
                                      existing);
            break;
        case Way::Gray:
            chooseChain(options->GetGrayImageAutoFilter(), options->GetGrayImageFilter(),
                        [&](int q) { options->SetGrayImageQuality(q); });
            object = MakeGrayImage(resources, *picture, options, chain.get(), existing);
            break;
        case Way::Colour:
            chooseChain(options->GetColorImageAutoFilter(), options->GetColorImageFilter(),
                        [&](int q) { options->SetColorImageQuality(q); });
            object = MakeColorImage(resources, *picture, options, chain.get(), existing);
            break;
        }
        return object ? new CPdfImageExp(object, resources) : nullptr;
    }
    catch (const CPdfLibException&)
    {
        // The reason is the caller's to report.
        throw;
    }
    catch (...)
    {
        // Any other exception ends as null, so callers must test the result as well as catch
        // CPdfLibException.
        return nullptr;
    }
}
} // namespace PDFExport
