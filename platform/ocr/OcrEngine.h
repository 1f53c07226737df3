// The text-recognition engine behind the OCR interfaces (Modi.h), and the module that
// provides it.
//
// The engine is our own loadable module "libsnapcrest-ocr.so" over libtesseract with the
// English data (TesseractModule.cpp). It is loaded on first use and its one engine is made
// then and kept for the rest of the run: starting tesseract costs far more than recognising a
// short line, so no recognition pays for it twice. The module is found by the setting
// SNAPCREST_OCR_MODULE (a path) when set, else in the installed library folder, else in the
// build tree. The English data folder: TESSDATA_PREFIX when set (as for tesseract itself),
// else the first of Debian's tessdata folders that holds "eng.traineddata". The engine
// recognises on one thread (OMP_THREAD_LIMIT is set to 1 before the module loads, unless the
// environment names a limit already).
//
// Test seam: SetOcrEngine puts an engine of the caller's in place of the module's for this
// process (null goes back to the module); IsOcrInstalled is then true.
//
// The module's one entry point, "SnapcrestOcrCreateEngine" (kCreateEngineSymbol), takes the
// data folder (UTF-8) and gives a new engine, or null when tesseract cannot start with it
// (missing or damaged data). The caller owns the engine. Engines are thread-safe (a
// recognition holds the engine's lock).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A rectangle of a recognised word, in pixels of its image: left and top inside, right and
// bottom just outside.
struct tagMiRECT
{
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

namespace snap::ocr
{
struct OcrWord
{
    std::string utf8;
    std::vector<tagMiRECT> rects;
};

class IOcrEngine
{
public:
    virtual ~IOcrEngine() = default;
    // The words of the image file at path (UTF-8, any format the engine reads), in reading
    // order. False when the file cannot be read or recognition fails; words is then empty.
    virtual bool Recognize(const std::string& path, std::vector<OcrWord>& words) = 0;
};

using CreateEngineFunction = IOcrEngine* (*)(const char* dataFolder);
inline constexpr const char* kCreateEngineSymbol = "SnapcrestOcrCreateEngine";

// The engine of this run: made on the first call (the module loaded then), the same one
// afterwards; null when the module cannot be loaded or its engine cannot start (the next
// call tries again). Any thread.
std::shared_ptr<IOcrEngine> GetOcrEngine();
void SetOcrEngine(std::shared_ptr<IOcrEngine> engine);

// The English data folder without a trailing "/", or empty when there is none.
std::wstring EnglishDataFolder();
// The module file that GetOcrEngine loads (it need not exist).
std::wstring OcrModulePath();
} // namespace snap::ocr
