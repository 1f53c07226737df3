// The world of one run of the real program in a test: a user of its own (home, settings,
// cache, data and runtime folders under a root, pointed at through the environment) and the
// three solid-colour captures that the output tests hand it with "-i".
#pragma once

#include "platform/cximage/CxImage.h"
#include "platform/win32/gdi/Gdi.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace snaptest
{
const COLORREF kCaptureRed = RGB(200, 30, 30), kCaptureGreen = RGB(30, 200, 30),
               kCaptureBlue = RGB(30, 30, 200);

// Makes the user's folders below root and points HOME and the XDG folders at them. GTK draws
// the film strip's check marks from its theme, which needs the system's MIME data to read its
// pictures: the data folders are the system's. The XDG_DATA_DIRS before are returned.
inline std::string UsePrivateUser(const std::filesystem::path& root)
{
    namespace fs = std::filesystem;
    for (const char* sub : {"home", "config", "cache", "data", "runtime"})
        fs::create_directories(root / sub);
    fs::permissions(root / "runtime", fs::perms::owner_all);
    setenv("HOME", (root / "home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
    setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (root / "runtime").c_str(), 1);
    const std::string dataDirs = std::getenv("XDG_DATA_DIRS") ? std::getenv("XDG_DATA_DIRS") : "";
    setenv("XDG_DATA_DIRS", "/usr/local/share:/usr/share", 1);
    return dataDirs;
}

// "a.png" 320 x 200 red, "b.png" 200 x 300 green, "c.png" 400 x 100 blue in folder; their
// paths, or none when one could not be written.
inline std::vector<std::string> WriteSolidCaptures(const std::filesystem::path& folder)
{
    const struct
    {
        const char* name;
        long width, height;
        COLORREF colour;
    } pictures[] = {{"a.png", 320, 200, kCaptureRed},
                    {"b.png", 200, 300, kCaptureGreen},
                    {"c.png", 400, 100, kCaptureBlue}};
    std::vector<std::string> paths;
    std::filesystem::create_directories(folder);
    for (const auto& p : pictures)
    {
        CxImage image;
        image.Create(DWORD(p.width), DWORD(p.height), 24);
        for (long y = 0; y < p.height; ++y)
            for (long x = 0; x < p.width; ++x)
                image.SetPixelColor(x, y, p.colour);
        const std::filesystem::path file = folder / p.name;
        if (!image.Save(file.wstring().c_str(), CXIMAGE_FORMAT_PNG))
            return {};
        paths.push_back(file.string());
    }
    return paths;
}
} // namespace snaptest
