// The one bound of the tests' waits for a state (a window shown, a file written, a dialog
// closed): on a loaded or 2-core machine under the sanitizers a state may take long to come,
// and only a wait that fails lasts this long.
#pragma once

namespace snaptest
{
inline constexpr int kStateWaitMs = 120000;
inline constexpr int kStateWaitSeconds = kStateWaitMs / 1000;
} // namespace snaptest
