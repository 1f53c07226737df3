/*
 * Checks the scope stopwatch through the debug text it writes: a labelled timer reports one line
 * when its scope ends, an unlabelled one stays silent.
 */
#include "framework/MeasureTime.h"

#include "platform/win32/headless/DebugOutput.h"

#include <chrono>
#include <gtest/gtest.h>
#include <regex>
#include <thread>

namespace
{
class CapturedDebugOutput
{
public:
    CapturedDebugOutput()
    {
        // The sink captures this, so the destructor has to clear it before lines is gone.
        snap::SetDebugOutputSink([this](std::wstring_view text) { lines.emplace_back(text); });
    }
    ~CapturedDebugOutput() { snap::SetDebugOutputSink(nullptr); }
    std::vector<std::wstring> lines;
};
} // namespace

TEST(MeasureTime, LabelledStopwatchReportsSecondsAndLabel)
{
    CapturedDebugOutput out;
    {
        CMeasureTime timer(L"CCaptureEngine::CaptureRegion");
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    ASSERT_EQ(out.lines.size(), 1u);
    const std::wstring& line = out.lines[0];
    std::wsmatch m;
    ASSERT_TRUE(std::regex_match(
        line, m, std::wregex(L"(\\d+\\.\\d{6}) \\(seconds\\) : CCaptureEngine::CaptureRegion\n")))
        << std::string(line.begin(), line.end());
    // sleep_for waits at least 250 ms, which makes the lower bound firm; 5 seconds leaves room for
    // a busy machine.
    const double seconds = std::stod(m[1].str());
    EXPECT_GE(seconds, 0.25);
    EXPECT_LT(seconds, 5.0);
}

TEST(MeasureTime, UnlabelledStopwatchIsSilentAndLongLinesAreCut)
{
    CapturedDebugOutput out;
    {
        CMeasureTime silent;
        CMeasureTime empty(L"");
        EXPECT_GE(silent.GetElapsedSeconds(), 0.0);
    }
    EXPECT_TRUE(out.lines.empty());
    {
        CMeasureTime timer(std::wstring(300, L'x').c_str());
    }
    ASSERT_EQ(out.lines.size(), 1u);
    // The limit covers the whole line: time, prefix and as many of the 300 letters as fit.
    EXPECT_EQ(out.lines[0].size(), 127u);
}
