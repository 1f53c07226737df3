#include "pdf/writer/DCTEncode.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>

namespace PDFExport::PDFEncoders
{
namespace
{
struct ErrorManager
{
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

[[noreturn]] void OnError(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

// libjpeg's warnings would go to stderr; the writer reports by its result only.
void OnMessage(j_common_ptr) {}

// Kept free of objects with destructors: libjpeg leaves it by longjmp on failure.
bool Compress(const PdfRawPicture& picture, int quality, unsigned char** buffer, unsigned long* size)
{
    jpeg_compress_struct cinfo;
    ErrorManager errors;
    cinfo.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = OnError;
    errors.base.output_message = OnMessage;
    if (setjmp(errors.jump))
    {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, buffer, size);
    cinfo.image_width = picture.width;
    cinfo.image_height = picture.height;
    cinfo.input_components = static_cast<int>(picture.components);
    cinfo.in_color_space = picture.components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height)
    {
        JSAMPROW row = const_cast<JSAMPROW>(picture.pixels + picture.rowBytes * cinfo.next_scanline);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}
} // namespace

bool EncodeJpegPicture(const PdfRawPicture& picture, int quality, std::string& output)
{
    if (!IsEncodablePicture(picture))
        return false;
    quality = quality < 1 ? 1 : quality > 100 ? 100 : quality;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    const bool ok = Compress(picture, quality, &buffer, &size);
    if (ok && buffer)
        output.append(reinterpret_cast<const char*>(buffer), size);
    std::free(buffer);
    return ok && size > 0;
}

bool CDCTEncode::Encode(std::string_view input, const CPdfItem*)
{
    std::vector<uint8_t> pixels;
    PdfRawPicture picture;
    if (!DecodeDibPicture(input, pixels, picture))
        return false;
    return EncodeJpegPicture(picture, m_quality, *m_output);
}
} // namespace PDFExport::PDFEncoders
