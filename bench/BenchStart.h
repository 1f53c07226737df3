// What the benchmarks that run our windows do first: settings and cache folders of their
// own (so a run never reads or writes the user's), and wx started on the display as the
// program starts it.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <wx/app.h>
#include <wx/init.h>

// root emptied and made, with its "config", "cache" and "data" folders as XDG_CONFIG_HOME,
// XDG_CACHE_HOME and XDG_DATA_HOME (where the collection keeps its files).
inline void UsePrivateFolders(const std::filesystem::path& root)
{
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "config");
    std::filesystem::create_directories(root / "cache");
    std::filesystem::create_directories(root / "data");
    setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
    setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
}

// wx started with a plain application object; false, with a line naming the benchmark on
// stderr, when it cannot start on this display.
inline bool StartWx(char** argv, const char* bench)
{
    wxApp::SetInstance(new wxApp);
    int argc = 1;
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit())
    {
        std::fprintf(stderr, "%s: no display\n", bench);
        return false;
    }
    return true;
}
