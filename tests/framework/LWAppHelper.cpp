// The second process of the application-base tests: an application named LWAppHelper.
//   lwapphelper instance   runs the single-instance test, prints "first" or "second", keeps
//                          the instance until its input closes
//   lwapphelper restart    asks for a restart and runs the exit's restart step
//   lwapphelper            (as the restart starts it) appends "started" to $LWAPP_HELPER_MARKER
#include "tests/framework/TestApp.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <unistd.h>

int main(int argc, char** argv)
{
    CTestApp app;
    if (argc == 2 && std::strcmp(argv[1], "instance") == 0)
    {
        std::printf("%s\n", app.CheckSingleInstance() ? "first" : "second");
        std::fflush(stdout);
        char c;
        while (read(0, &c, 1) > 0)
        {
        }
        app.ReleaseResources();
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "restart") == 0)
    {
        app.SetRestartRequested(true);
        app.ReleaseResources();
        app.RestartIfRequested();
        std::printf("done %d\n", app.m_activations);
        return 0;
    }
    if (argc == 1)
    {
        if (const char* marker = std::getenv("LWAPP_HELPER_MARKER"))
            std::ofstream(marker, std::ios::app) << "started\n";
        return 0;
    }
    return 2;
}
