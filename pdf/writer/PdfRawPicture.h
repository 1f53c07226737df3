// The picture the JPEG and JPEG 2000 encoders work on: eight-bit gray or RGB pixels in
// rows from the top. The raster kit reads what an image stream holds before it is encoded
// (DecodeStreamPicture in PdfCxImagePicture.h).
#pragma once

#include <cstddef>
#include <cstdint>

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

} // namespace PDFExport
