/*
 * Turns a raw picture of 8-bit samples into a JP2 file in memory. The interleaved pixels are
 * copied into one OpenJPEG plane per component, and the codec then writes through callbacks into a
 * growing byte string. That string reaches the caller's output only after every step has
 * succeeded, so a failure leaves no partial data behind. The filter entry point at the end first
 * decodes a bitmap and then takes the same path with its own quality and output.
 */
#include "pdf/writer/J2KEncode.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <openjpeg.h>

namespace PDFExport::PDFEncoders
{
namespace
{
// Target of the stream callbacks. position is the write cursor and may lie inside bytes, because
// the JP2 writer goes back to fill in lengths it learns late.
struct MemoryStream
{
    std::string bytes;
    size_t position = 0;
    bool failed = false;
};

// No exception may pass through the C library's frames, so a failed allocation becomes the error
// value and is also remembered in failed.
OPJ_SIZE_T StreamWrite(void* buffer, OPJ_SIZE_T count, void* user)
{
    auto* stream = static_cast<MemoryStream*>(user);
    try
    {
        // Grows only when the write passes the end: with 100 bytes and position 20, writing 8
        // bytes replaces bytes 20 to 27 and the size stays 100. A gap left by an earlier skip is
        // filled with zeros.
        if (stream->position + count > stream->bytes.size())
            stream->bytes.resize(stream->position + count);
        std::memcpy(stream->bytes.data() + stream->position, buffer, count);
        stream->position += count;
        return count;
    }
    catch (...)
    {
        stream->failed = true;
        return static_cast<OPJ_SIZE_T>(-1);
    }
}

// Moves the cursor relative to its place without writing; a step back past the start is refused
// with -1 and the cursor stays.
OPJ_OFF_T StreamSkip(OPJ_OFF_T count, void* user)
{
    auto* stream = static_cast<MemoryStream*>(user);
    if (count < 0 && static_cast<size_t>(-count) > stream->position)
        return -1;
    stream->position = static_cast<size_t>(static_cast<OPJ_OFF_T>(stream->position) + count);
    return count;
}

OPJ_BOOL StreamSeek(OPJ_OFF_T offset, void* user)
{
    if (offset < 0)
        return OPJ_FALSE;
    static_cast<MemoryStream*>(user)->position = static_cast<size_t>(offset);
    return OPJ_TRUE;
}

// OpenJPEG's messages would go nowhere useful; the writer reports by its result only.
void Quiet(const char*, void*) {}

struct CodecDeleter
{
    void operator()(opj_codec_t* codec) const { opj_destroy_codec(codec); }
};
struct ImageDeleter
{
    void operator()(opj_image_t* image) const { opj_image_destroy(image); }
};
struct StreamDeleter
{
    void operator()(opj_stream_t* stream) const { opj_stream_destroy(stream); }
};
} // namespace

bool EncodeJpeg2000Picture(const PdfRawPicture& picture, int quality, std::string& output)
{
    if (!IsEncodablePicture(picture))
        return false;
    quality = std::clamp(quality, 1, 100);

    opj_cparameters_t parameters;
    opj_set_default_encoder_parameters(&parameters);
    // One quality layer, sized by rate, so tcp_rates[0] below is the only rate the encoder looks
    // at.
    parameters.tcp_numlayers = 1;
    parameters.cp_disto_alloc = 1;
    if (quality >= 100)
    {
        parameters.irreversible = 0;
        // Rate 0 sets no size limit; together with the reversible wavelet this keeps every sample
        // exact.
        parameters.tcp_rates[0] = 0;
    }
    else
    {
        parameters.irreversible = 1;
        // Quality 25 gives 100 / 25 = 4, a quarter of the raw size.
        parameters.tcp_rates[0] = 100.0f / static_cast<float>(quality);
    }
    // The colour transform mixes exactly three planes, so gray must leave it off.
    parameters.tcp_mct = picture.components == 3 ? 1 : 0;
    // Every resolution level halves the picture; the smallest must keep a pixel.
    int levels = 1;
    const uint32_t side = std::min(picture.width, picture.height);
    // For a shorter side of 5 the shifts give 2, 1 and 0, so the loop stops at 3 levels; large
    // pictures stop at 6.
    while (levels < 6 && (side >> levels) > 0)
        ++levels;
    parameters.numresolution = levels;

    std::vector<opj_image_cmptparm_t> components(picture.components);
    for (opj_image_cmptparm_t& component : components)
    {
        std::memset(&component, 0, sizeof component);
        component.dx = component.dy = 1;
        component.w = picture.width;
        component.h = picture.height;
        component.prec = 8;
        component.sgnd = 0;
    }
    std::unique_ptr<opj_image_t, ImageDeleter> image(opj_image_create(
        picture.components, components.data(), picture.components == 1 ? OPJ_CLRSPC_GRAY : OPJ_CLRSPC_SRGB));
    if (!image)
        return false;
    // The image area is set by hand because opj_image_create fills in only the components, and the
    // encoder takes the picture size from these corners.
    image->x0 = image->y0 = 0;
    image->x1 = picture.width;
    image->y1 = picture.height;
    for (uint32_t y = 0; y < picture.height; ++y)
    {
        // Rows are found by rowBytes, so padding at their ends is skipped.
        const uint8_t* row = picture.pixels + picture.rowBytes * y;
        for (uint32_t x = 0; x < picture.width; ++x)
            for (uint32_t c = 0; c < picture.components; ++c)
                image->comps[c].data[size_t{y} * picture.width + x] = row[x * picture.components + c];
    }

    std::unique_ptr<opj_codec_t, CodecDeleter> codec(opj_create_compress(OPJ_CODEC_JP2));
    if (!codec)
        return false;
    opj_set_error_handler(codec.get(), Quiet, nullptr);
    opj_set_warning_handler(codec.get(), Quiet, nullptr);
    opj_set_info_handler(codec.get(), Quiet, nullptr);
    if (!opj_setup_encoder(codec.get(), &parameters, image.get()))
        return false;

    // Declared before the stream so that it is destroyed after it; the stream holds a plain
    // pointer to it.
    MemoryStream memory;
    std::unique_ptr<opj_stream_t, StreamDeleter> stream(
        opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_FALSE));
    if (!stream)
        return false;
    // The null argument is the free function: the stream must not release memory, which lives on
    // this stack frame.
    opj_stream_set_user_data(stream.get(), &memory, nullptr);
    opj_stream_set_write_function(stream.get(), StreamWrite);
    opj_stream_set_skip_function(stream.get(), StreamSkip);
    opj_stream_set_seek_function(stream.get(), StreamSeek);
    // The calls must run in this order, and the first failure skips the rest.
    if (!opj_start_compress(codec.get(), image.get(), stream.get()) ||
        !opj_encode(codec.get(), stream.get()) || !opj_end_compress(codec.get(), stream.get()) ||
        memory.failed || memory.bytes.empty())
        return false;
    // The codec flushes its last bytes when the stream goes.
    stream.reset();
    if (memory.failed)
        return false;
    output.append(memory.bytes);
    return true;
}

bool CJ2KEncode::Encode(std::string_view input, const CPdfItem*)
{
    // picture refers to its pixels by pointer only, so this buffer has to live until the encoding
    // is done.
    std::vector<uint8_t> pixels;
    PdfRawPicture picture;
    if (!DecodeDibPicture(input, pixels, picture))
        return false;
    return EncodeJpeg2000Picture(picture, m_quality, *m_output);
}
} // namespace PDFExport::PDFEncoders
