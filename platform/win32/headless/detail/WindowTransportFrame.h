// The frames of the window-message transport (platform/win32/headless/WindowTransport.h), as bytes.
// All numbers little-endian.
//
// Request, client to listener:
//   offset  size  field
//    0       4    "SCWM"
//    4       4    kind: 1 posted, 2 sent
//    8       4    message
//   12       4    flags: bit 0 = carries a block (WM_COPYDATA), bit 1 = carries the
//                 message's buffer; other bits 0, and never both
//   16       8    wParam
//   24       8    lParam (two's complement; 0 with a block or a buffer)
//   32       8    dwData of the block (0 without one)
//   40       4    title byte count (even, at most 2 * kMaxTransportTitleChars, not 0)
//   44       4    block or buffer byte count (at most kMaxCopyDataBytes; 0 without either)
//   48            title as UTF-16LE, then the block or the buffer
// A block goes only with a sent WM_COPYDATA, and a WM_COPYDATA always has one. A buffer goes
// only with a sent message other than WM_COPYDATA.
//
// Reply, listener to client (one per request; none when the frame never arrived whole):
//    0       4    "SCWR"
//    4       4    status (TransportStatus)
//    8       8    the receiver's LRESULT for a sent message, else 0
// and, only after status Ok to a request with a buffer:
//   16       4    byte count of what the receiver wrote back (at most the buffer's byte count)
//   20            those bytes
#pragma once

#include "platform/win32/headless/WindowTransport.h"

#include <array>
#include <cstdint>
#include <vector>

namespace snap::transport
{
constexpr size_t kRequestHeaderSize = 48;
constexpr size_t kReplySize = 16;
constexpr size_t kReplyLengthSize = 4;

enum class FrameKind : uint32_t
{
    Post = 1,
    Send = 2,
};

enum class TransportStatus : uint32_t
{
    Ok = 0,           // queued (posted) or delivered (sent, with its result)
    BadFrame = 1,     // the header broke the rules above
    WrongWindow = 2,  // the title is not the listener's
    Busy = 3,         // the queue is full
    Closing = 4,      // the listener stopped before delivering
    AccessDenied = 5, // the client runs as another user
    Failed = 6,       // deliver threw
};

struct RequestHeader
{
    FrameKind kind = FrameKind::Post;
    UINT message = 0;
    bool hasCopyData = false;
    bool hasBuffer = false;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    ULONG_PTR dwData = 0;
    uint32_t titleBytes = 0;
    uint32_t copyDataBytes = 0; // of the block or the buffer
};

// Checks the 48 header bytes against every rule above; false for any break.
bool ParseRequestHeader(const uint8_t* header, RequestHeader& out);
// A whole request as bytes: header, title, block or buffer.
std::vector<uint8_t> EncodeRequest(FrameKind kind, const std::vector<uint8_t>& titleUtf16,
                                   const TransportMessage& m);
// Reads a whole request from a buffer that holds exactly one frame (nothing before or after).
bool DecodeRequest(const uint8_t* data, size_t size, RequestHeader& header, std::vector<uint8_t>& titleUtf16,
                   TransportMessage& message);

std::array<uint8_t, kReplySize> EncodeReply(TransportStatus status, LRESULT result);
// False when the magic is wrong or the status unknown.
bool DecodeReply(const uint8_t* reply, TransportStatus& status, LRESULT& result);
// The Ok reply to a request with a buffer: the 16 bytes, the count, the bytes written back.
std::vector<uint8_t> EncodeBufferReply(LRESULT result, const std::vector<uint8_t>& written);
// The count that follows such a reply; false when it exceeds the bufferBytes that were sent.
bool DecodeBufferReplyLength(const uint8_t* length, size_t bufferBytes, uint32_t& count);
} // namespace snap::transport
