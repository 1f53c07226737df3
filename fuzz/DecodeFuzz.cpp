// One fuzz target per decoder of the raster kit, chosen by SNAP_FUZZ_TARGET when built.
// A decoded picture is also read back and encoded, so that what a decoder accepts is a
// picture the rest of the kit can work with. The decoders run under the program's own limits
// (CxImageLimits as it stands, never set here), so what the program would allocate for an
// input is what the fuzzer sees.
#include "capture/CxImageEx.h"
#include "platform/cximage/CxImagePGX.h"
#include "platform/cximage/CxImagePNM.h"
#include "platform/cximage/CxImageRAS.h"

#include <cstddef>
#include <cstdint>

namespace
{
[[maybe_unused]] void Exercise(CxImage& img)
{
    if (!img.IsValid())
        return;
    const long w = static_cast<long>(img.GetWidth()), h = static_cast<long>(img.GetHeight());
    volatile BYTE sink = img.GetPixelColor(0, 0).rgbRed ^ img.GetPixelColor(w - 1, h - 1).rgbBlue;
    (void)sink;
    if (uint64_t(w) * h <= 1u << 16)
    {
        std::vector<BYTE> out;
        img.Encode(out, CXIMAGE_FORMAT_BMP);
    }
}

template <class Codec> [[maybe_unused]] void DecodeWith(const uint8_t* data, size_t size)
{
    Codec codec;
    CxMemFile file(data, size);
    codec.Decode(&file);
    Exercise(codec);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CxImage img;
#if SNAP_FUZZ_TARGET == 100 // the packed DIB of the clipboard
    img.CreateFromDIB(data, size);
    Exercise(img);
#elif SNAP_FUZZ_TARGET == 101 // the format probe of the image-format layer
    CxMemFile file(data, size);
    GetImageTypeFromContent(img, &file);
#elif SNAP_FUZZ_TARGET == 13
    static_assert(SNAP_FUZZ_TARGET == CXIMAGE_FORMAT_PGX);
    DecodeWith<CxImagePGX>(data, size);
#elif SNAP_FUZZ_TARGET == 14
    static_assert(SNAP_FUZZ_TARGET == CXIMAGE_FORMAT_PNM);
    DecodeWith<CxImagePNM>(data, size);
#elif SNAP_FUZZ_TARGET == 15
    static_assert(SNAP_FUZZ_TARGET == CXIMAGE_FORMAT_RAS);
    DecodeWith<CxImageRAS>(data, size);
#else
    // The preprocessor cannot see the format constants: the numbers above must be theirs.
    static_assert(SNAP_FUZZ_TARGET != CXIMAGE_FORMAT_PGX && SNAP_FUZZ_TARGET != CXIMAGE_FORMAT_PNM &&
                  SNAP_FUZZ_TARGET != CXIMAGE_FORMAT_RAS);
    img.Decode(data, static_cast<DWORD>(size), SNAP_FUZZ_TARGET);
    Exercise(img);
#endif
    return 0;
}
