// The Snapcrest program: the application object with the windows of the layers above it.
// The program lives in app/ beside the other deliverables' folders, so that capture/ stays a
// library that tests link without a main function.
#include "app/ProgramWindows.h"
#include "capture/CaptureToolApp.h"

#include "platform/win32/display/MessageLoop.h"

int main()
{
    // A log-out while the program starts waits for its loop: the "-i" pictures reach the
    // collection first.
    snap::HoldSessionEnd();
    CCaptureToolApp app(SnapcrestWindows());
    return AfxWinMain();
}
