// TextFileSaver: writes a recognised text into a file that the user chooses, for the text
// command's deliveries.
//
// The file dialog (CCaptureEngine::PromptForFileName) starts at the translated
// "Untitled.txt" in the folder of "//ToolOptions/HidedSection/RecentTextPath" with the
// translated filter "Text files (*.txt)|*.txt||". The file is replaced as a whole (a failed
// write leaves an older file as it was) with the text in UTF-8, without a byte-order mark,
// lines ending in a line feed. Save is TRUE when a non-empty text was written (the file's
// folder then becomes "RecentTextPath"); a cancelled dialog or a file that cannot be written
// gives FALSE without a message, and an empty text leaves an empty file and gives FALSE.
// SaveAndOpen then opens the chosen file with the ".txt" editor (CCaptureEngine::OpenInEditor,
// which says itself what went wrong) and returns its result; nothing opens after a cancel or
// a failed write.
// GUI thread only; the engine is borrowed.
#pragma once

#include "platform/win32/headless/CString.h"
#include "platform/win32/headless/WinTypes.h"

class CCaptureEngine;
class CCaptureToolOptions;

class TextFileSaver
{
public:
    TextFileSaver(CCaptureEngine* engine, CCaptureToolOptions* options);

    BOOL Save(const CString& text);
    BOOL SaveAndOpen(const CString& text);

    const CString& GetDefaultPath() const { return m_defaultPath; }
    const CString& GetFilter() const { return m_filter; }

private:
    // written: the file when one was written (also for an empty text), else left as it is.
    BOOL Save(const CString& text, CString& written);

    CCaptureEngine* m_engine;
    CCaptureToolOptions* m_options;
    CString m_filter;
    CString m_defaultPath;
};

namespace snap
{
// The text as a text file holds it: UTF-8, no byte-order mark.
BOOL WriteTextFile(const CString& path, const CString& text);
} // namespace snap
