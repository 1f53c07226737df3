// What the capture engine works with, as the application hands it over: the options (once
// they are read), the collection, the toolbar (made late, on first need), the switch of the
// program's hot keys and the translator. Each may be missing: the engine then goes without it
// (untranslated, its texts are the text items themselves).
#pragma once

#include "capture/ProductName.h"

#include "platform/win32/headless/CString.h"

#include <functional>

class CCaptureToolOptions;
class CImageCache;
class CLanguageManager;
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
    // The translator of the moment (the application may load another language meanwhile).
    std::function<CLanguageManager*()> languages;
    // The title of the engine's boxes.
    CString productName = kSnapcrestProductName;
};
