// The windows of the Snapcrest program above the capture side, as the application object
// gets them: the toolbar of the output side and the options dialog of the controls side. The
// file also installs the wx application initialiser (wxCreateApp), so that a program that
// takes its windows from here gets the program's wx application object.
#pragma once

#include "capture/CaptureWindows.h"

CaptureWindowFactory SnapcrestWindows();
