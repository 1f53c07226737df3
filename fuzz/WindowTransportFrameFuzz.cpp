// Fuzz target of the window-message transport's frame reader: arbitrary bytes as one request
// frame. Besides not crashing, a frame that is accepted must keep every limit (title, block or
// buffer) and encode back to exactly the bytes it was read from, and the header check must
// agree with the whole-frame reader.
#include "platform/win32/headless/detail/WindowTransportFrame.h"

#include <cstdint>
#include <cstring>

using namespace snap::transport;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RequestHeader header;
    std::vector<uint8_t> title;
    TransportMessage message;
    const bool whole = DecodeRequest(data, size, header, title, message);
    if (size >= kRequestHeaderSize)
    {
        RequestHeader alone;
        const bool headerOk = ParseRequestHeader(data, alone);
        if (whole && !headerOk)
            __builtin_trap();
        if (headerOk && whole != (size == kRequestHeaderSize + alone.titleBytes + alone.copyDataBytes))
            __builtin_trap();
    }
    if (!whole)
        return 0;
    if (title.empty() || title.size() % 2 || title.size() > 2 * snap::kMaxTransportTitleChars ||
        message.copyData.size() > snap::kMaxCopyDataBytes || message.buffer.size() > snap::kMaxCopyDataBytes)
        __builtin_trap();
    if (message.hasCopyData != (message.message == WM_COPYDATA) ||
        (message.hasCopyData && message.hasBuffer) || (message.hasBuffer && header.kind != FrameKind::Send))
        __builtin_trap();
    const std::vector<uint8_t> again = EncodeRequest(header.kind, title, message);
    if (again.size() != size || std::memcmp(again.data(), data, size) != 0)
        __builtin_trap();
    return 0;
}
