// Every encoder's output decodes back to its input with an independent decoder; the
// filter chain applies, names and drops filters as the stream dictionary must show.
#include "pdf/writer/ASCIIHexEncode.h"
#include "pdf/writer/CCITTFaxEncode.h"
#include "pdf/writer/CxStream.h"
#include "pdf/writer/DCTEncode.h"
#include "pdf/writer/FlateEncode.h"
#include "pdf/writer/J2KEncode.h"
#include "pdf/writer/PdfArray.h"
#include "pdf/writer/PdfCxImagePicture.h"
#include "pdf/writer/PdfExportOptions.h"
#include "pdf/writer/PdfFilterChain.h"
#include "pdf/writer/PdfNamedObject.h"
#include "pdf/writer/PdfNullObject.h"
#include "pdf/writer/PdfNumericObject.h"
#include "pdf/writer/PdfStreamObj.h"
#include "pdf/writer/PdfWriter.h"

#include "tests/pdf/writer/PictureSamples.h"

#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <openjpeg.h>
#include <tiffio.h>
#include <unistd.h>
#include <zlib.h>

using namespace PDFExport;
using namespace PDFExport::PDFEncoders;
using namespace PdfTestPictures;

namespace
{
// Runs one encoder as the filter chain would, without a stream. The name must be a known one,
// since the pointer is used after a check that does not stop the test.
std::string Encode(const char* filter, std::string_view input, const CPdfItem* parameters = nullptr)
{
    std::string output;
    CPdfEncoder* encoder = GetEncoderByName(filter);
    EXPECT_NE(encoder, nullptr);
    // The encoders are the process's own: a document made before may have left its quality
    // on them. These cases are of full quality.
    if (auto* jpeg = dynamic_cast<CJpegEncode*>(encoder))
        jpeg->SetQuality(100);
    EXPECT_TRUE(CPdfCompressor::Compress(*encoder, input, output, parameters)) << filter;
    return output;
}

std::string Inflate(std::string_view data)
{
    // The zeroed structure selects zlib's own allocators. inflateInit expects the two-byte zlib
    // header, so bare deflate data would be an error here.
    z_stream zs{};
    EXPECT_EQ(inflateInit(&zs), Z_OK);
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    zs.avail_in = static_cast<uInt>(data.size());
    std::string out;
    int status = Z_OK;
    // Ends on any status but Z_OK. A complete stream gives Z_STREAM_END; a truncated one runs out
    // of input and gives Z_BUF_ERROR, so the loop cannot hang.
    while (status == Z_OK)
    {
        char buffer[4096];
        zs.next_out = reinterpret_cast<Bytef*>(buffer);
        zs.avail_out = sizeof buffer;
        status = inflate(&zs, Z_NO_FLUSH);
        out.append(buffer, sizeof buffer - zs.avail_out);
    }
    EXPECT_EQ(status, Z_STREAM_END);
    // Two zlib streams one after the other would stop at the end of the first and leave input
    // over. This check is what proves that there is a single stream.
    EXPECT_EQ(zs.avail_in, 0u) << "bytes after the end of the zlib stream";
    inflateEnd(&zs);
    return out;
}

// RunLengthDecode as a reader does it.
std::string UnpackBits(std::string_view data, bool& sawEnd)
{
    std::string out;
    sawEnd = false;
    size_t i = 0;
    while (i < data.size())
    {
        // A length below 128 is followed by length + 1 plain bytes, one above it by a byte to
        // repeat 257 - length times, so FE means three copies. 128 itself ends the data.
        const unsigned length = static_cast<unsigned char>(data[i++]);
        if (length == 128)
        {
            sawEnd = true;
            EXPECT_EQ(i, data.size()) << "bytes after the end-of-data byte";
            break;
        }
        if (length < 128)
        {
            EXPECT_LE(i + length + 1, data.size());
            out.append(data.substr(i, length + 1));
            i += length + 1;
        }
        else
        {
            EXPECT_LT(i, data.size());
            out.append(257 - length, data[i++]);
        }
    }
    return out;
}

// Decodes fax data through libtiff: a TIFF file holding the coded strip as it is.
std::string DecodeFax(const std::string& coded, uint32_t width, uint32_t height, bool group4)
{
    // mkstemp fills in the X characters and creates the file, so the array must be writable. Its
    // descriptor is closed at once because libtiff opens the file by name.
    char path[] = "/tmp/snapfaxXXXXXX";
    const int fd = mkstemp(path);
    close(fd);
    std::string rows;
    TIFF* out = TIFFOpen(path, "w");
    TIFFSetField(out, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(out, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(out, TIFFTAG_COMPRESSION, group4 ? COMPRESSION_CCITTFAX4 : COMPRESSION_CCITTFAX3);
    TIFFSetField(out, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    // All rows go into one strip, so the coded data can be stored as that strip without being cut.
    TIFFSetField(out, TIFFTAG_ROWSPERSTRIP, height);
    // The raw call stores the bytes without coding them. The decoding below is then the one step
    // in which libtiff touches the data.
    TIFFWriteRawStrip(out, 0, const_cast<char*>(coded.data()), static_cast<tmsize_t>(coded.size()));
    TIFFClose(out);
    TIFF* in = TIFFOpen(path, "r");
    EXPECT_NE(in, nullptr);
    if (in)
    {
        // libtiff computes the size from the tags: 37 pixels take 5 bytes, so 23 rows make 115. A
        // decoder that stops early returns fewer and fails the comparison.
        rows.resize(static_cast<size_t>(TIFFStripSize(in)));
        EXPECT_EQ(TIFFReadEncodedStrip(in, 0, rows.data(), static_cast<tmsize_t>(rows.size())),
                  static_cast<tmsize_t>(rows.size()));
        TIFFClose(in);
    }
    unlink(path);
    return rows;
}

// base must stay the first member: the error handler receives a pointer to it and casts that back
// to the whole structure to find the jump buffer.
struct JpegError
{
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

// Decodes a JPEG with libjpeg into rows of components.
bool DecodeJpeg(const std::string& data, uint32_t& width, uint32_t& height, int& components,
                std::string& pixels)
{
    jpeg_decompress_struct cinfo;
    JpegError error;
    cinfo.err = jpeg_std_error(&error.base);
    // libjpeg's own error_exit ends the process, which would take down the whole test run. Jumping
    // out turns a broken JPEG into a plain false.
    error.base.error_exit = [](j_common_ptr info)
    { std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1); };
    // Errors in the calls below land here. No object with a destructor may be declared between
    // this point and the end of decoding, because longjmp would skip its destructor.
    if (setjmp(error.jump))
    {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(data.data()), data.size());
    jpeg_read_header(&cinfo, TRUE);
    jpeg_start_decompress(&cinfo);
    width = cinfo.output_width;
    height = cinfo.output_height;
    components = cinfo.output_components;
    pixels.resize(size_t{width} * height * components);
    // libjpeg raises output_scanline with each row it delivers, so the counter both ends the loop
    // and gives the row's place in pixels.
    while (cinfo.output_scanline < cinfo.output_height)
    {
        JSAMPROW row =
            reinterpret_cast<JSAMPROW>(pixels.data() + size_t{width} * components * cinfo.output_scanline);
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

// A read position over a string it does not own, handed to the OpenJPEG callbacks as their user
// data. The string must outlive the stream.
struct ReadStream
{
    const std::string* data;
    size_t position = 0;
};

// Decodes a JP2 file with OpenJPEG into rows of components.
bool DecodeJp2(const std::string& data, uint32_t& width, uint32_t& height, int& components,
               std::string& pixels)
{
    // The JP2 codec requires the boxed file format, so a bare codestream would fail to open.
    opj_codec_t* codec = opj_create_decompress(OPJ_CODEC_JP2);
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    opj_setup_decoder(codec, &parameters);
    ReadStream source{&data};
    opj_stream_t* stream = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE);
    opj_stream_set_user_data(stream, &source, nullptr);
    // OpenJPEG cannot tell a custom stream's size by itself; it uses this length to know how many
    // bytes are left.
    opj_stream_set_user_data_length(stream, data.size());
    opj_stream_set_read_function(stream,
                                 [](void* buffer, OPJ_SIZE_T count, void* user) -> OPJ_SIZE_T
                                 {
                                     auto* s = static_cast<ReadStream*>(user);
                                     // The end of data is reported as -1. A return of 0 would not
                                     // tell OpenJPEG that the stream is over.
                                     if (s->position >= s->data->size())
                                         return static_cast<OPJ_SIZE_T>(-1);
                                     const size_t n = std::min(count, s->data->size() - s->position);
                                     std::memcpy(buffer, s->data->data() + s->position, n);
                                     s->position += n;
                                     return n;
                                 });
    opj_stream_set_skip_function(stream,
                                 [](OPJ_OFF_T count, void* user) -> OPJ_OFF_T
                                 {
                                     static_cast<ReadStream*>(user)->position += static_cast<size_t>(count);
                                     return count;
                                 });
    opj_stream_set_seek_function(stream,
                                 [](OPJ_OFF_T offset, void* user) -> OPJ_BOOL
                                 {
                                     // A seek gives a position from the start and a skip a
                                     // distance from the current one, so this one assigns where
                                     // the other adds.
                                     static_cast<ReadStream*>(user)->position = static_cast<size_t>(offset);
                                     return OPJ_TRUE;
                                 });
    opj_image_t* image = nullptr;
    // The steps depend on one another, and the first failure stops the chain, so the pixels are
    // read only from a fully decoded image.
    bool ok = opj_read_header(stream, codec, &image) && opj_decode(codec, stream, image) &&
              opj_end_decompress(codec, stream);
    if (ok)
    {
        width = image->x1 - image->x0;
        height = image->y1 - image->y0;
        components = static_cast<int>(image->numcomps);
        pixels.resize(size_t{width} * height * components);
        // OpenJPEG keeps one plane of integers per component. The loop interleaves them into the
        // row layout the other helpers use.
        for (uint32_t i = 0; i < width * height; ++i)
            for (int c = 0; c < components; ++c)
                pixels[i * components + c] = static_cast<char>(image->comps[c].data[i]);
    }
    opj_image_destroy(image);
    opj_stream_destroy(stream);
    opj_destroy_codec(codec);
    return ok;
}

// Pictures of different size, and empty ones, give 1e9. They fail any limit a test sets instead of
// passing with an average over nothing.
double MeanAbsoluteError(const std::string& a, const std::vector<uint8_t>& b)
{
    if (a.size() != b.size() || a.empty())
        return 1e9;
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i)
        sum += std::abs(static_cast<unsigned char>(a[i]) - b[i]);
    return sum / static_cast<double>(a.size());
}

// Builds a stream dictionary with a Filter array and, if wanted, a DecodeParms array beside it.
// The names are given in the order the encoders are to run, which is the reverse of what the
// finished dictionary shows.
std::unique_ptr<CPdfDictionary> Chain(std::initializer_list<const char*> names, bool withParms = true)
{
    auto dictionary = std::make_unique<CPdfDictionary>();
    auto* filters = new CPdfArray;
    auto* parms = new CPdfArray;
    for (const char* name : names)
    {
        filters->AddPtr(new CPdfNamedObject(name));
        // One null per filter keeps the two arrays parallel, so entry i of one belongs to entry i
        // of the other.
        parms->AddPtr(new CPdfNullObject);
    }
    dictionary->SetItemPtr("Filter", filters);
    if (withParms)
        dictionary->SetItemPtr("DecodeParms", parms);
    else
        delete parms;
    return dictionary;
}
} // namespace

TEST(PdfEncoders, LookupByNameAndKind)
{
    EXPECT_NE(dynamic_cast<CASCIIHexEncode*>(GetEncoderByName("ASCIIHexDecode")), nullptr);
    EXPECT_NE(dynamic_cast<CCCITTFaxEncode*>(GetEncoderByName("CCITTFaxDecode")), nullptr);
    EXPECT_NE(dynamic_cast<CDCTEncode*>(GetEncoderByName("DCTDecode")), nullptr);
    EXPECT_NE(dynamic_cast<CJ2KEncode*>(GetEncoderByName("JPXDecode")), nullptr);
    EXPECT_NE(GetEncoderByName("FlateDecode"), nullptr);
    EXPECT_NE(GetEncoderByName("RunLengthDecode"), nullptr);
    // Names must match in full, with their case and without blanks. LZW has no encoder, so its
    // name gives null and callers must expect that.
    EXPECT_EQ(GetEncoderByName("LZWDecode"), nullptr);
    EXPECT_EQ(GetEncoderByName("flatedecode"), nullptr);
    EXPECT_EQ(GetEncoderByName("FlateDecode "), nullptr);

    // The numeric kinds are a second way to the same encoder objects. Two of them, 6 and 7, lead
    // to the one fax encoder, and the gaps between the numbers give null.
    const struct
    {
        int kind;
        const char* name;
    } kinds[] = {{1, "ASCIIHexDecode"}, {3, "FlateDecode"}, {6, "CCITTFaxDecode"},
                 {7, "CCITTFaxDecode"}, {9, "DCTDecode"},   {10, "JPXDecode"}};
    for (const auto& k : kinds)
        EXPECT_EQ(GetEncoderByKind(k.kind), GetEncoderByName(k.name)) << k.kind;
    for (int kind : {0, 2, 4, 5, 8, 11, -1})
        EXPECT_EQ(GetEncoderByKind(kind), nullptr) << kind;
}

TEST(PdfEncoders, ASCIIHex)
{
    // The digits are in upper case, and no end-of-data mark follows them. The explicit length
    // keeps the leading zero byte in the input.
    EXPECT_EQ(Encode("ASCIIHexDecode", std::string("\x00\xAB\xFF", 3)), "00ABFF");
    EXPECT_EQ(Encode("ASCIIHexDecode", ""), "");
    std::string text;
    HexEncode("Varnel", text);
    EXPECT_EQ(text, "5661726E656C");
    // The text still holds the previous result, so an empty answer shows that HexEncode replaces
    // its output and does not append.
    HexEncode("", text);
    EXPECT_EQ(text, "");
}

TEST(PdfEncoders, RunLengthExactBytes)
{
    // A repeat covers at most 128 bytes: 300 become 128 + 128 + 44, coded 81, 81 and D5, as 257 -
    // 213 = 44. The one q left over from 129 is written as a literal of length 1. Some strings are
    // split because a following A, B or C would be read as part of the hex escape.
    const struct
    {
        std::string input;
        std::string output;
    } cases[] = {
        {"AAAB", std::string("\xFE"
                             "A\x00"
                             "B\x80",
                             5)},
        {"X", std::string("\x00X\x80", 3)},
        {std::string(300, 'z'), "\x81z\x81z\xD5z\x80"},
        {"ABCC", std::string("\x01"
                             "AB\xFF"
                             "C\x80",
                             6)},
        {"", "\x80"},
        {std::string(129, 'q'), std::string("\x81q\x00q\x80", 5)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Encode("RunLengthDecode", c.input), c.output);
}

TEST(PdfEncoders, RunLengthDecodesBack)
{
    // Combines short runs with noise, then 1000 zeros, which need seven full repeats and one of
    // 104, and last 300 differing bytes, too many for one literal of 128.
    std::string mixed;
    for (int i = 0; i < 2000; ++i)
        mixed.push_back(static_cast<char>((i / 7) % 3 == 0 ? 'r' : (i * 37) & 0xFF));
    mixed += std::string(1000, '\0');
    for (int i = 0; i < 300; ++i)
        mixed.push_back(static_cast<char>(i));
    // The short inputs hold the byte 80 as data. It must come out inside a literal or a repeat,
    // where the reader does not take it for the end mark.
    for (const std::string& input : {mixed, std::string(1, '\x80'), std::string("\x80\x80\x81", 3)})
    {
        bool sawEnd = false;
        EXPECT_EQ(UnpackBits(Encode("RunLengthDecode", input), sawEnd), input);
        EXPECT_TRUE(sawEnd);
    }
}

TEST(PdfEncoders, FlateIsZlibAndDecodesBack)
{
    // Half a million bytes need many rounds of a 4096-byte output buffer, unlike the short inputs
    // in the list below.
    std::string large;
    for (uint32_t i = 0; i < 500000; ++i)
        large.push_back(static_cast<char>((i * 7919u) >> 3));
    for (const std::string& input :
         {std::string("hello hello hello"), std::string(1, '\0'), large, std::string()})
    {
        const std::string encoded = Encode("FlateDecode", input);
        ASSERT_GE(encoded.size(), 2u);
        // 78 9C is the zlib header for a 32 KB window and the default level. Read as one number it
        // is 30876, a multiple of 31, as the format demands. Even an empty input must produce it.
        EXPECT_EQ(static_cast<unsigned char>(encoded[0]), 0x78);
        EXPECT_EQ(static_cast<unsigned char>(encoded[1]), 0x9C);
        EXPECT_EQ(Inflate(encoded), input);
    }
}

TEST(PdfEncoders, FlateInPiecesIsOneZlibStream)
{
    // Runs and noise, so that matches cross the piece boundaries.
    std::string input;
    // A fixed seed gives the same 5 MB in each run, so a failure can be repeated.
    uint32_t seed = 5;
    while (input.size() < (size_t{5} << 20))
    {
        seed = seed * 1103515245u + 12345u;
        input.append(1 + (seed >> 20) % 300, static_cast<char>(seed >> 24));
        input.append("screenshot row ");
    }
    std::string single;
    // The result in one piece is the yardstick for the size of the others.
    ASSERT_TRUE(DeflateInPieces(input, 1, single));
    for (size_t pieces : {1, 2, 3, 8})
    {
        // The prefix shows that DeflateInPieces appends to its output. It is cut off again before
        // the stream is read.
        std::string encoded = "kept";
        ASSERT_TRUE(DeflateInPieces(input, pieces, encoded)) << pieces;
        ASSERT_EQ(encoded.substr(0, 4), "kept");
        encoded.erase(0, 4);
        EXPECT_EQ(static_cast<unsigned char>(encoded[0]), 0x78);
        EXPECT_EQ(static_cast<unsigned char>(encoded[1]), 0x9C);
        EXPECT_EQ(Inflate(encoded), input) << pieces;
        // Allows 2 percent more than one piece. Pieces that started without the data before them
        // would lose the matches across the boundaries.
        EXPECT_LT(encoded.size(), single.size() + single.size() / 50) << "priming keeps the ratio";
    }
    // The encoder itself takes the pieces for large inputs on as many processors as it has.
    EXPECT_EQ(Inflate(Encode("FlateDecode", input)), input);
    std::string tiny;
    // Asking for two pieces of an empty input must still give one complete stream.
    ASSERT_TRUE(DeflateInPieces("", 2, tiny));
    EXPECT_EQ(Inflate(tiny), "");
}

TEST(PdfEncoders, CCITTFaxGroup4DecodesBack)
{
    // 37 is no multiple of 8, so each row takes 5 bytes and ends in 3 unused bits. The coder must
    // go by the Columns entry and not by the byte count.
    const uint32_t width = 37, height = 23;
    const std::string rows = BilevelRows(width, height);
    CPdfDictionary parameters;
    // A negative K selects Group 4, which codes a row by its differences from the row above.
    const CPdfNumericObject k(-1), columns(width), rowsItem(height);
    parameters.SetItem("K", &k);
    parameters.SetItem("Columns", &columns);
    parameters.SetItem("Rows", &rowsItem);
    const std::string coded = Encode("CCITTFaxDecode", rows, &parameters);
    EXPECT_LT(coded.size(), rows.size() * 2);
    EXPECT_EQ(DecodeFax(coded, width, height, true), rows);
}

TEST(PdfEncoders, CCITTFaxWithoutParametersIsOneGroup3Row)
{
    // Five bytes are 40 pixels. Without a Columns entry the coder takes the whole input as a
    // single row.
    const std::string row("\xF0\x0F\x00\xFF\x81", 5);
    for (const CPdfItem* parameters :
         {static_cast<const CPdfItem*>(nullptr), static_cast<const CPdfItem*>(new CPdfNullObject)})
    {
        const std::string coded = Encode("CCITTFaxDecode", row, parameters);
        EXPECT_EQ(DecodeFax(coded, 40, 1, false), row);
        // Deleting the null pointer of the first round does nothing; the second round frees the
        // null object made for it.
        delete parameters;
    }
}

TEST(PdfEncoders, CCITTFaxRefusesPartialRowsAndBadSizes)
{
    CPdfEncoder& encoder = *GetEncoderByName("CCITTFaxDecode");
    std::string output = "kept";
    CPdfDictionary parameters;
    const CPdfNumericObject columns(16), negative(-8);
    parameters.SetItem("Columns", &columns);
    EXPECT_FALSE(CPdfCompressor::Compress(encoder, "abc", output, &parameters))
        << "3 bytes are 1.5 rows of 16 pixels";
    // A refused input leaves the output as it was, so the caller can go on with the data it
    // already has.
    EXPECT_EQ(output, "kept");
    parameters.SetItem("Columns", &negative);
    // Two bytes would be a whole row of 16 pixels, so the refusal here is due to the negative
    // width alone.
    EXPECT_FALSE(CPdfCompressor::Compress(encoder, "ab", output, &parameters));
    EXPECT_FALSE(CPdfCompressor::Compress(encoder, "", output, nullptr));
}

TEST(PdfEncoders, DctDecodesBackCloseToThePicture)
{
    const struct
    {
        const char* name;
        Picture picture;
        int components;
    } cases[] = {
        {"24-bit colour", ColourPicture(40, 30), 3},
        {"8-bit gray palette", GrayPalettePicture(33, 17), 1},
    };
    for (const auto& c : cases)
    {
        // The encoder takes a whole bitmap with its header, not bare pixels, since it learns the
        // size and the colours from it.
        const std::string jpeg = Encode("DCTDecode", MakeDib(c.picture));
        ASSERT_GE(jpeg.size(), 4u) << c.name;
        EXPECT_EQ(jpeg.substr(0, 2), "\xFF\xD8") << c.name;
        uint32_t width = 0, height = 0;
        int components = 0;
        std::string pixels;
        ASSERT_TRUE(DecodeJpeg(jpeg, width, height, components, pixels)) << c.name;
        EXPECT_EQ(width, c.picture.width) << c.name;
        EXPECT_EQ(height, c.picture.height) << c.name;
        // A palette of grays must lead to a JPEG of one component; coding it as colour would still
        // look right but carry two useless planes.
        EXPECT_EQ(components, c.components) << c.name;
        // JPEG loses detail even at quality 100, so the mean difference is limited to 4 of 255
        // instead of comparing the bytes.
        EXPECT_LT(MeanAbsoluteError(pixels, ExpectedPixels(c.picture)), 4.0) << c.name;
    }
}

TEST(PdfEncoders, DctQualityChangesTheSize)
{
    // Noise depends most on the quality, which makes the sizes differ by more than a factor of
    // two.
    const Picture noise = NoisePicture(64, 64);
    const PdfRawPicture picture = AsRaw(noise);
    std::string high, low;
    ASSERT_TRUE(EncodeJpegPicture(picture, 100, high));
    ASSERT_TRUE(EncodeJpegPicture(picture, 10, low));
    EXPECT_LT(low.size() * 2, high.size());
    std::string clamped;
    ASSERT_TRUE(EncodeJpegPicture(picture, 300, clamped));
    EXPECT_EQ(clamped, high) << "300 is clamped to 100, not cut to its low byte (44)";
}

TEST(PdfEncoders, DctBandsOnThreadsDecodeToThePixelsOfOnePiece)
{
    Picture grayNoise = NoisePicture(75, 41);
    grayNoise.components = 1;
    // Cuts the colour samples down to one per pixel, 75 · 41 = 3075, and uses them as gray values.
    grayNoise.pixels.resize(size_t{75} * 41);
    // A JPEG has one restart interval, so the bands are equal runs of MCU rows, with a shorter
    // last one. Ten rows on 3 threads give 4 + 4 + 2, three bands with 2 markers. 41 gray rows are
    // 6 rows of MCUs, 2 per band on 4 threads, so 3 bands and not 4.
    const struct
    {
        const char* name;
        Picture picture;
        unsigned threads;
        size_t restarts; // markers between the bands
    } cases[] = {
        // 150 rows are 10 rows of MCUs, the last one short.
        {"colour in two bands", NoisePicture(203, 150), 2, 1},
        {"colour in three bands", NoisePicture(203, 150), 3, 2},
        {"colour in more bands than eight markers", ColourPicture(40, 160), 10, 9},
        {"gray, MCUs of 8 rows", grayNoise, 4, 2},
        {"one row of MCUs stays one piece", NoisePicture(50, 16), 4, 0},
    };
    for (const auto& c : cases)
    {
        const Picture& p = c.picture;
        // The callback returns a pointer to the rows from top on. The samples already lie in one
        // block, so the scratch space is not used, but the picture must outlive the encoding.
        const JpegRows rows{p.width, p.height, p.components, false, [&p](uint32_t top, JpegRowScratch&) {
                                return p.pixels.data() + size_t{top} * p.width * p.components;
                            }};
        std::string whole, banded;
        ASSERT_TRUE(EncodeJpegRows(rows, 80, whole, 1)) << c.name;
        ASSERT_TRUE(EncodeJpegRows(rows, 80, banded, c.threads)) << c.name;
        // The restart interval segment is 6 bytes long: the marker, the length and the interval, 2
        // bytes each. It therefore starts 6 bytes before the scan's marker, and must be absent if
        // there is one band.
        EXPECT_EQ(banded.find("\xFF\xDD"), c.restarts ? banded.find("\xFF\xDA") - 6 : std::string::npos)
            << c.name << ": the restart interval comes just before the scan";
        size_t markers = 0;
        // Counts from the scan on. In coded data an FF is followed by a stuffed 00, so FF D0 to FF
        // D7 can only be restart markers. The mask accepts all eight, as their numbers start again
        // after D7.
        for (size_t at = banded.find("\xFF\xDA"); at + 1 < banded.size(); ++at)
            markers += uint8_t(banded[at]) == 0xFF && (uint8_t(banded[at + 1]) & 0xF8) == 0xD0;
        EXPECT_EQ(markers, c.restarts) << c.name;
        EXPECT_EQ(banded.substr(banded.size() - 2), "\xFF\xD9") << c.name;

        uint32_t width = 0, height = 0, bandedWidth = 0, bandedHeight = 0;
        int components = 0, bandedComponents = 0;
        std::string pixels, bandedPixels;
        ASSERT_TRUE(DecodeJpeg(whole, width, height, components, pixels)) << c.name;
        ASSERT_TRUE(DecodeJpeg(banded, bandedWidth, bandedHeight, bandedComponents, bandedPixels)) << c.name;
        EXPECT_EQ(bandedWidth, p.width) << c.name;
        EXPECT_EQ(bandedHeight, p.height) << c.name;
        EXPECT_EQ(bandedComponents, int(p.components)) << c.name;
        // A plain truth check, because a comparison macro would print both pictures, some 90000
        // bytes each, when it fails.
        EXPECT_TRUE(bandedPixels == pixels) << c.name << ": the same pixels as one piece";
    }
}

TEST(PdfEncoders, Jpeg2000IsLosslessAtFullQuality)
{
    // The single pixel is the smallest picture there is; a codec that halves the size for each
    // resolution level has nothing to halve there.
    for (const Picture& picture : {ColourPicture(40, 30), GrayPalettePicture(33, 17), ColourPicture(1, 1)})
    {
        const std::string jp2 = Encode("JPXDecode", MakeDib(picture));
        ASSERT_GE(jp2.size(), 12u);
        // A JP2 file opens with a signature box: four bytes of length, then this type. A bare
        // codestream would have its own marker at the start.
        EXPECT_EQ(jp2.substr(4, 4), "jP  ") << "a JP2 file, not a bare codestream";
        uint32_t width = 0, height = 0;
        int components = 0;
        std::string pixels;
        ASSERT_TRUE(DecodeJp2(jp2, width, height, components, pixels));
        EXPECT_EQ(width, picture.width);
        EXPECT_EQ(height, picture.height);
        const std::vector<uint8_t> expected = ExpectedPixels(picture);
        // The decoded bytes are compared exactly, with no tolerance, which only a lossless coding
        // can pass.
        EXPECT_EQ(pixels, std::string(expected.begin(), expected.end()));
    }
}

TEST(PdfEncoders, Jpeg2000LowerQualityIsSmallerAndClose)
{
    // Noise does not compress without loss: quality 20 must cut it to about a fifth.
    const Picture noise = NoisePicture(64, 48);
    std::string lossless, lossy;
    ASSERT_TRUE(EncodeJpeg2000Picture(AsRaw(noise), 100, lossless));
    ASSERT_TRUE(EncodeJpeg2000Picture(AsRaw(noise), 20, lossy));
    // The raw noise is 64 · 48 · 3 = 9216 bytes. The lossless file must exceed 8294, which
    // confirms that the noise does not compress, and the lossy one must stay below 2304.
    EXPECT_GT(lossless.size(), noise.pixels.size() * 9 / 10);
    EXPECT_LT(lossy.size(), noise.pixels.size() / 4);

    // How close the result is gets measured on the colour picture, since noise cut to a fifth
    // cannot stay near its original.
    const Picture colour = ColourPicture(64, 48);
    std::string encoded;
    ASSERT_TRUE(EncodeJpeg2000Picture(AsRaw(colour), 20, encoded));
    uint32_t width = 0, height = 0;
    int components = 0;
    std::string pixels;
    ASSERT_TRUE(DecodeJp2(encoded, width, height, components, pixels));
    EXPECT_LT(MeanAbsoluteError(pixels, ExpectedPixels(colour)), 8.0);
}

TEST(PdfEncoders, ImageCodecsRefuseWhatIsNotABitmap)
{
    for (const char* name : {"DCTDecode", "JPXDecode"})
    {
        std::string output = "kept";
        // The text is long enough to be read as a header, so the codec has to refuse it by its
        // content.
        EXPECT_FALSE(CPdfCompressor::Compress(*GetEncoderByName(name), "not a bitmap at all, not at all",
                                              output, nullptr));
        EXPECT_EQ(output, "kept");
    }
    // A default raw picture has no pixels. Both encoders must return false before they write
    // anything.
    PdfRawPicture empty;
    std::string output;
    EXPECT_FALSE(EncodeJpegPicture(empty, 75, output));
    EXPECT_FALSE(EncodeJpeg2000Picture(empty, 75, output));
    EXPECT_TRUE(output.empty());
}

TEST(PdfFilterChain, QualityIsTruncatedAndClamped)
{
    const std::string dib = MakeDib(ColourPicture(8, 8));
    // An empty quality means that the dictionary has no such entry, which counts as 100. Fractions
    // are cut off, so 75.9 gives 75, and 0 and -20 rise to 1.
    const struct
    {
        std::optional<double> quality;
        int expected;
    } cases[] = {{75.9, 75}, {300, 100}, {std::nullopt, 100}, {0, 1}, {-20, 1}, {100, 100}, {1.5, 1}};
    auto* dct = dynamic_cast<CJpegEncode*>(GetEncoderByName("DCTDecode"));
    for (const auto& c : cases)
    {
        auto dictionary = Chain({"DCTDecode"});
        if (c.quality)
        {
            const CPdfNumericObject quality(*c.quality);
            dictionary->SetItem("quality", &quality);
        }
        // 50 is none of the expected values, so a chain that leaves the encoder's quality alone is
        // noticed.
        dct->SetQuality(50);
        std::string output;
        ASSERT_EQ(EncodeFilterChain(*dictionary, 0, dib, output), 1);
        // The quality stays on the shared encoder after the chain has run. The Encode helper sets
        // it to 100 for that reason.
        EXPECT_EQ(dct->GetQuality(), c.expected) << (c.quality ? *c.quality : -1);
    }
}

TEST(PdfFilterChain, StreamQualityReachesTheEncoderButNotTheDictionary)
{
    CPdfStreamObj stream(Chain({"DCTDecode"}).release());
    stream.AppendData(MakeDib(ColourPicture(8, 8)));
    const int quality = 42;
    ASSERT_EQ(stream.EncodeData(&quality), 1);
    EXPECT_EQ(dynamic_cast<CJpegEncode*>(GetEncoderByName("DCTDecode"))->GetQuality(), 42);
    // The quality is passed to the encoder but must not stay in the stream's dictionary, where it
    // would be written into the file.
    EXPECT_EQ(stream.GetDictionary()->GetItem("quality"), nullptr);
    // The parameter array is gone too, as it held nothing but a null.
    EXPECT_EQ(PdfItemText(stream.GetDictionary()), "<</Filter [/DCTDecode ]\n>>");
}

TEST(PdfFilterChain, FiltersAreNamedInTheOrderAReaderUndoesThem)
{
    const std::string raw = "raw data raw data raw data";
    CPdfStreamObj stream(Chain({"FlateDecode", "ASCIIHexDecode"}).release());
    stream.AppendData(raw);
    ASSERT_EQ(stream.EncodeData(nullptr), 1);
    // Encoded Flate first, then hexadecimal: a reader undoes the hexadecimal first.
    std::string hex;
    // Repeats the two steps by hand in the expected order, so a chain that ran them the other way
    // round would give other bytes.
    HexEncode(Encode("FlateDecode", raw), hex);
    EXPECT_EQ(stream.GetData(), hex);
    EXPECT_EQ(PdfItemText(stream.GetDictionary()), "<</Filter [/ASCIIHexDecode /FlateDecode ]\n>>");
}

TEST(PdfFilterChain, FiltersThatDidNotRunAreDropped)
{
    // An unknown name and a failing encoder: the data go on without them, and the
    // dictionary names only what was applied.
    CPdfStreamObj stream(Chain({"LZWDecode", "DCTDecode", "FlateDecode"}).release());
    const std::string raw = "not a picture, so the JPEG encoder fails";
    stream.AppendData(raw);
    ASSERT_EQ(stream.EncodeData(nullptr), 1);
    EXPECT_EQ(Inflate(stream.GetData()), raw);
    EXPECT_EQ(PdfItemText(stream.GetDictionary()), "<</Filter [/FlateDecode ]\n>>");

    CPdfStreamObj nothing(Chain({"DCTDecode"}).release());
    nothing.AppendData(raw);
    // No filter was applied, yet the call returns 1 and the stream counts as encoded. The
    // dictionary must lose its Filter entry, or a reader would try to decode plain data.
    ASSERT_EQ(nothing.EncodeData(nullptr), 1);
    EXPECT_EQ(nothing.GetData(), raw);
    EXPECT_EQ(nothing.IsEncoded(), 1);
    EXPECT_EQ(PdfItemText(nothing.GetDictionary()), "<<>>");

    // A chain without a DecodeParms array must work as well, and no such entry may be added to the
    // result.
    CPdfStreamObj noParms(Chain({"RunLengthDecode", "FlateDecode"}, false).release());
    noParms.AppendData(raw);
    ASSERT_EQ(noParms.EncodeData(nullptr), 1);
    EXPECT_EQ(PdfItemText(noParms.GetDictionary()), "<</Filter [/FlateDecode /RunLengthDecode ]\n>>");
}

TEST(PdfFilterChain, SingleFilterNameWithItsParameters)
{
    // One name with one parameter dictionary: the fax coder uses its columns.
    const std::string rows = BilevelRows(16, 3);
    auto dictionary = std::make_unique<CPdfDictionary>();
    dictionary->SetItemPtr("Filter", new CPdfNamedObject("CCITTFaxDecode"));
    auto* parameters = new CPdfDictionary;
    parameters->SetItemPtr("K", new CPdfNumericObject(-1));
    parameters->SetItemPtr("Columns", new CPdfNumericObject(16));
    dictionary->SetItemPtr("DecodeParms", parameters);
    CPdfStreamObj stream(dictionary.release());
    stream.AppendData(rows);
    ASSERT_EQ(stream.EncodeData(nullptr), 1);
    EXPECT_EQ(DecodeFax(stream.GetData(), 16, 3, true), rows);
    // A single name stays a name and does not become an array. Its parameters stay as well,
    // because a reader cannot decode fax data without K and Columns.
    EXPECT_EQ(PdfItemText(stream.GetDictionary()),
              "<</DecodeParms <</Columns 16\n/K -1\n>>\n/Filter /CCITTFaxDecode\n>>");
}

TEST(PdfFilterChain, NothingToDo)
{
    const std::string data = "data";
    std::string output = "untouched";
    CPdfDictionary none;
    // A missing Filter, an empty array and an entry of another type are all treated as nothing to
    // do: the result is 0 and the output stays as it was.
    EXPECT_EQ(EncodeFilterChain(none, 0, data, output), 0);
    auto empty = Chain({});
    EXPECT_EQ(EncodeFilterChain(*empty, 0, data, output), 0);
    CPdfDictionary number;
    number.SetItemPtr("Filter", new CPdfNumericObject(3));
    EXPECT_EQ(EncodeFilterChain(number, 0, data, output), 0);
    auto flate = Chain({"FlateDecode"});
    EXPECT_EQ(EncodeFilterChain(*flate, 1, data, output), 0) << "already encoded";
    EXPECT_EQ(output, "untouched");

    CPdfStreamObj emptyStream(Chain({"FlateDecode"}).release());
    // An empty stream is not encoded even though it names a filter, and it is not marked as
    // encoded either.
    EXPECT_EQ(emptyStream.EncodeData(nullptr), 0);
    EXPECT_EQ(emptyStream.IsEncoded(), 0);
    CPdfStreamObj unfiltered;
    unfiltered.AppendData(data);
    EXPECT_EQ(unfiltered.EncodeData(nullptr), 0);
    EXPECT_EQ(unfiltered.IsEncoded(), 0);
    EXPECT_EQ(unfiltered.GetData(), data);
}

TEST(PdfFilterChain, FilterMakers)
{
    EXPECT_EQ(PdfItemText(MakeFlateDecodeFilter().get()), "<</Filter /FlateDecode\n>>");
    EXPECT_EQ(PdfItemText(MakeDCTDecodeFilter().get()), "<</Filter /DCTDecode\n>>");
    EXPECT_EQ(PdfItemText(MakeJPXDecodeFilter().get()), "<</Filter /JPXDecode\n>>");
    // Zero sizes are written out instead of being left out, and BlackIs1 is added without the
    // caller asking for it.
    EXPECT_EQ(PdfItemText(MakeCCITTFaxFilter(-1, 0, 0).get()),
              "<</DecodeParms <</BlackIs1 true\n/Columns 0\n/K -1\n/Rows 0\n>>\n/Filter /CCITTFaxDecode\n>>");
}

namespace
{
// A picture of the raster kit: colour (x, y) with y from the bottom row.
CxImage KitPicture(DWORD width, DWORD height, DWORD bpp)
{
    // Drawn at 24 bits first, because pixels are set by colour, and reduced afterwards if fewer
    // bits are wanted.
    CxImage picture;
    EXPECT_TRUE(picture.Create(width, height, 24));
    for (DWORD y = 0; y < height; ++y)
        for (DWORD x = 0; x < width; ++x)
            picture.SetPixelColor(long(x), long(y),
                                  RGBQUAD{BYTE(x * 9), BYTE(y * 7), BYTE((x + y) % 2 ? 250 : 5), 0});
    if (bpp < 24)
    {
        EXPECT_TRUE(picture.DecreaseBpp(bpp, false));
    }
    return picture;
}
} // namespace

TEST(PdfKitPictures, RawPictureRowsFromTheTop)
{
    const CxImage colour = KitPicture(5, 3, 24);
    std::vector<uint8_t> storage;
    PdfRawPicture picture;
    ASSERT_TRUE(MakeRawPicture(colour, storage, picture));
    EXPECT_EQ(picture.components, 3u);
    // The kit counts rows from the bottom, so in a picture 3 high the top row is y = 2. It must be
    // the first row of the raw picture, with red before blue.
    const RGBQUAD topLeft = colour.GetPixelColor(0, 2);
    EXPECT_EQ(storage[0], topLeft.rgbRed);
    EXPECT_EQ(storage[1], topLeft.rgbGreen);
    EXPECT_EQ(storage[2], topLeft.rgbBlue);

    CxImage gray = KitPicture(5, 3, 24);
    gray.GrayScale();
    ASSERT_TRUE(MakeRawPicture(gray, storage, picture));
    EXPECT_EQ(picture.components, 1u) << "a palette of grays gives gray pixels";
    // Index 5 · 2 + 4 = 14 is the last byte, the right end of the bottom row, y = 0. It is found
    // there only if the rows follow each other without padding.
    EXPECT_EQ(storage[5 * 2 + 4], gray.GetPixelColor(4, 0).rgbRed);

    EXPECT_FALSE(MakeRawPicture(CxImage(), storage, picture));
}

TEST(PdfKitPictures, EncodersTakeKitPictures)
{
    const CxImage colour = KitPicture(24, 16, 24);
    std::vector<uint8_t> storage;
    PdfRawPicture raw;
    ASSERT_TRUE(MakeRawPicture(colour, storage, raw));

    std::string jp2;
    ASSERT_TRUE(EncodeJpeg2000Image(colour, 100, jp2));
    uint32_t width = 0, height = 0;
    int components = 0;
    std::string pixels;
    ASSERT_TRUE(DecodeJp2(jp2, width, height, components, pixels));
    // Full quality is lossless, so the raw picture made from the same kit picture must match byte
    // for byte.
    EXPECT_EQ(pixels, std::string(storage.begin(), storage.end()));

    std::string jpeg;
    ASSERT_TRUE(EncodeJpegImage(colour, 90, jpeg));
    ASSERT_TRUE(DecodeJpeg(jpeg, width, height, components, pixels));
    EXPECT_EQ(width, 24u);
    EXPECT_EQ(components, 3);

    // One bit per pixel: rows from the top, the bits after the last pixel cleared.
    CxImage bilevel = KitPicture(13, 5, 1);
    // Row 0 is the bottom one. Its 13 pixels fill one byte and 5 bits of the next, and the three
    // bits left over are set here so that their clearing can be seen.
    BYTE* bottom = bilevel.GetBits(0);
    bottom[1] |= 0x07;
    std::string rows;
    ASSERT_TRUE(MakeBilevelRows(bilevel, rows));
    // Five rows of 2 bytes: the output rows end at the byte, without the padding to 4 bytes that
    // bitmap rows have.
    ASSERT_EQ(rows.size(), 10u);
    // Byte 9 is the second byte of the last output row, which is the kit's bottom row with the
    // spoiled bits.
    EXPECT_EQ(uint8_t(rows[9]) & 0x07, 0);
    // The first output row is the kit's top row, y = 4. The leftmost pixel is in the highest bit,
    // so x = 0 is shifted by 7.
    for (long x = 0; x < 13; ++x)
        EXPECT_EQ((uint8_t(rows[x / 8]) >> (7 - x % 8)) & 1, bilevel.GetPixelIndex(x, 4)) << x;
    std::string fax;
    ASSERT_TRUE(EncodeCCITTFaxImage(bilevel, fax));
    // Group 4 is assumed for decoding. The spare bits have to be zero, or the decoded rows would
    // not equal the input.
    EXPECT_EQ(DecodeFax(fax, 13, 5, true), rows);
    EXPECT_FALSE(EncodeCCITTFaxImage(colour, fax)) << "not one bit per pixel";
}

TEST(PdfKitPictures, ImageCodecsDecodeAnyPictureTheKitReads)
{
    CxImage colour = KitPicture(20, 10, 24);
    std::vector<BYTE> png;
    ASSERT_TRUE(colour.Encode(png, CXIMAGE_FORMAT_PNG));
    const std::string file(png.begin(), png.end());
    uint32_t width = 0, height = 0;
    int components = 0;
    std::string pixels;
    // The input is a PNG file and not a bitmap, so the encoder first has to decode it. For the
    // lossy JPEG just the size is checked; the JPEG 2000 below is compared byte for byte.
    ASSERT_TRUE(DecodeJpeg(Encode("DCTDecode", file), width, height, components, pixels));
    EXPECT_EQ(width, 20u);
    EXPECT_EQ(height, 10u);
    ASSERT_TRUE(DecodeJp2(Encode("JPXDecode", file), width, height, components, pixels));
    std::vector<uint8_t> storage;
    PdfRawPicture raw;
    ASSERT_TRUE(MakeRawPicture(colour, storage, raw));
    EXPECT_EQ(pixels, std::string(storage.begin(), storage.end()));

    // The kit reads through the in-memory stream.
    CxStream stream(file);
    EXPECT_EQ(stream.Size(), long(file.size()));
    char head[4];
    // Read counts items in the manner of fread: four items of one byte give 4. With two bytes
    // left, one item of four gives 0.
    EXPECT_EQ(stream.Read(head, 1, 4), 4u);
    // The first byte of a PNG file is not a letter; the name follows it.
    EXPECT_EQ(std::string(head + 1, 3), "PNG");
    EXPECT_TRUE(stream.Seek(-2, SEEK_END));
    EXPECT_EQ(stream.Tell(), long(file.size()) - 2);
    EXPECT_EQ(stream.Read(head, 4, 1), 0u) << "no whole item left";
    // Seeking far before the start succeeds and stops at 0, so a caller does not learn from the
    // result that the target was out of range.
    EXPECT_TRUE(stream.Seek(-100000, SEEK_CUR));
    EXPECT_EQ(stream.Tell(), 0);
    // The stream is for reading: a write stores nothing and reports 0 items.
    EXPECT_EQ(stream.Write("x", 1, 1), 0u);
}
