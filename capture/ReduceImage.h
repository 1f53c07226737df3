// Shrinking an image to one of the size presets of the reduce-images choice
// ("//ToolOptions/HidedSection/ReduceImageSize"): 1 = 640 x 480, 2 = 800 x 600,
// 3 = 1024 x 768, 4 = 1280 x 1024; 0 and every other number mean no reduction.
#pragma once

class CxImage;

// An image larger than the preset in either direction is resampled in place (bilinear) to
// the largest size that fits the preset with its aspect ratio kept; an image within the
// preset, an invalid image or another preset number is left alone. When resampling fails
// (memory limits) the image also stays as it was.
void ReduceImageToPreset(CxImage& image, int preset);
// Whether ReduceImageToPreset would resample image.
bool PresetReduces(const CxImage& image, int preset);
