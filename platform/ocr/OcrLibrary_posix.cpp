#include "platform/ocr/OcrLibrary.h"

#include "platform/ocr/OcrEngine.h"
#include "platform/win32/headless/DebugOutput.h"
#include "platform/win32/headless/Path.h"
#include "platform/win32/headless/TextConv.h"

#include <cstdlib>
#include <dlfcn.h>
#include <mutex>

namespace
{
std::mutex g_lock;
std::shared_ptr<snap::ocr::IOcrEngine> g_installed;
std::shared_ptr<snap::ocr::IOcrEngine> g_engine;
void* g_module = nullptr;

// The module stays loaded for the run once it was: its engine's code lives there.
void* LoadModule()
{
    if (!g_module)
    {
        // tesseract's worker threads spin while they wait: on a busy machine they make one
        // recognition take tens of seconds, and a screen region gains little from them. The
        // threading runtime reads this when the module brings it in; a user's own value stays.
        setenv("OMP_THREAD_LIMIT", "1", 0);
        g_module = dlopen(snap::NativePath(snap::ocr::OcrModulePath()).c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!g_module)
            OutputDebugStringW(snap::WideFromUtf8(std::string("OCR module: ") + dlerror() + "\n").c_str());
    }
    return g_module;
}

bool ModuleLoads()
{
    static const bool loads = []
    {
        std::lock_guard lock(g_lock);
        return LoadModule() != nullptr;
    }();
    return loads;
}
} // namespace

namespace snap::ocr
{
std::wstring OcrModulePath()
{
    const char* chosen = std::getenv("SNAPCREST_OCR_MODULE");
    if (chosen && *chosen)
        return PathFromNative(chosen);
    const std::wstring installed = PathFromNative(SNAP_OCR_MODULE_INSTALLED);
    if (IsRegularFile(installed))
        return installed;
    return PathFromNative(SNAP_OCR_MODULE_BUILT);
}

std::wstring EnglishDataFolder()
{
    const char* prefix = std::getenv("TESSDATA_PREFIX");
    if (prefix && *prefix)
    {
        const std::wstring folder = PathFromNative(prefix);
        return IsRegularFile(JoinPath(folder, L"eng.traineddata")) ? folder : std::wstring();
    }
    for (const wchar_t* folder : {L"/usr/share/tesseract-ocr/5/tessdata",
                                  L"/usr/share/tesseract-ocr/4.00/tessdata", L"/usr/share/tessdata"})
        if (IsRegularFile(JoinPath(folder, L"eng.traineddata")))
            return folder;
    return {};
}

bool IsOcrInstalled()
{
    {
        std::lock_guard lock(g_lock);
        if (g_installed)
            return true;
    }
    return !EnglishDataFolder().empty() && ModuleLoads();
}

void SetOcrEngine(std::shared_ptr<IOcrEngine> engine)
{
    std::lock_guard lock(g_lock);
    g_installed = std::move(engine);
}

std::shared_ptr<IOcrEngine> GetOcrEngine()
{
    std::lock_guard lock(g_lock);
    if (g_installed)
        return g_installed;
    if (g_engine)
        return g_engine;
    const std::wstring data = EnglishDataFolder();
    if (data.empty())
        return nullptr;
    void* module = LoadModule();
    auto create =
        module ? reinterpret_cast<CreateEngineFunction>(dlsym(module, kCreateEngineSymbol)) : nullptr;
    if (!create)
        return nullptr;
    g_engine.reset(create(NativePath(data).c_str()));
    if (!g_engine)
        OutputDebugStringW(L"OCR module: the engine did not start\n");
    else
        // The engine ends before the library's own statics, which it still uses; handlers
        // registered now run before the destructors registered when the module loaded.
        std::atexit(
            []
            {
                std::lock_guard end(g_lock);
                g_engine.reset();
            });
    return g_engine;
}
} // namespace snap::ocr
