// CMeasureTime: a scoped stopwatch for diagnostics. When a labelled stopwatch ends it
// sends "%f (seconds) : %s\n" (elapsed seconds, label) to the debugger output
// (OutputDebugStringW); a line is cut at 127 characters. Local objects only.
#pragma once

#include "platform/win32/headless/CString.h"

class CMeasureTime
{
public:
    explicit CMeasureTime(const wchar_t* label = nullptr);
    virtual ~CMeasureTime();

    double GetElapsedSeconds() const;
    // Reports the time so far with the given text.
    void Report(const wchar_t* text) const;

private:
    LONGLONG m_start = 0;
    CString m_label;
};
