// What the capture engine works with, as the application hands it over once the options are
// read: the options, the collection, the toolbar (made late, on first need) and the switch of
// the program's hot keys. Each may be missing: the engine then goes without it.
#pragma once

#include "capture/ProductName.h"

#include "platform/win32/CString.h"

#include <functional>

class CCaptureToolOptions;
class CImageCache;
class IToolBarWindow;

struct CaptureEngineContext
{
    CCaptureToolOptions* options = nullptr;
    CImageCache* collection = nullptr;
    // The toolbar, made when it is not yet; null when there is none.
    std::function<IToolBarWindow*()> toolbar;
    // Takes the program's hot keys away (false) and registers them again, without messages
    // (true), around what must not meet them.
    std::function<void(bool registered)> hotKeys;
    // The title of the engine's boxes.
    CString productName = kSnapcrestProductName;
};
