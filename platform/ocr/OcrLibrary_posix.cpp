#include "platform/ocr/OcrLibrary.h"

#include "platform/win32/Path.h"

#include <cstdlib>
#include <dlfcn.h>

namespace
{
bool LibraryLoads()
{
    static const bool loads = []
    {
        for (const char* name : {"libtesseract.so.5", "libtesseract.so.4", "libtesseract.so"})
            if (void* lib = dlopen(name, RTLD_LAZY | RTLD_LOCAL))
            {
                dlclose(lib);
                return true;
            }
        return false;
    }();
    return loads;
}

bool EnglishDataPresent()
{
    const char* prefix = std::getenv("TESSDATA_PREFIX");
    if (prefix && *prefix)
        return snap::IsRegularFile(snap::JoinPath(snap::PathFromNative(prefix), L"eng.traineddata"));
    for (const wchar_t* folder : {L"/usr/share/tesseract-ocr/5/tessdata",
                                  L"/usr/share/tesseract-ocr/4.00/tessdata", L"/usr/share/tessdata"})
        if (snap::IsRegularFile(snap::JoinPath(folder, L"eng.traineddata")))
            return true;
    return false;
}
} // namespace

namespace snap::ocr
{
bool IsOcrInstalled()
{
    return EnglishDataPresent() && LibraryLoads();
}
} // namespace snap::ocr
