// The limits of scrolling capture (ScrollCapture.h), apart so that the pieces below it take
// them without the capture itself.
#pragma once

#include "platform/win32/headless/WinTypes.h"

// The tallest composed picture, in rows.
constexpr int kMaxComposedRows = 65500;
// The longest wait after a scroll that "ScrollCaptureDelay" may ask for.
constexpr DWORD kMaxScrollDelayMs = 5000;
// The most steps step detection scrolls.
constexpr int kMaxDetectionSteps = 1000;
