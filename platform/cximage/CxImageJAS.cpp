/*
 * Recognises an image by its first bytes and either hands the file to the PGX, PNM or Sun raster
 * codec or decodes it as JPEG 2000 with OpenJPEG. The JPEG 2000 path loads the file into memory,
 * reads the declared size itself and tests it against the limits, and only then lets the library
 * parse the same bytes through the MemStream callbacks. Encoding goes the other way: rows become
 * component planes, the library writes into a growing vector, and the file is written once that is
 * complete. Rows are stored bottom-up in BGR order, so both directions flip them.
 */
#include "platform/cximage/CxImageJAS.h"

#include "platform/cximage/CxImagePGX.h"
#include "platform/cximage/CxImagePNM.h"
#include "platform/cximage/CxImageRAS.h"
#include "platform/cximage/detail/Codec.h"
#include "platform/cximage/detail/RowConversions.h"

#include <openjpeg.h>

#include <algorithm>
#include <cstring>

namespace
{
const BYTE kJp2Signature[12] = {0, 0, 0, 0x0C, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};
const BYTE kJ2kSignature[4] = {0xFF, 0x4F, 0xFF, 0x51};

// Serves both directions: with out null it reads size bytes at data, with out set it writes to
// that vector. When writing, pos may lie beyond the vector's end after a skip or seek.
struct MemStream
{
    const BYTE* data = nullptr;
    size_t size = 0;
    size_t pos = 0;
    std::vector<BYTE>* out = nullptr;
};

OPJ_SIZE_T ReadMem(void* buffer, OPJ_SIZE_T n, void* user)
{
    auto* s = static_cast<MemStream*>(user);
    // OpenJPEG takes -1, not 0, as the end of the stream. With 10 bytes left a request for 65536
    // returns 10, and the next one -1.
    if (s->pos >= s->size)
        return static_cast<OPJ_SIZE_T>(-1);
    OPJ_SIZE_T k = std::min<OPJ_SIZE_T>(n, s->size - s->pos);
    std::memcpy(buffer, s->data + s->pos, k);
    s->pos += k;
    return k;
}

OPJ_SIZE_T WriteMem(void* buffer, OPJ_SIZE_T n, void* user)
{
    auto* s = static_cast<MemStream*>(user);
    // Grows only when the write passes the end, so after a seek back bytes are overwritten in
    // place. A gap left by a forward skip is filled with zeros by resize.
    if (s->pos + n > s->out->size())
        s->out->resize(s->pos + n);
    std::memcpy(s->out->data() + s->pos, buffer, n);
    s->pos += n;
    return n;
}

// Returns the distance really moved, which can be shorter than asked. With size 100 and pos 90, a
// skip of 20 stops at 100 and returns 10; a skip back past the start returns -1 and leaves pos
// alone.
OPJ_OFF_T SkipMem(OPJ_OFF_T n, void* user)
{
    auto* s = static_cast<MemStream*>(user);
    // Output has no end to stop at; half of SIZE_MAX keeps the target within the signed offset
    // type.
    const size_t limit = s->out ? SIZE_MAX / 2 : s->size;
    if (n < 0 && size_t(-n) > s->pos)
        return -1;
    size_t target = n < 0 ? s->pos - size_t(-n) : s->pos + size_t(n);
    if (target > limit)
        target = limit;
    OPJ_OFF_T moved = static_cast<OPJ_OFF_T>(target) - static_cast<OPJ_OFF_T>(s->pos);
    s->pos = target;
    return moved;
}

OPJ_BOOL SeekMem(OPJ_OFF_T n, void* user)
{
    auto* s = static_cast<MemStream*>(user);
    // Seeking to exactly the end of the input is allowed; the next read then reports the end.
    if (n < 0 || (!s->out && size_t(n) > s->size))
        return OPJ_FALSE;
    s->pos = static_cast<size_t>(n);
    return OPJ_TRUE;
}

void OnOpjError(const char* msg, void* user)
{
    auto* text = static_cast<std::string*>(user);
    // The first message wins, as later ones tend to be consequences of it. This works only if the
    // string is empty when the codec starts. OpenJPEG ends its messages with a newline, which is
    // cut off to fit our own error texts.
    if (text->empty() && msg)
    {
        *text = msg;
        while (!text->empty() && (text->back() == '\n' || text->back() == '\r'))
            text->pop_back();
    }
}

void OnOpjQuiet(const char*, void*) {}

opj_stream_t* MakeStream(MemStream& mem, bool input)
{
    opj_stream_t* stream = opj_stream_create(65536, input ? OPJ_TRUE : OPJ_FALSE);
    if (!stream)
        return nullptr;
    // The stream keeps only a pointer to mem, and the null free function leaves ownership with the
    // caller: mem must outlive all reading and writing through the stream.
    opj_stream_set_user_data(stream, &mem, nullptr);
    if (input)
    {
        // OpenJPEG works out from this length how many bytes are left and checks declared lengths
        // against that.
        opj_stream_set_user_data_length(stream, mem.size);
        opj_stream_set_read_function(stream, ReadMem);
    }
    else
        opj_stream_set_write_function(stream, WriteMem);
    opj_stream_set_skip_function(stream, SkipMem);
    opj_stream_set_seek_function(stream, SeekMem);
    return stream;
}

// Owns the library handles, so every early return frees what has been created so far. Whoever
// frees one by hand must set it to null here.
struct OpjResources
{
    opj_codec_t* codec = nullptr;
    opj_stream_t* stream = nullptr;
    opj_image_t* image = nullptr;
    ~OpjResources()
    {
        if (image)
            opj_image_destroy(image);
        if (stream)
            opj_stream_destroy(stream);
        if (codec)
            opj_destroy_codec(codec);
    }
};

// Maps a sample of any precision to 0..255, rounding to nearest; signed samples are first moved up
// by half their range. A 12-bit 2048 gives (2048 * 255 + 2047) / 4095 = 128. prec must be at least
// 1, or maxval is 0 and the division fails.
BYTE ToByte(OPJ_INT32 v, const opj_image_comp_t& c)
{
    if (c.sgnd)
        v += 1 << (c.prec - 1);
    const int64_t maxval = (int64_t(1) << c.prec) - 1;
    if (v < 0)
        v = 0;
    if (v > maxval)
        v = static_cast<OPJ_INT32>(maxval);
    return static_cast<BYTE>((int64_t(v) * 255 + maxval / 2) / maxval);
}
// The fields are 64 bits wide so that Decode can multiply them without wrapping at 32 bits.
struct CodestreamSize
{
    uint64_t width = 0, height = 0, components = 0, tiles = 0;
    size_t bytes = 0; // of the code stream, from its start to the end of the data
};

// Reads the SIZ marker at the start of the code stream (raw, or in a JP2 file's contiguous
// code stream box) without OpenJPEG, which would build its tile tables first.
bool ReadCodestreamSize(const std::vector<BYTE>& data, bool jp2, CodestreamSize& out, std::string& error)
{
    cximage::ByteReader r(data.data(), data.size());
    if (jp2)
    {
        // Walks the boxes from the start of the file, each beginning with its length and type, and
        // stops just behind the header of the code stream box. A 12-byte first box, for example,
        // puts the second at offset 12.
        for (;;)
        {
            const size_t at = r.Pos();
            uint64_t length = r.U32BE();
            const DWORD type = r.U32BE();
            if (length == 1)
                length = (uint64_t(r.U32BE()) << 32) | r.U32BE();
            if (r.Failed())
            {
                error = "the file has no code stream";
                return false;
            }
            if (type == 0x6A703263) // 'jp2c'
                break;
            // A length smaller than the header already read would keep the walk from moving
            // forward. Length 0 means the box runs to the end of the file, so no code stream can
            // follow it.
            if (length == 0 || length < r.Pos() - at || length > data.size() - at || !r.Seek(at + length))
            {
                error = "a box reaches past the end of the file";
                return false;
            }
        }
    }
    // Taken before the markers are read. Boxes behind the code stream are counted too, which can
    // only make the tile limit in Decode looser.
    out.bytes = r.Left();
    // The fields are read in file order, so the order of these declarations matters. Failure is
    // tested once, after the last of them.
    const WORD soc = r.U16BE(), siz = r.U16BE(), lsiz = r.U16BE();
    r.U16BE();
    const DWORD xsiz = r.U32BE(), ysiz = r.U32BE(), xo = r.U32BE(), yo = r.U32BE();
    const DWORD xt = r.U32BE(), yt = r.U32BE(), xto = r.U32BE(), yto = r.U32BE();
    const WORD csiz = r.U16BE();
    if (r.Failed() || soc != 0xFF4F || siz != 0xFF51)
    {
        error = "the code stream has no size marker";
        return false;
    }
    // The marker length counts itself and three bytes per component: 41 for one component, 47 for
    // three. Take makes sure those bytes are present.
    if (csiz == 0 || csiz > 16384 || lsiz != 38 + 3u * csiz || !r.Take(3u * csiz))
    {
        error = "the size marker is damaged";
        return false;
    }
    // The tile grid must start at or before the image corner, and its first tile must reach past
    // that corner. The sums are done in 64 bits because offset plus tile size can exceed 32.
    if (xsiz <= xo || ysiz <= yo || xt == 0 || yt == 0 || xto > xo || yto > yo || uint64_t(xto) + xt <= xo ||
        uint64_t(yto) + yt <= yo)
    {
        error = "the image has no valid size";
        return false;
    }
    out.width = xsiz - xo;
    out.height = ysiz - yo;
    out.components = csiz;
    // Tiles across times tiles down, each rounded up. A 1000 x 600 image with 256 x 256 tiles and
    // no offsets gives (1255 / 256) * (855 / 256) = 4 * 3 = 12.
    out.tiles = ((uint64_t(xsiz) - xto + xt - 1) / xt) * ((uint64_t(ysiz) - yto + yt - 1) / yt);
    return true;
}
} // namespace

