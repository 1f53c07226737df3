// Bounds-checked big-endian access to font data, shared by the font parsers. A read past
// the end throws FontDataError; the parser that owns the step catches it at its boundary.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace PDFExport::detail
{
struct FontDataError : std::runtime_error
{
    FontDataError() : std::runtime_error("font data out of range") {}
};

// A view that does not own its bytes: they must outlive it and every view made by Sub. Offsets
// count from the start of the view, not of the font.
class FontBytes
{
public:
    FontBytes(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    size_t Size() const { return m_size; }
    const uint8_t* Data() const { return m_data; }
    // Subtracting instead of adding avoids overflow: with size 10 and offset 8, a huge count would
    // make offset + count wrap to a small number and pass. An empty range at the very end is
    // accepted.
    bool Has(size_t offset, size_t count) const { return offset <= m_size && count <= m_size - offset; }
    void Need(size_t offset, size_t count) const
    {
        if (!Has(offset, count))
            throw FontDataError();
    }
    uint8_t U8(size_t at) const
    {
        Need(at, 1);
        return m_data[at];
    }
    uint16_t U16(size_t at) const
    {
        Need(at, 2);
        return static_cast<uint16_t>(m_data[at] << 8 | m_data[at + 1]);
    }
    int16_t S16(size_t at) const { return static_cast<int16_t>(U16(at)); }
    uint32_t U32(size_t at) const
    {
        Need(at, 4);
        // The bytes are widened before the shift, since a byte of 0x80 or more shifted by 24 would
        // not fit a signed int.
        return static_cast<uint32_t>(m_data[at]) << 24 | static_cast<uint32_t>(m_data[at + 1]) << 16 |
               static_cast<uint32_t>(m_data[at + 2]) << 8 | m_data[at + 3];
    }
    // A sub-range of this one, checked.
    FontBytes Sub(size_t offset, size_t count) const
    {
        // Checked before the pointer is formed. The new view ends after count bytes, so reads
        // through it fail there even where the parent has more data.
        Need(offset, count);
        return FontBytes(m_data + offset, count);
    }

private:
    const uint8_t* m_data;
    size_t m_size;
};

// Overwrites bytes that already exist and does not grow the vector. The at() call tests the last
// byte before anything is written and throws std::out_of_range, not FontDataError.
inline void PutU16(std::vector<uint8_t>& out, size_t at, uint32_t value)
{
    out.at(at + 1);
    out[at] = static_cast<uint8_t>(value >> 8);
    out[at + 1] = static_cast<uint8_t>(value);
}
inline void PutU32(std::vector<uint8_t>& out, size_t at, uint32_t value)
{
    out.at(at + 3);
    out[at] = static_cast<uint8_t>(value >> 24);
    out[at + 1] = static_cast<uint8_t>(value >> 16);
    out[at + 2] = static_cast<uint8_t>(value >> 8);
    out[at + 3] = static_cast<uint8_t>(value);
}
// Only the low 16 bits are kept: 0x12345 appends 0x23 and 0x45.
inline void AppendU16(std::vector<uint8_t>& out, uint32_t value)
{
    out.push_back(static_cast<uint8_t>(value >> 8));
    out.push_back(static_cast<uint8_t>(value));
}
inline void AppendU32(std::vector<uint8_t>& out, uint32_t value)
{
    AppendU16(out, value >> 16);
    AppendU16(out, value & 0xFFFF);
}

// The TrueType table checksum: big-endian 32-bit words summed, the last word padded with
// zero bytes.
inline uint32_t TableChecksum(const uint8_t* data, size_t size)
{
    // The sum wraps modulo 2^32, and no data gives 0. The bytes 00 01 00 02 03 sum as 0x00010002 +
    // 0x03000000 = 0x03010002.
    uint32_t sum = 0;
    for (size_t i = 0; i < size; i += 4)
    {
        uint32_t word = 0;
        for (size_t k = 0; k < 4; ++k)
            word = word << 8 | (i + k < size ? data[i + k] : 0);
        sum += word;
    }
    return sum;
}

// The array type accepts only literals of four characters plus the terminator, so "cvt " needs its
// blank. Tag("glyf") is 0x676C7966.
constexpr uint32_t Tag(const char (&tag)[5])
{
    return static_cast<uint32_t>(static_cast<uint8_t>(tag[0])) << 24 |
           static_cast<uint32_t>(static_cast<uint8_t>(tag[1])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(tag[2])) << 8 | static_cast<uint8_t>(tag[3]);
}
// Gives the same value as Tag for text known only at run time. It reads four bytes without looking
// for a terminator.
inline uint32_t TagOf(const char* tag)
{
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value = value << 8 | static_cast<uint8_t>(tag[i]);
    return value;
}
} // namespace PDFExport::detail
