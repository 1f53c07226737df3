// The OCR library's interfaces in the shape the capture engine calls them, over the engine of
// OcrEngine.h.
//
// IModi is made on the caller's stack. InitializeMODI takes the run's engine (loading the
// module on first use) and is TRUE when it is ready; TerminateMODI lets it go again (the
// engine itself stays for the next recognition of the run). Create gives an image object for
// an existing file (null when the instance is not initialised or there is no such file);
// the caller hands it back to Destroy, which accepts null. CModiOCRImage::OCR recognises the
// file: 0 on success, 1 when the file cannot be read or recognition fails (no words then).
// The language code and the two flags are accepted as the callers pass them (9, TRUE, TRUE:
// English, with the engine's own layout analysis); the engine knows English only.
//
// Words come in reading order, each owned by its image: GetWord is null outside
// 0..GetWordCount() - 1. CModiOCRWord::GetText copies the word into buffer, at most size - 1
// characters and a terminating zero (nothing for a size of 0 or below); GetRect gives an
// all-zero rectangle outside 0..GetRectCount() - 1. Texts are wide strings from the engine's
// UTF-8, so every character survives. One thread at a time per object.
#pragma once

#include "platform/ocr/OcrEngine.h"
#include "platform/win32/headless/WinTypes.h"

#include <memory>
#include <string>
#include <vector>

class CModiOCRWord
{
public:
    CModiOCRWord(std::wstring text, std::vector<tagMiRECT> rects)
        : m_text(std::move(text)), m_rects(std::move(rects))
    {
    }
    void GetText(wchar_t* buffer, int size) const;
    int GetRectCount() const { return static_cast<int>(m_rects.size()); }
    tagMiRECT GetRect(int index) const;

private:
    std::wstring m_text;
    std::vector<tagMiRECT> m_rects;
};

class CModiOCRImage
{
public:
    CModiOCRImage(std::shared_ptr<snap::ocr::IOcrEngine> engine, std::string path)
        : m_engine(std::move(engine)), m_path(std::move(path))
    {
    }
    int OCR(int language, BOOL layout, BOOL orientation);
    int GetWordCount() const { return static_cast<int>(m_words.size()); }
    CModiOCRWord* GetWord(int index);

private:
    std::shared_ptr<snap::ocr::IOcrEngine> m_engine;
    std::string m_path;
    std::vector<CModiOCRWord> m_words;
};

class IModi
{
public:
    IModi() = default;
    ~IModi() = default;
    IModi(const IModi&) = delete;
    IModi& operator=(const IModi&) = delete;

    BOOL InitializeMODI();
    CModiOCRImage* Create(LPCWSTR path);
    void Destroy(CModiOCRImage* image);
    void TerminateMODI();

private:
    std::shared_ptr<snap::ocr::IOcrEngine> m_engine;
};