// The JPEG 2000 part: decodes JP2 or a code stream from memory into img.
static bool DecodeJpeg2000(CxImage& img, const std::vector<BYTE>& data, bool jp2, std::string& error,
                           bool (*allocate)(CxImage&, DWORD, DWORD, DWORD, bool))
{
    OpjResources res;
    res.codec = opj_create_decompress(jp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K);
    if (!res.codec)
    {
        error = "out of memory";
        return false;
    }
    // The library's own text lands in the caller's error string; the general messages below are
    // used only where it stayed empty.
    opj_set_error_handler(res.codec, OnOpjError, &error);
    opj_set_warning_handler(res.codec, OnOpjQuiet, nullptr);
    opj_set_info_handler(res.codec, OnOpjQuiet, nullptr);
    opj_dparameters_t params;
    opj_set_default_decoder_parameters(&params);
    if (!opj_setup_decoder(res.codec, &params))
    {
        error = "cannot set up the decoder";
        return false;
    }
    MemStream mem;
    mem.data = data.data();
    mem.size = data.size();
    res.stream = MakeStream(mem, true);
    if (!res.stream || !opj_read_header(res.stream, res.codec, &res.image) || !res.image)
    {
        if (error.empty())
            error = "damaged header";
        return false;
    }
    opj_image_t* im = res.image;
    // x0, y0 and x1, y1 are corners on a reference grid, so the size is their difference: x0 = 100
    // and x1 = 740 make 640 columns.
    if (im->x1 <= im->x0 || im->y1 <= im->y0 || im->numcomps == 0)
    {
        error = "the image has no valid size";
        return false;
    }
    const DWORD w = im->x1 - im->x0, h = im->y1 - im->y0;
    const auto& limits = CxImage::GetLimits();
    if (w > limits.maxWidth || h > limits.maxHeight)
    {
        error = "the image is too large (" + std::to_string(w) + " x " + std::to_string(h) + ")";
        return false;
    }
    // The decoder keeps 32-bit samples for every component.
    if (uint64_t(w) * h * im->numcomps * 4 > limits.maxBytes)
    {
        error = "the image needs more memory than allowed";
        return false;
    }
    // ToByte divides by a value made from prec, and the sample lookup divides by dx and dy, so
    // zeros must be refused here.
    for (OPJ_UINT32 c = 0; c < im->numcomps; ++c)
        if (im->comps[c].prec < 1 || im->comps[c].prec > 31 || im->comps[c].dx == 0 || im->comps[c].dy == 0)
        {
            error = "unsupported component layout";
            return false;
        }
    if (!opj_decode(res.codec, res.stream, im) || !opj_end_decompress(res.codec, res.stream))
    {
        if (error.empty())
            error = "damaged data";
        return false;
    }
    // Read again after decoding, because OpenJPEG may change the component count when it applies a
    // JP2 palette.
    const OPJ_UINT32 nc = im->numcomps;
    const bool colour = nc >= 3;
    // One component is grey, two are grey with alpha, three are colour, and from four on the
    // fourth is alpha. A single component flagged as alpha is shown as grey in 24 bits, without an
    // alpha channel.
    const bool alpha = (nc == 2) || (nc >= 4) || (nc == 1 && im->comps[0].alpha);
    if (!allocate(img, w, h, colour || alpha ? 24 : 8, alpha && nc != 1))
    {
        error = img.GetLastError();
        return false;
    }
    if (!colour && !alpha)
        img.SetGrayPalette();
    for (OPJ_UINT32 c = 0; c < nc; ++c)
        if (!im->comps[c].data)
        {
            error = "a component has no data";
            return false;
        }
    // Finds the nearest stored sample of a component that may be coarser than the image. The clamp
    // is needed with offsets: x0 = 1, x1 = 6 and dx = 2 leave 3 - 1 = 2 samples, so x = 4 gives
    // index 2, cut to 1.
    auto sample = [&](OPJ_UINT32 c, DWORD x, DWORD y) -> BYTE
    {
        const opj_image_comp_t& comp = im->comps[c];
        DWORD cx = std::min<DWORD>(x / comp.dx, comp.w ? comp.w - 1 : 0);
        DWORD cy = std::min<DWORD>(y / comp.dy, comp.h ? comp.h - 1 : 0);
        return ToByte(comp.data[size_t(cy) * comp.w + cx], comp);
    };
    const bool sycc = colour && im->color_space == OPJ_CLRSPC_SYCC;
    for (DWORD y = 0; y < h; ++y)
    {
        BYTE* row = img.GetBits(h - 1 - y);
        BYTE* a = img.AlphaIsValid() ? img.AlphaGetPointer(0, static_cast<long>(h - 1 - y)) : nullptr;
        for (DWORD x = 0; x < w; ++x)
        {
            if (!colour && !alpha)
            {
                row[x] = sample(0, x, y);
                continue;
            }
            int r, g, b;
            if (colour)
            {
                r = sample(0, x, y);
                g = sample(1, x, y);
                b = sample(2, x, y);
                if (sycc)
                {
                    // Chroma is centred on 128. Y = 100 with a Cr sample of 178 gives red 100 +
                    // 1.402 * 50 + 0.5, cut to 170. The clamp catches sums outside a byte.
                    double Y = r, Cb = g - 128.0, Cr = b - 128.0;
                    r = std::clamp(int(Y + 1.402 * Cr + 0.5), 0, 255);
                    g = std::clamp(int(Y - 0.344136 * Cb - 0.714136 * Cr + 0.5), 0, 255);
                    b = std::clamp(int(Y + 1.772 * Cb + 0.5), 0, 255);
                }
            }
            else
                r = g = b = sample(0, x, y);
            row[3 * x] = static_cast<BYTE>(b);
            row[3 * x + 1] = static_cast<BYTE>(g);
            row[3 * x + 2] = static_cast<BYTE>(r);
            if (a)
                a[x] = sample(nc == 2 ? 1 : 3, x, y);
        }
    }
    return true;
}

