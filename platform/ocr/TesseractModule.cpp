// Our OCR module over libtesseract: the engine of OcrEngine.h, loaded by the program on
// first use. One TessBaseAPI per engine, started once with the English data; each
// recognition reuses it under the engine's lock.
#include "platform/ocr/OcrEngine.h"

#include <allheaders.h>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <memory>
#include <mutex>

namespace
{
class TesseractEngine final : public snap::ocr::IOcrEngine
{
public:
    // The layout analysis of the tesseract program itself: a capture is any part of a screen.
    bool Start(const char* dataFolder)
    {
        if (m_api.Init(dataFolder, "eng") != 0)
            return false;
        m_api.SetPageSegMode(tesseract::PSM_AUTO);
        return true;
    }
    ~TesseractEngine() override { m_api.End(); }

    bool Recognize(const std::string& path, std::vector<snap::ocr::OcrWord>& words) override
    {
        words.clear();
        std::lock_guard lock(m_lock);
        Pix* pix = pixRead(path.c_str());
        if (!pix)
            return false;
        // Without a resolution in the file tesseract estimates one from the text, as its
        // program does.
        m_api.SetImage(pix);
        const bool done = m_api.Recognize(nullptr) == 0;
        if (done)
            Collect(words);
        m_api.Clear();
        pixDestroy(&pix);
        return done;
    }

private:
    void Collect(std::vector<snap::ocr::OcrWord>& words)
    {
        std::unique_ptr<tesseract::ResultIterator> it(m_api.GetIterator());
        if (!it || it->Empty(tesseract::RIL_WORD))
            return;
        do
        {
            if (it->Empty(tesseract::RIL_WORD))
                continue;
            std::unique_ptr<char[]> text(it->GetUTF8Text(tesseract::RIL_WORD));
            int left = 0, top = 0, right = 0, bottom = 0;
            if (!text || !*text.get() || !it->BoundingBox(tesseract::RIL_WORD, &left, &top, &right, &bottom))
                continue;
            words.push_back({text.get(), {tagMiRECT{left, top, right, bottom}}});
        } while (it->Next(tesseract::RIL_WORD));
    }

    std::mutex m_lock;
    tesseract::TessBaseAPI m_api;
};
} // namespace

extern "C" __attribute__((visibility("default"))) snap::ocr::IOcrEngine*
SnapcrestOcrCreateEngine(const char* dataFolder)
{
    auto engine = std::make_unique<TesseractEngine>();
    if (!dataFolder || !engine->Start(dataFolder))
        return nullptr;
    return engine.release();
}
