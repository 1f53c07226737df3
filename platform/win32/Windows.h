// The base of the Windows stand-in in one include: types, strings, paths, folders, time.
#pragma once

#include "platform/win32/AtomicFile.h"
#include "platform/win32/BitmapTypes.h"
#include "platform/win32/CString.h"
#include "platform/win32/DebugOutput.h"
#include "platform/win32/FileCopy.h"
#include "platform/win32/KnownFolders.h"
#include "platform/win32/Path.h"
#include "platform/win32/SystemMetrics.h"
#include "platform/win32/TextConv.h"
#include "platform/win32/Time.h"
#include "platform/win32/WinFormat.h"
#include "platform/win32/WinTypes.h"
