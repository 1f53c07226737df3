// Pins fontconfig to a font set for text in many scripts: Liberation Sans (with "Arial" and
// "sans-serif" as aliases of it), DejaVu Sans (Arabic, Hebrew), WenQuanYi Zen Hei (Chinese,
// Japanese, Korean), Symbola (emoji), Lohit Devanagari and Garuda (Thai), all outline
// TrueType fonts, and a FONTCONFIG_FILE
// that lists only them, and a line of text in each script the set is for. Include from one
// source of a test binary; the environment is set before fontconfig first loads its
// configuration.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace SnapTestFonts
{
inline const char* const kLinkingFontFiles[] = {
    "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc",
    "/usr/share/fonts/truetype/ancient-scripts/Symbola_hint.ttf",
    "/usr/share/fonts/truetype/lohit-devanagari/Lohit-Devanagari.ttf",
    "/usr/share/fonts/truetype/tlwg/Garuda.ttf",
};

struct ScriptText
{
    const char* script;
    std::u16string text;
};

// With a ligature (ffi), Arabic vowel marks and an emoji presentation sequence.
inline const ScriptText kScripts[] = {
    {"Latin", u"Grüße, café – naïve office"},
    {"Cyrillic", u"Съешь же ещё этих булок"},
    {"Greek", u"Καλημέρα κόσμε"},
    {"CJK", u"你好世界 日本語のテキスト 한국어"},
    {"Arabic", u"مَرحبا بالعالم"},
    {"Hebrew", u"שלום עולם"},
    {"Emoji", u"Party \U0001F600\U0001F389\u2603 \u2764\uFE0F"},
};

class LinkingFonts
{
public:
    LinkingFonts()
    {
        namespace fs = std::filesystem;
        char templ[] = "/tmp/snaplinkfonts.XXXXXX";
        if (!mkdtemp(templ))
            return;
        m_root = templ;
        std::error_code ignored;
        fs::create_directories(m_root / "fonts", ignored);
        for (const char* file : kLinkingFontFiles)
            fs::create_symlink(file, m_root / "fonts" / fs::path(file).filename(), ignored);
        std::ofstream conf(m_root / "fonts.conf");
        conf << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
             << "  <dir>" << (m_root / "fonts").string() << "</dir>\n"
             << "  <cachedir>" << (m_root / "cache").string() << "</cachedir>\n";
        for (const char* from : {"Arial", "sans-serif"})
            conf << "  <alias binding=\"same\"><family>" << from
                 << "</family><prefer><family>Liberation Sans</family></prefer></alias>\n";
        conf << "</fontconfig>\n";
        conf.close();
        setenv("FONTCONFIG_FILE", (m_root / "fonts.conf").c_str(), 1);
    }
    ~LinkingFonts()
    {
        std::error_code ignored;
        if (!m_root.empty())
            std::filesystem::remove_all(m_root, ignored);
    }

private:
    std::filesystem::path m_root;
};

inline LinkingFonts g_linkingFonts;
} // namespace SnapTestFonts
