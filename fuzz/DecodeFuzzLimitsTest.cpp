// The decode targets must fuzz what the program would do with an input: its own limits.
#include "platform/cximage/CxImage.h"

#include <gtest/gtest.h>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

TEST(DecodeFuzz, DecodesUnderTheProgramsOwnLimits)
{
    const uint8_t byte = 0;
    LLVMFuzzerTestOneInput(&byte, 1);
    const CxImageLimits program;
    const CxImageLimits& fuzzed = CxImage::GetLimits();
    EXPECT_EQ(fuzzed.maxWidth, program.maxWidth);
    EXPECT_EQ(fuzzed.maxHeight, program.maxHeight);
    EXPECT_EQ(fuzzed.maxPixels, program.maxPixels);
    EXPECT_EQ(fuzzed.maxBytes, program.maxBytes);
}
