/*
 * Lets PresetReduces decide whether a preset applies, then has ScaleRectToFit work out the size
 * that the image is resampled to.
 */
#include "capture/ReduceImage.h"

#include "capture/RectFit.h"

#include "platform/cximage/CxImage.h"

namespace
{
struct PresetBox
{
    LONG width, height;
};

const PresetBox kPresets[] = {{640, 480}, {800, 600}, {1024, 768}, {1280, 1024}};
} // namespace

bool PresetReduces(const CxImage& image, int preset)
{
    if (preset < 1 || preset > 4 || !image.IsValid())
        return false;
    const PresetBox& box = kPresets[preset - 1];
    // One side over its limit is enough, so the ratio found later is above 1 and the fit can only
    // shrink.
    return image.GetWidth() > DWORD(box.width) || image.GetHeight() > DWORD(box.height);
}

void ReduceImageToPreset(CxImage& image, int preset)
{
    if (!PresetReduces(image, preset))
        return;
    const auto [limitW, limitH] = kPresets[preset - 1];
    const DWORD w = image.GetWidth(), h = image.GetHeight();
    // For 2000 x 1000 and preset 1 the ratios are 3.125 and about 2.08, which gives 640 x 320.
    const RECT fitted = ScaleRectToFit(RECT{0, 0, limitW, limitH}, RECT{0, 0, LONG(w), LONG(h)}, 0);
    // A sliver like 10000 x 1 would round to no height at all; one row or column stays.
    const long newW = fitted.right > 0 ? fitted.right : 1;
    const long newH = fitted.bottom > 0 ? fitted.bottom : 1;
    image.Resample(newW, newH, CXIMAGE_RESAMPLE_BILINEAR);
}
