// Pixels of Xvfb's screen as it keeps it in its framebuffer file (-fbdir, an XWD image that
// the server maps and draws into). Unlike XGetImage, which takes the software cursor out of
// what it returns, the file shows the cursor as a person sees it.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace snaptest
{
class XwdFramebuffer
{
public:
    // Reads the whole file now; Valid() is false when it is not a 32-bit ZPixmap XWD file.
    explicit XwdFramebuffer(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        m_bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (m_bytes.size() < 100)
            return;
        const uint32_t headerSize = Field(0);
        const uint32_t format = Field(2), bitsPerPixel = Field(11), byteOrder = Field(7);
        m_width = static_cast<int>(Field(4));
        m_height = static_cast<int>(Field(5));
        m_bytesPerLine = Field(12);
        const uint32_t colours = Field(19);
        m_offset = static_cast<size_t>(headerSize) + static_cast<size_t>(colours) * 12;
        m_msbFirst = byteOrder == 1;
        m_valid = format == 2 && bitsPerPixel == 32 &&
                  m_offset + static_cast<size_t>(m_bytesPerLine) * m_height <= m_bytes.size();
    }

    bool Valid() const { return m_valid; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }

    // 0xRRGGBB of the pixel at root coordinates x, y (the usual 24-bit TrueColor layout).
    uint32_t Pixel(int x, int y) const
    {
        const unsigned char* p = &m_bytes[m_offset + static_cast<size_t>(y) * m_bytesPerLine + x * 4u];
        const uint32_t v = m_msbFirst
                               ? (uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3])
                               : (uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]);
        return v & 0xFFFFFF;
    }

private:
    // The header is big-endian 32-bit fields.
    uint32_t Field(int index) const
    {
        const unsigned char* p = &m_bytes[static_cast<size_t>(index) * 4];
        return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
    }

    std::vector<unsigned char> m_bytes;
    size_t m_offset = 0;
    uint32_t m_bytesPerLine = 0;
    int m_width = 0, m_height = 0;
    bool m_msbFirst = false, m_valid = false;
};
} // namespace snaptest
