// A screenshot of the test display's root window, or of a part of it, saved as
// build/<preset>/screenshots/<name>.png (ImageMagick's import) for a person to look at.
// Needs SNAP_TEST_BINARY_DIR, which every test target defines.
#pragma once

#include "TestPaths.h"

#include <cstdlib>
#include <string>

namespace snaptest
{
// The part of the screen at x, y of that size, as import's -crop takes it.
inline std::string ScreenPart(int x, int y, int width, int height)
{
    return std::to_string(width) + "x" + std::to_string(height) + "+" + std::to_string(x) + "+" +
           std::to_string(y);
}

// crop: empty for the whole screen, else a ScreenPart. True when the file was written.
inline bool SaveRootScreenshot(const std::string& name, const std::string& crop = "")
{
    const std::string folder = std::string(SNAP_TEST_BINARY_DIR) + "/screenshots";
    const std::string command = "mkdir -p '" + folder + "' && import -window root " +
                                (crop.empty() ? "" : "-crop " + crop + " ") + "'" + folder + "/" + name +
                                ".png'";
    return std::system(command.c_str()) == 0;
}
} // namespace snaptest
