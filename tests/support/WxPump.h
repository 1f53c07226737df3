// Running a wx test's loop while it waits: for a time, or until a condition holds (with a
// generous deadline, so that a loaded machine does not fail a test that would pass).
// Include only from tests built with wxWidgets.
#pragma once

#include "tests/support/StateWait.h"

#include <chrono>
#include <functional>
#include <thread>
#include <wx/app.h>

namespace snaptest
{
inline void Pump(int milliseconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < end)
    {
        wxTheApp->Yield(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// True as soon as the condition holds; false when it still fails after the time given.
inline bool PumpUntil(const std::function<bool()>& condition, int milliseconds = kStateWaitMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < end)
    {
        if (condition())
            return true;
        Pump(20);
    }
    return condition();
}
} // namespace snaptest
