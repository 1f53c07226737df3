// libjpeg reports errors by longjmp: everything that lives across jpeg_* calls is owned
// by the frame that holds the setjmp.
#include "platform/cximage/CxImageJPG.h"

#include "platform/cximage/detail/RowConversions.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>

namespace
{
constexpr size_t kBufferSize = 65536;
constexpr int kMaxScans = 1000;

// pub must stay the first member: libjpeg knows only a pointer to it, and the callbacks cast that
// back to the whole struct.
struct ErrorManager
{
    jpeg_error_mgr pub;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// Formats the text while cinfo is still alive, then jumps. libjpeg does not expect error_exit to
// return, so it must leave this way.
void OnError(j_common_ptr cinfo)
{
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    longjmp(err->jump, 1);
}

// Warnings and trace messages are dropped, so decoding goes on after damage that libjpeg can
// repair itself.
void OnMessage(j_common_ptr, int) {}

// libjpeg calls this regularly while it works, also while it absorbs the scans of a progressive
// file. Scan 1000 still passes; scan 1001 ends the decoding.
void OnProgress(j_common_ptr cinfo)
{
    // A progressive file can carry endless scans over a few bytes of input.
    if (cinfo->is_decompressor && reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kMaxScans)
    {
        auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
        std::snprintf(err->message, sizeof err->message, "too many scans");
        longjmp(err->jump, 1);
    }
}

struct Source
{
    jpeg_source_mgr pub;
    CxFile* file;
    JOCTET buffer[kBufferSize];
};

void InitSource(j_decompress_ptr) {}

// Either supplies at least one byte or does not return, since ERREXIT ends in OnError. The loop in
// SkipInput relies on that.
boolean FillInput(j_decompress_ptr cinfo)
{
    auto* src = reinterpret_cast<Source*>(cinfo->src);
    size_t n = src->file->Read(src->buffer, 1, kBufferSize);
    if (n == 0)
        ERREXIT(cinfo, JERR_INPUT_EOF); // a truncated file is damaged, not grey at the bottom
    src->pub.next_input_byte = src->buffer;
    src->pub.bytes_in_buffer = n;
    return TRUE;
}

// Skips across buffer borders: with 100 bytes buffered and 150 to skip, it drops the 100, refills
// and steps over 50 more. A zero or negative count does nothing.
void SkipInput(j_decompress_ptr cinfo, long count)
{
    auto* src = reinterpret_cast<Source*>(cinfo->src);
    while (count > 0)
    {
        if (count <= static_cast<long>(src->pub.bytes_in_buffer))
        {
            src->pub.next_input_byte += count;
            src->pub.bytes_in_buffer -= static_cast<size_t>(count);
            return;
        }
        count -= static_cast<long>(src->pub.bytes_in_buffer);
        FillInput(cinfo);
    }
}

// The file is left where the last buffered read ended, which may be past the end of the JPEG data.
void TermSource(j_decompress_ptr) {}

struct Destination
{
    jpeg_destination_mgr pub;
    CxFile* file;
    JOCTET buffer[kBufferSize];
};

void InitDestination(j_compress_ptr cinfo)
{
    auto* dst = reinterpret_cast<Destination*>(cinfo->dest);
    dst->pub.next_output_byte = dst->buffer;
    dst->pub.free_in_buffer = kBufferSize;
}

// Called when the buffer is full. By libjpeg's contract the whole buffer is written, whatever
// free_in_buffer says at that moment.
boolean EmptyOutput(j_compress_ptr cinfo)
{
    auto* dst = reinterpret_cast<Destination*>(cinfo->dest);
    if (dst->file->Write(dst->buffer, 1, kBufferSize) != kBufferSize)
        ERREXIT(cinfo, JERR_FILE_WRITE);
    dst->pub.next_output_byte = dst->buffer;
    dst->pub.free_in_buffer = kBufferSize;
    return TRUE;
}

// Writes the part not yet flushed: with 65000 bytes free, 65536 - 65000 = 536 go out. An empty
// rest writes nothing.
void TermDestination(j_compress_ptr cinfo)
{
    auto* dst = reinterpret_cast<Destination*>(cinfo->dest);
    size_t n = kBufferSize - dst->pub.free_in_buffer;
    if (n && dst->file->Write(dst->buffer, 1, n) != n)
        ERREXIT(cinfo, JERR_FILE_WRITE);
}
} // namespace

bool CxImageJPG::Decode(CxFile* hFile)
{
    if (!hFile)
        return Fail("no file");
    BYTE soi[2];
    if (hFile->Read(soi, 1, 2) != 2 || soi[0] != 0xFF || soi[1] != 0xD8)
        return Fail("not a JPEG file");
    // libjpeg has to see the start marker itself, so the two bytes are given back.
    hFile->Seek(-2, SEEK_CUR);

    jpeg_decompress_struct cinfo;
    ErrorManager err;
    std::vector<BYTE> cmyk;
    auto source = std::make_unique<Source>();
    jpeg_progress_mgr progress;
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = OnError;
    err.pub.emit_message = OnMessage;
    err.message[0] = 0;
    // Any libjpeg error from here on comes back to this point with a nonzero result. The image may
    // be partly filled by then, so it is dropped together with the decompressor.
    if (setjmp(err.jump))
    {
        jpeg_destroy_decompress(&cinfo);
        Destroy();
        return Fail(err.message[0] ? err.message : "damaged data");
    }
    // Clears the struct except for err, which is why the error manager is set before this call and
    // the progress monitor and source after it.
    jpeg_create_decompress(&cinfo);
    cinfo.mem->max_memory_to_use = static_cast<long>(GetLimits().maxBytes);
    progress.progress_monitor = OnProgress;
    cinfo.progress = &progress;
    source->file = hFile;
    source->pub.init_source = InitSource;
    source->pub.fill_input_buffer = FillInput;
    source->pub.skip_input_data = SkipInput;
    source->pub.resync_to_restart = jpeg_resync_to_restart;
    source->pub.term_source = TermSource;
    // An empty buffer makes libjpeg call FillInput for its first byte.
    source->pub.bytes_in_buffer = 0;
    source->pub.next_input_byte = nullptr;
    cinfo.src = &source->pub;
    jpeg_read_header(&cinfo, TRUE);

    // The output colour space must be chosen after the header is read and before decompression
    // starts. BGR is the byte order of the image rows, so grey and colour lines decode straight
    // into them; libjpeg turns YCCK into CMYK, and the loop below does the rest.
    const bool grey = cinfo.num_components == 1;
    const bool isCmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    if (grey)
        cinfo.out_color_space = JCS_GRAYSCALE;
    else if (isCmyk)
        cinfo.out_color_space = JCS_CMYK;
    else
        cinfo.out_color_space = JCS_EXT_BGR;
    if (cinfo.image_width > GetLimits().maxWidth || cinfo.image_height > GetLimits().maxHeight)
    {
        std::snprintf(err.message, sizeof err.message, "the image is too large (%u x %u)", cinfo.image_width,
                      cinfo.image_height);
        // Uses the same exit as libjpeg's own errors, so cleanup stays in one place.
        longjmp(err.jump, 1);
    }
    if (!Allocate(cinfo.image_width, cinfo.image_height, grey ? 8 : 24, false))
    {
        // Allocate returns instead of jumping, so the decompressor must be freed here.
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_start_decompress(&cinfo);
    if (isCmyk)
        cmyk.resize(size_t(cinfo.output_width) * 4);
    const DWORD h = GetHeight();
    while (cinfo.output_scanline < cinfo.output_height)
    {
        // Taken before the read, because jpeg_read_scanlines advances output_scanline. The top
        // line of the file goes to the highest row index.
        BYTE* row = GetBits(h - 1 - cinfo.output_scanline);
        JSAMPROW line = isCmyk ? cmyk.data() : row;
        jpeg_read_scanlines(&cinfo, &line, 1);
        if (isCmyk)
        {
            // Adobe writes CMYK inverted; plain CMYK files are not.
            const bool inverted = cinfo.saw_Adobe_marker;
            for (DWORD x = 0; x < cinfo.output_width; ++x)
            {
                // The products need values where 255 means no ink. Plain c = 55 and k = 127 become
                // 200 and 128, and red is 200 * 128 / 255 = 100.
                int c = cmyk[4 * x], m = cmyk[4 * x + 1], yv = cmyk[4 * x + 2], k = cmyk[4 * x + 3];
                if (!inverted)
                {
                    c = 255 - c;
                    m = 255 - m;
                    yv = 255 - yv;
                    k = 255 - k;
                }
                row[3 * x] = static_cast<BYTE>(yv * k / 255);
                row[3 * x + 1] = static_cast<BYTE>(m * k / 255);
                row[3 * x + 2] = static_cast<BYTE>(c * k / 255);
            }
        }
    }
    // Unit 1 is dots per inch, unit 2 dots per centimetre: 118 per cm gives 118 * 2.54 + 0.5, cut
    // to 300. Other units give only an aspect ratio, so the resolution is left alone.
    if (cinfo.density_unit == 1 && cinfo.X_density && cinfo.Y_density)
    {
        SetXDPI(cinfo.X_density);
        SetYDPI(cinfo.Y_density);
    }
    else if (cinfo.density_unit == 2 && cinfo.X_density && cinfo.Y_density)
    {
        SetXDPI(static_cast<long>(cinfo.X_density * 2.54 + 0.5));
        SetYDPI(static_cast<long>(cinfo.Y_density * 2.54 + 0.5));
    }
    // Reads on to the end marker, so an error can still jump from here and discard the finished
    // image.
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    m_numFrames = 1;
    return true;
}

bool CxImageJPG::EncodeImage(const CxImage& img, CxFile* hFile, std::string& error)
{
    const DWORD w = img.GetWidth(), h = img.GetHeight(), bpp = img.GetBpp();
    const bool grey = bpp <= 8 && img.IsGrayScale();
    jpeg_compress_struct cinfo;
    ErrorManager err;
    std::vector<BYTE> line;
    auto dest = std::make_unique<Destination>();
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = OnError;
    err.pub.emit_message = OnMessage;
    err.message[0] = 0;
    if (setjmp(err.jump))
    {
        jpeg_destroy_compress(&cinfo);
        error = err.message[0] ? err.message : "cannot encode";
        return false;
    }
    jpeg_create_compress(&cinfo);
    dest->file = hFile;
    dest->pub.init_destination = InitDestination;
    dest->pub.empty_output_buffer = EmptyOutput;
    dest->pub.term_destination = TermDestination;
    cinfo.dest = &dest->pub;
    cinfo.image_width = w;
    cinfo.image_height = h;
    // Rows of 24 and 32 bits are handed to libjpeg without a copy; with BGRX it ignores the fourth
    // byte. Other depths go through the line buffer.
    const bool direct = !grey && (bpp == 24 || bpp == 32);
    if (grey)
    {
        cinfo.input_components = 1;
        cinfo.in_color_space = JCS_GRAYSCALE;
    }
    else if (direct)
    {
        cinfo.input_components = static_cast<int>(bpp / 8);
        cinfo.in_color_space = bpp == 24 ? JCS_EXT_BGR : JCS_EXT_BGRX;
    }
    else
    {
        cinfo.input_components = 3;
        cinfo.in_color_space = JCS_EXT_BGR;
    }
    // Needs in_color_space to be set already, and must come before the quality and sampling
    // settings, which it would otherwise reset.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, img.GetJpegQuality(), TRUE);
    if (img.GetJpegQuality() >= 90 && cinfo.num_components == 3)
    {
        // Full chroma at high quality: coloured text of screenshots stays sharp.
        for (int c = 0; c < 3; ++c)
            cinfo.comp_info[c].h_samp_factor = cinfo.comp_info[c].v_samp_factor = 1;
    }
    cinfo.density_unit = 1;
    // The JFIF density fields have 16 bits, hence the cap.
    cinfo.X_density = static_cast<UINT16>(std::min<long>(img.GetXDPI(), 65535));
    cinfo.Y_density = static_cast<UINT16>(std::min<long>(img.GetYDPI(), 65535));
    jpeg_start_compress(&cinfo, TRUE);
    if (!direct)
        line.resize(size_t(w) * 3);
    while (cinfo.next_scanline < h)
    {
        const DWORD y = h - 1 - cinfo.next_scanline;
        JSAMPROW row;
        if (direct)
            row = const_cast<JSAMPROW>(img.GetBits(y));
        else if (grey)
        {
            // A grey palette need not run from 0 to 255 in order, so the index is replaced by its
            // level; red serves because the three channels are equal.
            for (DWORD x = 0; x < w; ++x)
                line[x] =
                    img.GetPaletteColor(img.GetPixelIndex(static_cast<long>(x), static_cast<long>(y))).rgbRed;
            row = line.data();
        }
        else
        {
            cximage::ExpandRowToBgr(img, y, line.data());
            row = line.data();
        }
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    // Flushes the last bytes through TermDestination, so a write error can still jump to the
    // handler above.
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}
