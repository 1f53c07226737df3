// The Snapcrest program: the application object with the windows of the layers above it.
// The program lives in app/ beside the other deliverables' folders, so that capture/ stays a
// library that tests link without a main function.
#include "app/ProgramWindows.h"
#include "capture/CaptureToolApp.h"

int main()
{
    CCaptureToolApp app(SnapcrestWindows());
    return AfxWinMain();
}
