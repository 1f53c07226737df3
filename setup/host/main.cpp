// snapcrest-setup: the installer host (SetupHost.h), which the package's maintainer scripts
// and the tests start to run one custom action.
#include "platform/win32/headless/Module.h"
#include "platform/win32/headless/Path.h"
#include "platform/win32/headless/TextConv.h"
#include "setup/host/SetupHost.h"

#include <cstdio>

int main(int argc, char** argv)
{
    std::vector<std::string> arguments(argv + 1, argv + argc);
    const std::string folder = snap::Utf8FromWide(snap::PathFolder(snap::GetExecutablePath()));
    return setuphost::RunHost(
        arguments, folder, [](const std::string& line) { std::printf("%s\n", line.c_str()); },
        [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); });
}
