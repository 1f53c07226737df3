// The hand-over stream that gives the keeper process what the program owned.
#include "platform/win32/display/Clipboard.h"
#include "platform/win32/display/detail/ClipboardParts.h"

#include <cstdlib>
#include <cstring>

namespace snap::clipboard
{
namespace
{
// Writes the low bytes of value, least significant first, whatever the machine's own order: 300 in
// 4 bytes becomes 2C 01 00 00. Get reads the same order back.
void Put32(Bytes& out, uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// An entry is a 4-byte name length, the name, an 8-byte data length and the data, so a 2-character
// name with 5 bytes of data takes 19 bytes.
void PutEntry(Bytes& out, const std::string& name, std::span<const uint8_t> bytes)
{
    Put32(out, name.size(), 4);
    out.insert(out.end(), name.begin(), name.end());
    Put32(out, bytes.size(), 8);
    out.insert(out.end(), bytes.begin(), bytes.end());
}

// Checks no range: the caller makes sure that bytes more bytes follow at.
uint64_t Get(const Bytes& in, size_t at, int bytes)
{
    uint64_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value |= uint64_t{in[at + static_cast<size_t>(i)]} << (8 * i);
    return value;
}
} // namespace

Bytes WriteHandOver(const Content& content)
{
    Bytes out{'S', 'N', 'A', 'P', 'C', 'L', 'I', 'P', '1'};
    for (const auto& [format, bytes] : content.formats)
        PutEntry(out, FormatName(format).value_or("#" + std::to_string(format)), bytes->View());
    // get() would block on a PNG still being encoded, so a pending one is left out, as is one
    // whose encoding gave null.
    if (content.pngMade.valid() && !PngPending(content))
        if (const SharedBytes png = content.pngMade.get())
            PutEntry(out, "#png", *png);
    return out;
}

std::shared_ptr<Content> ReadHandOver(const Bytes& in)
{
    static const char magic[] = "SNAPCLIP1";
    if (in.size() < 9 || std::memcmp(in.data(), magic, 9) != 0)
        return nullptr;
    auto content = std::make_shared<Content>();
    size_t at = 9;
    while (at < in.size())
    {
        if (in.size() - at < 4)
            return nullptr;
        const uint64_t nameLength = Get(in, at, 4);
        at += 4;
        // Counting the 8 bytes of the data length here keeps the next Get in range, and refusing
        // an empty name makes name[0] a real character below.
        if (nameLength == 0 || nameLength > 256 || in.size() - at < nameLength + 8)
            return nullptr;
        const std::string name(in.begin() + static_cast<std::ptrdiff_t>(at),
                               in.begin() + static_cast<std::ptrdiff_t>(at + nameLength));
        at += nameLength;
        const uint64_t length = Get(in, at, 8);
        at += 8;
        // Compared with what is left, since at + length could wrap around for a huge 64-bit
        // length.
        if (length > in.size() - at)
            return nullptr;
        const auto begin = in.begin() + static_cast<std::ptrdiff_t>(at);
        Bytes bytes(begin, begin + static_cast<std::ptrdiff_t>(length));
        at += length;
        // Must come before the general "#" case, where "png" would parse as 0 and refuse the whole
        // stream.
        if (name == "#png")
        {
            std::promise<SharedBytes> png;
            png.set_value(std::make_shared<const Bytes>(std::move(bytes)));
            content->pngMade = png.get_future().share();
            continue;
        }
        UINT format = 0;
        if (name[0] == '#')
        {
            format = static_cast<UINT>(std::strtoul(name.c_str() + 1, nullptr, 10));
            if (format != CF_TEXT && format != CF_DIB)
                return nullptr;
        }
        else
            format = RegisterFormat(name);
        content->formats[format] = std::make_shared<const FormatBytes>(std::move(bytes));
    }
    return content;
}
} // namespace snap::clipboard
