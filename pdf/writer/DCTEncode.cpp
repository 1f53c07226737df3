#include "pdf/writer/DCTEncode.h"

#include "pdf/writer/PdfCxImagePicture.h"

#include <algorithm>
#include <atomic>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <thread>
#include <vector>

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

// Kept free of objects with destructors: libjpeg leaves it by longjmp on failure. Encodes
// the rows [first, first + count) as a picture of their own. The row source does not
// throw; a null row ends the encoding with false.
bool Compress(const JpegRows& rows, uint32_t first, uint32_t count, JpegRowScratch* scratch, int quality,
              unsigned char** buffer, unsigned long* size)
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
    cinfo.image_height = count;
    cinfo.input_components = static_cast<int>(rows.components);
    cinfo.in_color_space = rows.components == 1 ? JCS_GRAYSCALE : rows.bgr ? JCS_EXT_BGR : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height)
    {
        JSAMPROW row = const_cast<JSAMPROW>(rows.row(first + cinfo.next_scanline, *scratch));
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

bool CompressRows(const JpegRows& rows, uint32_t first, uint32_t count, int quality, std::string& output)
{
    JpegRowScratch scratch;
    // Sized before encoding, so that making a row allocates nothing and cannot throw.
    scratch.first.reserve(size_t{rows.width} * 3);
    scratch.second.reserve(size_t{rows.width} * 3);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    const bool ok = Compress(rows, first, count, &scratch, quality, &buffer, &size);
    if (ok && buffer)
        output.assign(reinterpret_cast<const char*>(buffer), size);
    std::free(buffer);
    return ok && size > 0;
}

// Large pictures are encoded in bands on several threads, each band a whole number of rows
// of MCUs. The bands' scans become the restart intervals of one JPEG: the first band's
// headers with the picture's height and a restart interval of one band, the scans with a
// restart marker between them. A restart resets what a scan carries from one MCU to the
// next (the DC predictions), and nothing else crosses a band (the chroma is averaged over
// 2 x 2 pixels within an MCU), so the picture decodes to the same pixels as in one piece.
constexpr uint64_t kBandedPixels = uint64_t{1} << 21;

uint32_t BigEndian16(const std::string& bytes, size_t at)
{
    return uint32_t(uint8_t(bytes[at])) << 8 | uint8_t(bytes[at + 1]);
}

// The offsets of the SOF0 segment's marker and of the first byte after the SOS segment of
// a JPEG that libjpeg wrote; false when the markers are not as it writes them.
bool FindFrameAndScan(const std::string& jpeg, size_t& frame, size_t& scan)
{
    frame = 0;
    size_t at = 2;
    while (at + 4 <= jpeg.size() && uint8_t(jpeg[at]) == 0xFF)
    {
        const uint8_t marker = uint8_t(jpeg[at + 1]);
        const size_t end = at + 2 + BigEndian16(jpeg, at + 2);
        if (end > jpeg.size())
            return false;
        if (marker == 0xC0)
            frame = at;
        if (marker == 0xDA)
        {
            scan = end;
            return frame != 0 && jpeg.size() >= scan + 2;
        }
        at = end;
    }
    return false;
}

bool JoinBands(const std::vector<std::string>& bands, uint32_t height, uint32_t interval, std::string& output)
{
    size_t frame = 0, scan = 0;
    if (!FindFrameAndScan(bands[0], frame, scan))
        return false;
    std::string joined;
    // Headers up to the SOS segment, the DRI before it.
    size_t sos = 2;
    while (sos < scan && !(uint8_t(bands[0][sos]) == 0xFF && uint8_t(bands[0][sos + 1]) == 0xDA))
        sos += 2 + BigEndian16(bands[0], sos + 2);
    joined.append(bands[0], 0, sos);
    joined[frame + 5] = static_cast<char>(height >> 8);
    joined[frame + 6] = static_cast<char>(height);
    const char dri[] = {'\xFF', '\xDD', 0, 4, static_cast<char>(interval >> 8), static_cast<char>(interval)};
    joined.append(dri, sizeof dri);
    joined.append(bands[0], sos, scan - sos);
    for (size_t k = 0; k < bands.size(); ++k)
    {
        size_t bandFrame = 0, bandScan = 0;
        if (!FindFrameAndScan(bands[k], bandFrame, bandScan) ||
            bands[k].compare(bands[k].size() - 2, 2, "\xFF\xD9") != 0)
            return false;
        if (k > 0)
        {
            joined.push_back('\xFF');
            joined.push_back(static_cast<char>(0xD0 + (k - 1) % 8));
        }
        joined.append(bands[k], bandScan, bands[k].size() - 2 - bandScan);
    }
    joined.append("\xFF\xD9", 2);
    output.append(joined);
    return true;
}
} // namespace

bool EncodeJpegRows(const JpegRows& rows, int quality, std::string& output, unsigned threads)
{
    if (rows.width == 0 || rows.height == 0 || rows.width > kMaxPictureSide ||
        rows.height > kMaxPictureSide || (rows.components != 1 && rows.components != 3) ||
        uint64_t{rows.width} * rows.height * rows.components > kMaxPictureBytes || !rows.row)
        return false;
    quality = quality < 1 ? 1 : quality > 100 ? 100 : quality;
    if (threads == 0)
        threads = uint64_t{rows.width} * rows.height < kBandedPixels
                      ? 1
                      : std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    // Rows of MCUs: 16 pixels high and wide in colour (chroma at half resolution), 8 in gray.
    const uint32_t mcu = rows.components == 1 ? 8 : 16;
    const uint32_t mcusAcross = (rows.width + mcu - 1) / mcu;
    const uint32_t mcuRows = (rows.height + mcu - 1) / mcu;
    // A restart interval counts at most 65535 MCUs.
    uint32_t bandMcuRows = std::min((mcuRows + threads - 1) / threads, 65535 / mcusAcross);
    if (threads < 2 || bandMcuRows == 0 || bandMcuRows >= mcuRows)
    {
        std::string single;
        if (!CompressRows(rows, 0, rows.height, quality, single))
            return false;
        output.append(single);
        return true;
    }
    const uint32_t bandRows = bandMcuRows * mcu;
    const uint32_t count = (rows.height + bandRows - 1) / bandRows;
    std::vector<std::string> bands(count);
    std::vector<char> done(count, 0);
    std::atomic<uint32_t> next{0};
    const auto work = [&]
    {
        for (uint32_t k = next++; k < count; k = next++)
        {
            const uint32_t first = k * bandRows;
            done[k] = CompressRows(rows, first, std::min(bandRows, rows.height - first), quality, bands[k]);
        }
    };
    std::vector<std::thread> helpers;
    try
    {
        for (unsigned i = 1; i < threads && i < count; ++i)
            helpers.emplace_back(work);
    }
    catch (const std::system_error&)
    {
        // Fewer helpers: the bands left are encoded here.
    }
    work();
    for (std::thread& helper : helpers)
        helper.join();
    if (std::find(done.begin(), done.end(), 0) != done.end())
        return false;
    return JoinBands(bands, rows.height, bandMcuRows * mcusAcross, output);
}

bool EncodeJpegPicture(const PdfRawPicture& picture, int quality, std::string& output)
{
    if (!IsEncodablePicture(picture))
        return false;
    const JpegRows rows{picture.width, picture.height, picture.components, false,
                        [&picture](uint32_t top, JpegRowScratch&)
                        { return picture.pixels + picture.rowBytes * top; }};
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
