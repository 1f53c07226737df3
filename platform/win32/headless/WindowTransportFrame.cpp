/*
 * Turns a window message into a byte frame and a result into a reply, and back again. A request is
 * a fixed header, then the title, then at most one data block. ParseRequestHeader decides which
 * headers are acceptable, both for DecodeRequest, which takes a whole frame, and for a listener
 * that needs the body size before the body has arrived. The encoders must therefore write only
 * combinations it accepts. No state is kept between calls.
 */
#include "platform/win32/headless/detail/WindowTransportFrame.h"

#include <cstring>

namespace snap::transport
{
namespace
{
constexpr uint8_t kRequestMagic[4] = {'S', 'C', 'W', 'M'};
constexpr uint8_t kReplyMagic[4] = {'S', 'C', 'W', 'R'};
constexpr uint32_t kFlagCopyData = 1;
constexpr uint32_t kFlagBuffer = 2;

// Shifts fix the byte order as low byte first on any host, and p needs no alignment: bytes 01 02
// 00 00 give 513.
uint32_t Get32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint64_t Get64(const uint8_t* p)
{
    return uint64_t(Get32(p)) | uint64_t(Get32(p + 4)) << 32;
}

void Put32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

void Put64(uint8_t* p, uint64_t v)
{
    Put32(p, uint32_t(v));
    Put32(p + 4, uint32_t(v >> 32));
}
} // namespace

bool ParseRequestHeader(const uint8_t* h, RequestHeader& out)
{
    // There is no length argument: the caller must already hold kRequestHeaderSize bytes at h.
    if (std::memcmp(h, kRequestMagic, 4) != 0)
        return false;
    const uint32_t kind = Get32(h + 4);
    const uint32_t flags = Get32(h + 12);
    // Flags 0, 1 and 2 pass. 3 is refused because the frame's single block cannot be both kinds,
    // and so is any unknown bit.
    if ((kind != uint32_t(FrameKind::Post) && kind != uint32_t(FrameKind::Send)) ||
        (flags & ~(kFlagCopyData | kFlagBuffer)) || flags == (kFlagCopyData | kFlagBuffer))
        return false;
    RequestHeader r;
    r.kind = FrameKind(kind);
    r.message = Get32(h + 8);
    r.hasCopyData = flags & kFlagCopyData;
    r.hasBuffer = flags & kFlagBuffer;
    r.wParam = static_cast<WPARAM>(Get64(h + 16));
    r.lParam = static_cast<LPARAM>(Get64(h + 24));
    r.dwData = static_cast<ULONG_PTR>(Get64(h + 32));
    r.titleBytes = Get32(h + 40);
    r.copyDataBytes = Get32(h + 44);
    // Title bytes are UTF-16 units, so an odd count is malformed. Both caps apply before the
    // listener sizes a body from these counts.
    if (r.titleBytes == 0 || r.titleBytes % 2 != 0 || r.titleBytes > 2 * kMaxTransportTitleChars ||
        r.copyDataBytes > kMaxCopyDataBytes)
        return false;
    if (r.hasCopyData != (r.message == WM_COPYDATA))
        return false;
    // Copy data must be sent, not posted, with a zero lParam. Without it dwData must be zero, and
    // block bytes need the buffer flag: a plain message claiming 4 is refused.
    if (r.hasCopyData ? (r.kind != FrameKind::Send || r.lParam != 0)
                      : (r.dwData != 0 || (!r.hasBuffer && r.copyDataBytes != 0)))
        return false;
    if (r.hasBuffer && (r.kind != FrameKind::Send || r.lParam != 0))
        return false;
    // Written only after every check, so a refused header leaves out as it was.
    out = r;
    return true;
}

std::vector<uint8_t> EncodeRequest(FrameKind kind, const std::vector<uint8_t>& title,
                                   const TransportMessage& m)
{
    const std::vector<BYTE>& block = m.hasCopyData ? m.copyData : m.buffer;
    // Bytes present without their flag are not sent, as the parser would refuse them.
    const size_t blockSize = m.hasCopyData || m.hasBuffer ? block.size() : 0;
    std::vector<uint8_t> frame(kRequestHeaderSize + title.size() + blockSize);
    uint8_t* h = frame.data();
    std::memcpy(h, kRequestMagic, 4);
    Put32(h + 4, uint32_t(kind));
    Put32(h + 8, m.message);
    Put32(h + 12, m.hasCopyData ? kFlagCopyData : m.hasBuffer ? kFlagBuffer : 0);
    Put64(h + 16, m.wParam);
    // With a block lParam goes out as 0, which the parser insists on. Otherwise a negative value
    // is sign-extended, so -1 comes back as -1.
    Put64(h + 24, m.hasCopyData || m.hasBuffer ? 0 : static_cast<uint64_t>(m.lParam));
    Put64(h + 32, m.hasCopyData ? m.dwData : 0);
    Put32(h + 40, uint32_t(title.size()));
    Put32(h + 44, uint32_t(blockSize));
    if (!title.empty())
        std::memcpy(h + kRequestHeaderSize, title.data(), title.size());
    if (blockSize)
        std::memcpy(h + kRequestHeaderSize + title.size(), block.data(), blockSize);
    return frame;
}

bool DecodeRequest(const uint8_t* data, size_t size, RequestHeader& header, std::vector<uint8_t>& title,
                   TransportMessage& message)
{
    if (size < kRequestHeaderSize || !ParseRequestHeader(data, header))
        return false;
    // The length must match exactly: 10 title bytes and 4 block bytes need 14 after the header.
    // The subtraction cannot wrap, since size was checked above.
    if (size - kRequestHeaderSize != size_t(header.titleBytes) + header.copyDataBytes)
        return false;
    const uint8_t* body = data + kRequestHeaderSize;
    title.assign(body, body + header.titleBytes);
    // Only one of the two vectors is assigned below, so the reset clears what an earlier message
    // left in the other.
    message = TransportMessage{};
    message.message = header.message;
    message.wParam = header.wParam;
    message.lParam = header.lParam;
    message.hasCopyData = header.hasCopyData;
    message.dwData = header.dwData;
    message.hasBuffer = header.hasBuffer;
    (header.hasBuffer ? message.buffer : message.copyData)
        .assign(body + header.titleBytes, body + header.titleBytes + header.copyDataBytes);
    return true;
}

std::array<uint8_t, kReplySize> EncodeReply(TransportStatus status, LRESULT result)
{
    std::array<uint8_t, kReplySize> reply{};
    std::memcpy(reply.data(), kReplyMagic, 4);
    Put32(reply.data() + 4, uint32_t(status));
    Put64(reply.data() + 8, static_cast<uint64_t>(result));
    return reply;
}

bool DecodeReply(const uint8_t* reply, TransportStatus& status, LRESULT& result)
{
    // Statuses above Failed are refused, so one added after it needs this bound moved.
    if (std::memcmp(reply, kReplyMagic, 4) != 0 || Get32(reply + 4) > uint32_t(TransportStatus::Failed))
        return false;
    status = TransportStatus(Get32(reply + 4));
    result = static_cast<LRESULT>(Get64(reply + 8));
    return true;
}
// The fixed reply comes first, so the sender can read the status before expecting a length. The
// length is present even when nothing was written.
std::vector<uint8_t> EncodeBufferReply(LRESULT result, const std::vector<uint8_t>& written)
{
    const auto reply = EncodeReply(TransportStatus::Ok, result);
    std::vector<uint8_t> bytes(reply.begin(), reply.end());
    bytes.resize(kReplySize + kReplyLengthSize);
    Put32(bytes.data() + kReplySize, uint32_t(written.size()));
    bytes.insert(bytes.end(), written.begin(), written.end());
    return bytes;
}

// A count equal to the buffer passes: for 8 bytes, 8 is accepted and 9 refused. count is set
// either way, so use it only on true.
bool DecodeBufferReplyLength(const uint8_t* length, size_t bufferBytes, uint32_t& count)
{
    count = Get32(length);
    return count <= bufferBytes;
}
} // namespace snap::transport
