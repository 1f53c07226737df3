// Helpers of the codecs: bounded reading of the input and of byte fields.
#pragma once

#include "platform/cximage/CxFile.h"
#include "platform/win32/headless/ByteReader.h"
#include "platform/win32/headless/WinTypes.h"

#include <cstddef>
#include <string>
#include <vector>

namespace cximage
{
// Reads everything from the file's current position to its end into out, at most
// CxImage::GetLimits().maxBytes; false with a message when there is more or nothing.
bool ReadAll(CxFile* file, std::vector<BYTE>& out, std::string& error);
// Writes the bytes; false when the file took fewer.
bool WriteAll(CxFile* file, const void* data, size_t size);

using ByteReader = snap::ByteReader;

// Little-endian field writers for the encoders.
inline void PutU16LE(std::vector<BYTE>& out, unsigned v)
{
    out.push_back(static_cast<BYTE>(v & 0xFF));
    out.push_back(static_cast<BYTE>((v >> 8) & 0xFF));
}
inline void PutU32LE(std::vector<BYTE>& out, DWORD v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<BYTE>((v >> (8 * i)) & 0xFF));
}
inline void PutU32BE(std::vector<BYTE>& out, DWORD v)
{
    for (int i = 3; i >= 0; --i)
        out.push_back(static_cast<BYTE>((v >> (8 * i)) & 0xFF));
}
} // namespace cximage
