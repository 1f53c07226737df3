// The picture the JPEG and JPEG 2000 encoders work on: eight-bit gray or RGB pixels in
// rows from the top, and the reader that makes one from the device-independent bitmap an
// image stream holds before it is encoded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace PDFExport
{
struct PdfRawPicture
{
    uint32_t width = 0;
    uint32_t height = 0;
    // 1: gray; 3: red, green, blue.
    uint32_t components = 0;
    // Only 8 is encoded.
    uint32_t bitsPerComponent = 8;
    // Distance between the starts of two rows, at least width * components.
    size_t rowBytes = 0;
    // The top row first; not owned.
    const uint8_t* pixels = nullptr;
};

// The largest picture the encoders take: the JPEG limit per side, and 1 GiB of pixels.
constexpr uint32_t kMaxPictureSide = 65500;
constexpr uint64_t kMaxPictureBytes = uint64_t{1} << 30;

// Whether the encoders can take picture: sizes within the limits, 1 or 3 components of
// eight bits, rows long enough, pixels present.
bool IsEncodablePicture(const PdfRawPicture& picture);

// Reads a device-independent bitmap: a BITMAPINFOHEADER (or a later version of it),
// colour masks and palette as the header asks, then the pixel rows, bottom-up or (with a
// negative height) top-down, each padded to four bytes; a leading BITMAPFILEHEADER ("BM")
// is accepted too. Depths 1, 4 and 8 (palette), 24 and 32 (BI_RGB, or BI_BITFIELDS with
// the usual masks). A palette picture whose colours are all gray becomes a gray picture,
// anything else RGB. The pixels go to storage; picture points into it.
// Every length is checked against the bytes present and the limits above; bad or
// unsupported input gives false and leaves picture empty.
bool DecodeDibPicture(std::string_view bytes, std::vector<uint8_t>& storage, PdfRawPicture& picture);
} // namespace PDFExport
