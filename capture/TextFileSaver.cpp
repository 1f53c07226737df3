/*
 * Takes a text through the file dialog to the disk and remembers the folder chosen. The private
 * Save does the work for both public methods and reports the file through its second argument,
 * which says more than its result.
 */
#include "capture/TextFileSaver.h"

#include "capture/CaptureEngine.h"
#include "capture/CaptureToolOptions.h"
#include "capture/SnapcrestLocaleManager.h"
#include "platform/win32/headless/AtomicFile.h"
#include "platform/win32/headless/Path.h"
#include "platform/win32/headless/TextConv.h"

namespace
{
constexpr const wchar_t* kRecentTextPath = L"//ToolOptions/HidedSection/RecentTextPath";
} // namespace

namespace snap
{
BOOL WriteTextFile(const CString& path, const CString& text)
{
    return ReplaceFileContent(path.str(), Utf8FromWide(text.str()));
}
} // namespace snap

TextFileSaver::TextFileSaver(CCaptureEngine* engine, CCaptureToolOptions* options)
    : m_engine(engine), m_options(options), m_filter(VarnelGetTranslation(L"Text files (*.txt)|*.txt||"))
{
    const CString folder =
        m_options ? OptionText(m_options->GetAttribute(kRecentTextPath, L"Value")) : CString();
    // Worked out once: a later Save stores its folder in the options but leaves this path as it
    // is.
    m_defaultPath = CString(snap::JoinPath(folder.str(), VarnelGetTranslation(L"Untitled.txt")).c_str());
}

BOOL TextFileSaver::Save(const CString& text, CString& written)
{
    const CString chosen = m_engine ? m_engine->PromptForFileName(m_defaultPath, m_filter) : CString();
    if (chosen.IsEmpty() || !snap::WriteTextFile(chosen, text))
        return FALSE;
    // Set before the empty-text test, so that SaveAndOpen opens the empty file although this
    // returns FALSE.
    written = chosen;
    if (text.IsEmpty())
        return FALSE;
    if (m_options)
        m_options->SetValue(kRecentTextPath, _variant_t(snap::PathFolder(chosen.str()).c_str()));
    return TRUE;
}

BOOL TextFileSaver::Save(const CString& text)
{
    CString chosen;
    return Save(text, chosen);
}

BOOL TextFileSaver::SaveAndOpen(const CString& text)
{
    CString written;
    Save(text, written);
    if (written.IsEmpty())
        return FALSE;
    // The engine cannot be null here: without one the chosen name is empty, and so is written.
    return m_engine->OpenInEditor(written);
}