// The type argument is ignored; the bytes at the current position decide.
bool CxImageJAS::Decode(CxFile* hFile, DWORD /*imagetype*/)
{
    if (!hFile)
        return Fail("no file");
    const long start = hFile->Tell();
    BYTE head[12] = {0};
    size_t got = hFile->Read(head, 1, sizeof head);
    // Whichever codec is chosen must read from the same start, so the peek is undone first.
    hFile->Seek(start, SEEK_SET);
    // Runs a sibling codec on the file with this object's frame choice, then takes its pixels or
    // its error text. m_type is set last, so the format found is the one reported.
    auto delegate = [&](auto& codec, DWORD type)
    {
        codec.SetFrame(GetFrame());
        if (!codec.Decode(hFile))
            return Fail(codec.GetLastError());
        TakePixels(codec);
        m_type = type;
        return true;
    };
    if (got >= 2 && head[0] == 'P' && head[1] == 'G')
    {
        CxImagePGX codec;
        return delegate(codec, CXIMAGE_FORMAT_PGX);
    }
    if (got >= 2 && head[0] == 'P' && head[1] >= '1' && head[1] <= '6')
    {
        CxImagePNM codec;
        return delegate(codec, CXIMAGE_FORMAT_PNM);
    }
    if (got >= 4 && head[0] == 0x59 && head[1] == 0xA6 && head[2] == 0x6A && head[3] == 0x95)
    {
        CxImageRAS codec;
        return delegate(codec, CXIMAGE_FORMAT_RAS);
    }
    const bool jp2 = got >= 12 && std::memcmp(head, kJp2Signature, 12) == 0;
    const bool j2k = got >= 4 && std::memcmp(head, kJ2kSignature, 4) == 0;
    if (!jp2 && !j2k)
        return Fail("not a JPEG 2000, PGX, PNM or Sun raster file");
    std::vector<BYTE> data;
    std::string error;
    if (!cximage::ReadAll(hFile, data, error))
        return Fail(error);
    // These checks come before OpenJPEG sees the data, so a tiny file cannot make it allocate for
    // a huge declared size. With 1400 bytes of code stream at most 1400 / 14 = 100 tiles pass.
    CodestreamSize size;
    if (!ReadCodestreamSize(data, jp2, size, error))
        return Fail(error);
    if (!CheckSize(size.width, size.height))
        return false;
    // The decoder keeps 32-bit samples for every component.
    if (size.width * size.height * size.components * 4 > GetLimits().maxBytes)
        return Fail("the image needs more memory than allowed");
    // Every tile has a tile-part of its own, at least a 12-byte SOT and a 2-byte SOD marker.
    if (size.tiles > 65535 || size.tiles > size.bytes / 14)
        return Fail("the code stream declares more tiles than it holds");
    // Without captures the lambda converts to the plain function pointer DecodeJpeg2000 expects.
    // The downcast holds because the image passed is *this.
    auto allocate = [](CxImage& img, DWORD w, DWORD h, DWORD bpp, bool alpha)
    { return static_cast<CxImageJAS&>(img).Allocate(w, h, bpp, alpha); };
    if (!DecodeJpeg2000(*this, data, jp2, error, allocate))
    {
        // Decoding can fail after the image was allocated; a half-filled one must not remain.
        Destroy();
        return Fail(error);
    }
    m_type = jp2 ? CXIMAGE_FORMAT_JP2 : CXIMAGE_FORMAT_JPC;
    m_numFrames = 1;
    return true;
}

