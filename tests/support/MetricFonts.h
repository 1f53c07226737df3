// Pins fontconfig to the Liberation fonts with the metric aliases that a system's
// configuration has ("Arial" -> Liberation Sans, "Courier New" -> Liberation Mono, "Times
// New Roman" -> Liberation Serif), written by the test itself, so that text tests depend on
// neither the machine's font set nor its configuration files. Include from one source of a
// test binary; the environment is set before fontconfig first loads its configuration.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace SnapTestFonts
{
class MetricFonts
{
public:
    MetricFonts()
    {
        char templ[] = "/tmp/snapmetricfonts.XXXXXX";
        if (!mkdtemp(templ))
            return;
        m_root = templ;
        std::ofstream conf(m_root / "fonts.conf");
        conf << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
             << "  <dir>/usr/share/fonts/truetype/liberation2</dir>\n"
             << "  <cachedir>" << (m_root / "cache").string() << "</cachedir>\n";
        const char* aliases[][2] = {{"Arial", "Liberation Sans"},
                                    {"Courier New", "Liberation Mono"},
                                    {"Times New Roman", "Liberation Serif"},
                                    {"sans-serif", "Liberation Sans"}};
        for (const auto& [from, to] : aliases)
            conf << "  <alias binding=\"same\"><family>" << from << "</family><prefer><family>" << to
                 << "</family></prefer></alias>\n";
        conf << "</fontconfig>\n";
        conf.close();
        setenv("FONTCONFIG_FILE", (m_root / "fonts.conf").c_str(), 1);
    }
    ~MetricFonts()
    {
        std::error_code ignored;
        if (!m_root.empty())
            std::filesystem::remove_all(m_root, ignored);
    }

private:
    std::filesystem::path m_root;
};

inline MetricFonts g_metricFonts;
} // namespace SnapTestFonts
