// The converter of bench/ run as a user would: what its command line accepts.
#include "TestPaths.h"
#include "tests/pdf/writer/ToolRunner.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace PdfTestTools;

namespace fs = std::filesystem;

TEST(ImageConvertProgram, RefusesUnknownOptionsAndTakesDashedNamesAfterTheirMarker)
{
    TempFolder folder;
    const std::string program = SNAP_IMAGE_CONVERT;
    // Two relative names are used below, the input of the marker run and the outputs, so what a
    // run writes lands in the temporary folder, while the fixture is named by its full path.
    const std::string image = std::string(SNAP_TEST_FIXTURES) + "/cximage/colour-raw.ppm";
    const std::string usage = "usage: image_convert [--] IN OUT\n";
    const fs::path previous = fs::current_path();
    fs::current_path(folder.Path());
    const struct
    {
        std::vector<std::string> arguments;
        std::string err;
    } refused[] = {
        {{"--header", image, "out.png"}, "image_convert: unknown option: --header\n" + usage},
        {{image, "-o"}, "image_convert: unknown option: -o\n" + usage},
        {{image}, usage},
        {{"--", image}, usage},
        {{image, "out.png", "more.png"}, usage},
    };
    for (const auto& c : refused)
    {
        std::vector<std::string> arguments{program};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const ToolResult result = RunTool(arguments, folder.Path());
        EXPECT_EQ(result.status, 2) << c.err;
        EXPECT_EQ(result.err, c.err);
        // The count stays at 2 over the five refused runs, which share the folder; a run that
        // wrote out.png before refusing would raise it to 3.
        EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), {}), 2)
            << "nothing but the tool's output files: " << c.err;
    }

    // The copy gives the input a name that would be refused as an option without the marker.
    fs::copy_file(image, folder / "-in.ppm");
    const ToolResult dashed = RunTool({program, "--", "-in.ppm", "-out.png"}, folder.Path());
    EXPECT_EQ(dashed.status, 0) << dashed.err;
    EXPECT_GT(fs::file_size(folder / "-out.png"), 0u);
    // The current directory belongs to the whole process, so it is put back for the tests that run
    // after this one.
    fs::current_path(previous);
}
