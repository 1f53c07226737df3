/*
 * Adapts the shared recognition engine to image and word objects: an initialised instance makes
 * images, and a recognition fills the word list that the lookups read.
 */
#include "platform/ocr/Modi.h"

#include "platform/win32/headless/Path.h"
#include "platform/win32/headless/TextConv.h"

#include <algorithm>

void CModiOCRWord::GetText(wchar_t* buffer, int size) const
{
    if (!buffer || size <= 0)
        return;
    // With size 5, a nine-character word gives count 4, and the terminator lands at index 4, the
    // buffer's last.
    const size_t count = std::min(m_text.size(), static_cast<size_t>(size - 1));
    std::copy_n(m_text.begin(), count, buffer);
    buffer[count] = L'\0';
}

tagMiRECT CModiOCRWord::GetRect(int index) const
{
    if (index < 0 || index >= GetRectCount())
        return tagMiRECT{0, 0, 0, 0};
    return m_rects[static_cast<size_t>(index)];
}

int CModiOCRImage::OCR(int, BOOL, BOOL)
{
    // Ends the life of earlier words, so pointers from GetWord must not be used after another OCR
    // call.
    m_words.clear();
    std::vector<snap::ocr::OcrWord> words;
    if (!m_engine || !m_engine->Recognize(m_path, words))
        return 1;
    for (snap::ocr::OcrWord& word : words)
        m_words.emplace_back(snap::WideFromUtf8(word.utf8), std::move(word.rects));
    return 0;
}

CModiOCRWord* CModiOCRImage::GetWord(int index)
{
    if (index < 0 || index >= GetWordCount())
        return nullptr;
    return &m_words[static_cast<size_t>(index)];
}

BOOL IModi::InitializeMODI()
{
    m_engine = snap::ocr::GetOcrEngine();
    return m_engine ? TRUE : FALSE;
}

CModiOCRImage* IModi::Create(LPCWSTR path)
{
    if (!m_engine || !path || !snap::IsRegularFile(path))
        return nullptr;
    // The image shares ownership of the engine, so it can still recognise after TerminateMODI.
    return new CModiOCRImage(m_engine, snap::NativePath(path));
}

void IModi::Destroy(CModiOCRImage* image)
{
    delete image;
}

void IModi::TerminateMODI()
{
    m_engine.reset();
}
