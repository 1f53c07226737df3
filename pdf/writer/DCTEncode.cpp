#include "pdf/writer/DCTEncode.h"

#include "pdf/writer/PdfCxImagePicture.h"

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

// Kept free of objects with destructors: libjpeg leaves it by longjmp on failure. The row
// source does not throw; a null row ends the encoding with false.
bool Compress(const JpegRows& rows, int quality, unsigned char** buffer, unsigned long* size)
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
    cinfo.image_width = rows.width;
    cinfo.image_height = rows.height;
    cinfo.input_components = static_cast<int>(rows.components);
    cinfo.in_color_space = rows.components == 1 ? JCS_GRAYSCALE : rows.bgr ? JCS_EXT_BGR : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height)
    {
        JSAMPROW row = const_cast<JSAMPROW>(rows.row(cinfo.next_scanline));
        if (!row)
        {
            jpeg_destroy_compress(&cinfo);
            return false;
        }
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}
} // namespace

bool EncodeJpegRows(const JpegRows& rows, int quality, std::string& output)
{
    if (rows.width == 0 || rows.height == 0 || rows.width > kMaxPictureSide ||
        rows.height > kMaxPictureSide || (rows.components != 1 && rows.components != 3) ||
        uint64_t{rows.width} * rows.height * rows.components > kMaxPictureBytes || !rows.row)
        return false;
    quality = quality < 1 ? 1 : quality > 100 ? 100 : quality;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    const bool ok = Compress(rows, quality, &buffer, &size);
    if (ok && buffer)
        output.append(reinterpret_cast<const char*>(buffer), size);
    std::free(buffer);
    return ok && size > 0;
}

bool EncodeJpegPicture(const PdfRawPicture& picture, int quality, std::string& output)
{
    if (!IsEncodablePicture(picture))
        return false;
    const JpegRows rows{picture.width, picture.height, picture.components, false,
                        [&picture](uint32_t top) { return picture.pixels + picture.rowBytes * top; }};
    return EncodeJpegRows(rows, quality, output);
}

bool CDCTEncode::Encode(std::string_view input, const CPdfItem*)
{
    std::vector<uint8_t> pixels;
    PdfRawPicture picture;
    if (!DecodeStreamPicture(input, pixels, picture))
        return false;
    return EncodeJpegPicture(picture, m_quality, *m_output);
}
} // namespace PDFExport::PDFEncoders
