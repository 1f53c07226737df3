// The base of the Windows stand-in in one include: types, strings, paths, folders, time.
#pragma once

#include "platform/win32/display/SystemMetrics.h"
#include "platform/win32/headless/AtomicFile.h"
#include "platform/win32/headless/BitmapTypes.h"
#include "platform/win32/headless/CString.h"
#include "platform/win32/headless/DebugOutput.h"
#include "platform/win32/headless/FileCopy.h"
#include "platform/win32/headless/KnownFolders.h"
#include "platform/win32/headless/Path.h"
#include "platform/win32/headless/TextConv.h"
#include "platform/win32/headless/Time.h"
#include "platform/win32/headless/WinFormat.h"
#include "platform/win32/headless/WinTypes.h"