bool CxImageJAS::Encode(CxFile* hFile, DWORD imagetype)
{
    std::string error;
    return EncodeImage(*this, hFile, imagetype, error) || Fail(error);
}

bool CxImageJAS::EncodeImage(const CxImage& img, CxFile* hFile, DWORD imagetype, std::string& error)
{
    switch (imagetype)
    {
    case CXIMAGE_FORMAT_PGX:
        return CxImagePGX::EncodeImage(img, hFile, error);
    case CXIMAGE_FORMAT_PNM:
        return CxImagePNM::EncodeImage(img, hFile, error);
    case CXIMAGE_FORMAT_RAS:
        return CxImageRAS::EncodeImage(img, hFile, error);
    case CXIMAGE_FORMAT_JP2:
    case CXIMAGE_FORMAT_JPC:
        break;
    default:
        error = "not a format of the JPEG 2000 family";
        return false;
    }
    const DWORD w = img.GetWidth(), h = img.GetHeight();
    // Alpha rules out the single grey component, so a grey image with alpha is written as colour.
    const bool grey = img.GetBpp() <= 8 && img.IsGrayScale() && !img.AlphaIsValid();
    // The JP2 container can mark a channel as alpha, a bare code stream cannot, so there the alpha
    // is dropped.
    const bool alpha = imagetype == CXIMAGE_FORMAT_JP2 && img.AlphaIsValid();
    const OPJ_UINT32 nc = grey ? 1 : (alpha ? 4 : 3);
    opj_image_cmptparm_t cp[4];
    std::memset(cp, 0, sizeof cp);
    for (OPJ_UINT32 c = 0; c < nc; ++c)
    {
        cp[c].dx = cp[c].dy = 1;
        cp[c].w = w;
        cp[c].h = h;
        cp[c].prec = 8;
        cp[c].sgnd = 0;
    }
    OpjResources res;
    res.image = opj_image_create(nc, cp, grey ? OPJ_CLRSPC_GRAY : OPJ_CLRSPC_SRGB);
    if (!res.image)
    {
        error = "out of memory";
        return false;
    }
    opj_image_t* im = res.image;
    // The encoder takes the image area from these corners, not from the component sizes.
    im->x0 = im->y0 = 0;
    im->x1 = w;
    im->y1 = h;
    if (alpha)
        im->comps[3].alpha = 1;
    std::vector<BYTE> rgb(size_t(w) * 3);
    for (DWORD fy = 0; fy < h; ++fy)
    {
        const DWORD y = h - 1 - fy;
        cximage::ExpandRowToBgr(img, y, rgb.data());
        const BYTE* a = alpha ? img.AlphaGetPointer(0, static_cast<long>(y)) : nullptr;
        for (DWORD x = 0; x < w; ++x)
        {
            // Components are stored top row first: with h = 100, fy = 0 reads image row 99 and
            // fills the start of the planes.
            const size_t i = size_t(fy) * w + x;
            if (grey)
                im->comps[0].data[i] = rgb[3 * x + 2];
            else
            {
                im->comps[0].data[i] = rgb[3 * x + 2];
                im->comps[1].data[i] = rgb[3 * x + 1];
                im->comps[2].data[i] = rgb[3 * x];
                if (a)
                    im->comps[3].data[i] = a[x];
            }
        }
    }
    opj_cparameters_t params;
    opj_set_default_encoder_parameters(&params);
    params.tcp_numlayers = 1;
    params.cp_disto_alloc = 1;
    const int quality = img.GetJpegQuality();
    if (quality >= 100)
    {
        params.irreversible = 0;
        params.tcp_rates[0] = 0; // lossless
    }
    else
    {
        params.irreversible = 1;
        // tcp_rates holds a compression ratio, not a bit rate: quality 75 gives 1 + 25 * 0.5 =
        // 13.5 to 1, quality 0 gives 51 to 1.
        params.tcp_rates[0] = static_cast<float>(1.0 + (100 - quality) * 0.5);
    }
    // Adds a resolution for each halving of the shorter side, up to 6, so that 2^(resolutions - 1)
    // never exceeds that side. A side of 10 goes 10, 5, 2 and gives 4; a side of 1 gives 1.
    int resolutions = 1;
    for (DWORD m = std::min(w, h); m >= 2 && resolutions < 6; m >>= 1)
        ++resolutions;
    params.numresolution = resolutions;
    res.codec = opj_create_compress(imagetype == CXIMAGE_FORMAT_JP2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K);
    if (!res.codec)
    {
        error = "out of memory";
        return false;
    }
    opj_set_error_handler(res.codec, OnOpjError, &error);
    opj_set_warning_handler(res.codec, OnOpjQuiet, nullptr);
    opj_set_info_handler(res.codec, OnOpjQuiet, nullptr);
    std::vector<BYTE> out;
    MemStream mem;
    mem.out = &out;
    // The calls must run in this order, and the first failure stops the chain. The stream is
    // stored in res within the condition, so it is freed if a later call fails.
    if (!opj_setup_encoder(res.codec, &params, im) || !(res.stream = MakeStream(mem, false)) ||
        !opj_start_compress(res.codec, im, res.stream) || !opj_encode(res.codec, res.stream) ||
        !opj_end_compress(res.codec, res.stream))
    {
        if (error.empty())
            error = "cannot encode";
        return false;
    }
    opj_stream_destroy(res.stream);
    // Keeps the destructor of res from freeing the stream a second time.
    res.stream = nullptr;
    if (!cximage::WriteAll(hFile, out.data(), out.size()))
    {
        error = "cannot write the file";
        return false;
    }
    return true;
}
