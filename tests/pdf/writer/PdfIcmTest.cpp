// CMYK to RGB through the colour profiles, each case in a process of its own (the set-up
// runs once per process): the formula without profiles, lcms2's results against transicc
// with Ghostscript's profiles under the names searched for, the order of the folders, and
// no second search after the first conversion.
#include "TestPaths.h"
#include "tests/pdf/writer/ToolRunner.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>

using namespace PdfTestTools;

namespace
{
const std::string kGhostscript = "/usr/share/color/icc/ghostscript/";
const std::string kCMYK = "USWebCoatedSWOP.ICC", kRGB = "sRGB Color Space Profile.ICM";

// Three folders searched, each empty at first, and the probe run with them.
class ColourProfiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* name : {"colour", "shared/VarnelDocuments", "program"})
            std::filesystem::create_directories(m_folder / name);
    }
    std::string Colour() const { return m_folder / "colour"; }
    std::string Shared() const { return m_folder / "shared/VarnelDocuments"; }
    std::string Program() const { return m_folder / "program"; }
    void Place(const std::string& folder, const std::string& profile, const std::string& name) const
    {
        std::filesystem::copy_file(kGhostscript + profile, folder + "/" + name);
    }

    std::vector<std::string> Run(const std::vector<std::string>& steps)
    {
        setenv("SNAPCREST_COLOR_DIR", Colour().c_str(), 1);
        setenv("SNAPCREST_COMMON_APPDATA", (m_folder / "shared").c_str(), 1);
        setenv("SNAPCREST_PROGRAM_DIR", Program().c_str(), 1);
        std::vector<std::string> arguments = {SNAP_PDF_ICM_PROBE};
        arguments.insert(arguments.end(), steps.begin(), steps.end());
        const ToolResult result = RunTool(arguments, m_folder.Path());
        for (const char* name : {"SNAPCREST_COLOR_DIR", "SNAPCREST_COMMON_APPDATA", "SNAPCREST_PROGRAM_DIR"})
            unsetenv(name);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.err, "");
        std::vector<std::string> lines;
        std::istringstream in(result.out);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    TempFolder m_folder;
};

// transicc's RGB (0 to 255) of CMYK given in [0, 1], from Ghostscript's profiles.
std::vector<double> Transicc(const std::string& folder, double c, double m, double y, double k)
{
    std::ostringstream input;
    input << c * 100 << ' ' << m * 100 << ' ' << y * 100 << ' ' << k * 100 << '\n';
    const std::string in = folder + "/transicc.in";
    std::ofstream(in) << input.str();
    // transicc reads its colours from standard input; a shell would only add quoting.
    const ToolResult r = RunTool({"sh", "-c", "exec transicc -t 0 -n -i \"$0\" -o \"$1\" < \"$2\"",
                                  kGhostscript + "default_cmyk.icc", kGhostscript + "default_rgb.icc", in},
                                 folder);
    std::istringstream out(r.out.substr(r.out.rfind("\n", r.out.size() - 2) + 1));
    std::vector<double> rgb(3, -1);
    out >> rgb[0] >> rgb[1] >> rgb[2];
    return rgb;
}

std::vector<double> Numbers(const std::string& line)
{
    std::istringstream in(line.substr(line.find(' ') + 1));
    std::vector<double> values(3, -1);
    in >> values[0] >> values[1] >> values[2];
    return values;
}
} // namespace

TEST_F(ColourProfiles, WithoutProfilesTheFormulaHoldsAndNoSecondSearchFollows)
{
    const std::vector<std::string> lines =
        Run({"1,0,0,0", "cp:" + kGhostscript + "default_cmyk.icc:" + Colour() + "/" + kCMYK,
             "cp:" + kGhostscript + "default_rgb.icc:" + Colour() + "/" + kRGB, "1,0,0,0", "0,0,0,1"});
    EXPECT_EQ(lines, (std::vector<std::string>{"formula 0.0000 0.6196 0.7804", "formula 0.0000 0.6196 0.7804",
                                               "formula 0.0000 0.0000 0.0000"}));

    // Only the CMYK profile: no transform, and none later when the RGB one comes.
    std::filesystem::remove(Colour() + "/" + kRGB);
    EXPECT_EQ(Run({"1,0,0,0", "cp:" + kGhostscript + "default_rgb.icc:" + Colour() + "/" + kRGB, "1,0,0,0"}),
              (std::vector<std::string>{"formula 0.0000 0.6196 0.7804", "formula 0.0000 0.6196 0.7804"}));
}

TEST_F(ColourProfiles, WithGhostscriptProfilesTheResultsAreThoseOfTransicc)
{
    Place(Colour(), "default_cmyk.icc", kCMYK);
    Place(Colour(), "default_rgb.icc", kRGB);
    const double colours[][4] = {{1, 0, 0, 0},         {0, 1, 0, 0},       {0, 0, 1, 0},
                                 {0, 0, 0, 1},         {0, 0, 0, 0},       {0.2, 0.4, 0.6, 0.1},
                                 {0.5, 0.5, 0.5, 0.5}, {0.05, 0.9, 0.3, 0}};
    std::vector<std::string> steps;
    for (const auto& c : colours)
    {
        std::ostringstream step;
        step << c[0] << ',' << c[1] << ',' << c[2] << ',' << c[3];
        steps.push_back(step.str());
    }
    // The transform stays when the profiles go.
    steps.push_back("rm:" + Colour() + "/" + kCMYK);
    steps.push_back("rm:" + Colour() + "/" + kRGB);
    steps.push_back(steps.front());
    const std::vector<std::string> lines = Run(steps);
    ASSERT_EQ(lines.size(), std::size(colours) + 1);
    for (size_t i = 0; i < std::size(colours); ++i)
    {
        const auto& c = colours[i];
        ASSERT_EQ(lines[i].rfind("profile ", 0), 0u) << lines[i];
        const std::vector<double> ours = Numbers(lines[i]);
        const std::vector<double> expected = Transicc(m_folder.Path(), c[0], c[1], c[2], c[3]);
        for (int channel = 0; channel < 3; ++channel)
            EXPECT_LE(std::fabs(ours[channel] - expected[channel]), 1.0 + 1e-6)
                << lines[i] << " against " << expected[0] << ' ' << expected[1] << ' ' << expected[2];
    }
    EXPECT_EQ(lines.back(), lines.front());
}

TEST_F(ColourProfiles, FoldersAreSearchedInTheirOrder)
{
    // The program folder alone, and the shared folder alone.
    Place(Program(), "default_cmyk.icc", kCMYK);
    Place(Program(), "default_rgb.icc", kRGB);
    const std::vector<std::string> fromProgram = Run({"1,0,0,0"});
    ASSERT_EQ(fromProgram.size(), 1u);
    EXPECT_EQ(fromProgram[0].rfind("profile ", 0), 0u) << fromProgram[0];
    std::filesystem::remove_all(Program());
    std::filesystem::create_directories(Program());
    Place(Shared(), "default_cmyk.icc", kCMYK);
    Place(Shared(), "default_rgb.icc", kRGB);
    EXPECT_EQ(Run({"1,0,0,0"}), fromProgram);

    // A file in an earlier folder wins even when it is no profile.
    std::ofstream(Colour() + "/" + kCMYK) << "not a profile";
    EXPECT_EQ(Run({"1,0,0,0"}), (std::vector<std::string>{"formula 0.0000 0.6196 0.7804"}));
}
