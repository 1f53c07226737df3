/*
 * Takes the performance counter at construction and turns the ticks passed since then into seconds
 * whenever asked. Reporting does not stop or reset the watch, so several reports from one object
 * all count from its construction.
 */
#include "framework/MeasureTime.h"

#include "platform/win32/headless/DebugOutput.h"
#include "platform/win32/headless/Time.h"
#include "platform/win32/headless/WinFormat.h"

namespace
{
// Read once, before main and thus before any stopwatch or thread exists.
const double g_counterFrequency = []
{
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return static_cast<double>(f.QuadPart);
}();

constexpr size_t kMaxLineLength = 127;
} // namespace

CMeasureTime::CMeasureTime(const wchar_t* label)
{
    // Null and empty labels both leave m_label empty, which the destructor takes as no report.
    if (label && *label)
        m_label = label;
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    m_start = now.QuadPart;
}

CMeasureTime::~CMeasureTime()
{
    if (!m_label.IsEmpty())
        Report(m_label);
}

double CMeasureTime::GetElapsedSeconds() const
{
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    // For example, 5000 ticks at 10000000 per second give 0.0005 seconds.
    return static_cast<double>(now.QuadPart - m_start) / g_counterFrequency;
}

void CMeasureTime::Report(const wchar_t* text) const
{
    std::wstring line = snap::FormatWin(L"%f (seconds) : %s\n", GetElapsedSeconds(), text ? text : L"");
    if (line.size() > kMaxLineLength)
        line.resize(kMaxLineLength);
    OutputDebugStringW(line.c_str());
}
