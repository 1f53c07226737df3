// Pins fontconfig to the test's own fonts: a private folder with the fixture fonts of
// tests/fixtures/pdf-fonts, DejaVu Sans and Liberation Sans, and a FONTCONFIG_FILE that
// lists only that folder (its cache beside it). Include from one source of a test binary;
// the environment is set before fontconfig first loads its configuration.
#pragma once

#include "TestPaths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace SnapTestFonts
{
inline const char* const kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline const char* const kLiberationSans = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";

inline std::string FixturePath(const std::string& name)
{
    return std::string(SNAP_TEST_FIXTURES) + "/pdf-fonts/" + name;
}

inline std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class Environment : public ::testing::Environment
{
public:
    Environment()
    {
        namespace fs = std::filesystem;
        char templ[] = "/tmp/snapfonts.XXXXXX";
        if (!mkdtemp(templ))
            return;
        m_root = templ;
        fs::create_directories(m_root / "fonts");
        fs::create_directories(m_root / "cache");
        for (const auto& entry : fs::directory_iterator(std::string(SNAP_TEST_FIXTURES) + "/pdf-fonts"))
            if (entry.path().extension() == ".ttf" || entry.path().extension() == ".ttc")
                fs::create_symlink(entry.path(), m_root / "fonts" / entry.path().filename());
        for (const char* system : {kDejaVuSans, kLiberationSans})
            fs::create_symlink(system, m_root / "fonts" / fs::path(system).filename());
        std::ofstream conf(m_root / "fonts.conf");
        conf << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
             << "  <dir>" << (m_root / "fonts").string() << "</dir>\n"
             << "  <cachedir>" << (m_root / "cache").string() << "</cachedir>\n</fontconfig>\n";
        conf.close();
        setenv("FONTCONFIG_FILE", (m_root / "fonts.conf").c_str(), 1);
    }
    ~Environment() override
    {
        std::error_code ignored;
        if (!m_root.empty())
            std::filesystem::remove_all(m_root, ignored);
    }

private:
    std::filesystem::path m_root;
};

// Registered before main, so before any test can load fontconfig.
inline ::testing::Environment* const g_environment = ::testing::AddGlobalTestEnvironment(new Environment);
} // namespace SnapTestFonts
