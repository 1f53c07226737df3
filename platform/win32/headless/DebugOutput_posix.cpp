/*
 * Sends each debug string to the installed sink or, without one, to the destination named by an
 * environment variable that is read again on every call, all under one mutex.
 */
#include "platform/win32/headless/DebugOutput.h"

#include "platform/win32/headless/TextConv.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace snap
{
namespace
{
std::mutex g_mutex;
DebugOutputSink g_sink;
} // namespace

void SetDebugOutputSink(DebugOutputSink sink)
{
    std::lock_guard lock(g_mutex);
    g_sink = std::move(sink);
}
} // namespace snap

void OutputDebugStringW(LPCWSTR text)
{
    if (!text)
        return;
    std::lock_guard lock(snap::g_mutex);
    if (snap::g_sink)
    {
        // The sink runs with g_mutex held, so it must not call OutputDebugStringW or
        // SetDebugOutputSink itself.
        snap::g_sink(text);
        return;
    }
    const char* target = std::getenv("SNAPCREST_DEBUG_OUTPUT");
    if (!target || !*target)
        return;
    const std::string bytes = snap::Utf8FromWide(text);
    if (std::strcmp(target, "-") == 0)
    {
        std::fwrite(bytes.data(), 1, bytes.size(), stderr);
        return;
    }
    // Opened and closed per call, so the text has left the stdio buffer on return; if the open
    // fails, the text is dropped.
    if (FILE* f = std::fopen(target, "ae"))
    {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}
