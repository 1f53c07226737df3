// Fixture program for the colour-profile tests: the profile set-up runs once per process,
// so every case is a process of its own. Each argument is one step:
//   C,M,Y,K          converts the colour through the DeviceCMYK colour space and prints
//                    "profile R G B" (bytes from the profiles) or "formula R G B" (the
//                    fixed formula, four decimals), one line each
//   cp:FROM:TO       copies a file        rm:PATH   removes a file
#include "pdf/writer/ICMConverter.h"
#include "pdf/writer/PdfColorSpace.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

using namespace PDFExport;

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
    {
        const std::string step = argv[i];
        std::error_code error;
        if (step.rfind("cp:", 0) == 0)
        {
            const size_t colon = step.find(':', 3);
            std::filesystem::copy_file(step.substr(3, colon - 3), step.substr(colon + 1),
                                       std::filesystem::copy_options::overwrite_existing, error);
        }
        else if (step.rfind("rm:", 0) == 0)
            std::filesystem::remove(step.substr(3), error);
        else
        {
            double c = 0, m = 0, y = 0, k = 0;
            if (std::sscanf(step.c_str(), "%lf,%lf,%lf,%lf", &c, &m, &y, &k) != 4)
                return 2;
            uint8_t bgr[3];
            if (ConvertCMYKToRGBByProfile(c, m, y, k, bgr))
                std::printf("profile %d %d %d\n", bgr[2], bgr[1], bgr[0]);
            else
            {
                CCSDeviceCMYK space;
                RgbTriple rgb;
                space.GetRGB(rgb, {c, m, y, k}, 0);
                std::printf("formula %.4f %.4f %.4f\n", rgb.r, rgb.g, rgb.b);
            }
        }
        if (error)
            return 3;
    }
    return 0;
}
