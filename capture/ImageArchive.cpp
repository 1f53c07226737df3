/*
 * Turns integers, strings and PNG blobs into a flat byte stream and back. Writes append to m_out;
 * reads go through Take, which hands out a pointer into the source bytes, so callers copy only
 * what they keep. Strings and blobs are read in two steps, ReadLength and then Take, and a failure
 * in either stays recorded in m_reader. A picture that is too large or does not decode comes out
 * empty, with the stream already at the next record.
 */
#include "capture/ImageArchive.h"

#include "platform/cximage/CxFile.h"
#include "platform/cximage/CxImage.h"
#include "platform/cximage/CxImagePNG.h"
#include "platform/win32/headless/TextConv.h"

#include <cstring>
#include <limits>
#include <string>

namespace
{
uint32_t BigEndian32(const BYTE* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// Whether the bytes start like a PNG whose header gives a size within the box. The decoder
// sizes its pixel memory from that header, so the check comes first.
bool PngFitsBox(const BYTE* data, size_t size, DWORD maxWidth, DWORD maxHeight)
{
    static const BYTE signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // 24 bytes reach to the end of the height: signature at 0 to 7, chunk length at 8, "IHDR" at
    // 12, width at 16, height at 20.
    if (size < 24 || std::memcmp(data, signature, 8) != 0 || std::memcmp(data + 12, "IHDR", 4) != 0)
        return false;
    const uint32_t width = BigEndian32(data + 16), height = BigEndian32(data + 20);
    return width <= maxWidth && height <= maxHeight;
}
} // namespace

CImageArchive::CImageArchive() : m_storing(true) {}

CImageArchive::CImageArchive(const BYTE* data, size_t size)
    : m_storing(false), m_reader(data, data ? size : 0)
{
}

CImageArchive::CImageArchive(std::shared_ptr<const void> holder, const BYTE* data, size_t size)
    : CImageArchive(data, size)
{
    m_holder = std::move(holder);
}

void CImageArchive::WriteInt32(LONG value)
{
    const uint32_t v = static_cast<uint32_t>(value);
    const BYTE bytes[4] = {BYTE(v), BYTE(v >> 8), BYTE(v >> 16), BYTE(v >> 24)};
    WriteBytes(bytes, 4);
}

void CImageArchive::WriteByte(BYTE value)
{
    m_out.push_back(value);
}

void CImageArchive::WriteBytes(const void* data, size_t size)
{
    const BYTE* p = static_cast<const BYTE*>(data);
    m_out.insert(m_out.end(), p, p + size);
}

std::vector<BYTE> CImageArchive::EncodeImage(const CxImage& image)
{
    std::vector<BYTE> png;
    if (image.IsValid())
    {
        CxMemFile file;
        std::string error;
        if (CxImagePNG::EncodeImage(image, &file, error))
            png = file.TakeData();
    }
    // The length prefix is a signed 32-bit value, so a longer PNG counts as one that did not
    // encode.
    if (png.size() > size_t(std::numeric_limits<LONG>::max()))
        png.clear();
    return png;
}

void CImageArchive::WriteImage(const CxImage& image)
{
    WriteImageBytes(CImageBlob(EncodeImage(image)));
}

void CImageArchive::WriteImageBytes(const CImageBlob& png)
{
    const size_t size = png.size() > size_t(std::numeric_limits<LONG>::max()) ? 0 : png.size();
    WriteInt32(static_cast<LONG>(size));
    WriteBytes(png.data(), size);
}

void CImageArchive::WriteString(const CString& text)
{
    std::vector<uint8_t> bytes = snap::Utf16LeBytesFromWide(text.str());
    // The largest LONG is odd; clearing its lowest bit gives 2,147,483,646 bytes, which keeps the
    // last UTF-16 unit whole.
    if (bytes.size() > size_t(std::numeric_limits<LONG>::max()))
        bytes.resize(size_t(std::numeric_limits<LONG>::max()) & ~size_t(1));
    WriteInt32(static_cast<LONG>(bytes.size()));
    WriteBytes(bytes.data(), bytes.size());
}

bool CImageArchive::Take(size_t size, const BYTE*& at)
{
    // A storing archive has no source bytes, so a read from it marks it as failed.
    if (m_storing)
        return m_reader.Fail();
    at = m_reader.Take(size);
    return at != nullptr;
}

bool CImageArchive::ReadInt32(LONG& value)
{
    const BYTE* p = nullptr;
    if (!Take(4, p))
        return false;
    // Joined as unsigned, so the top byte is never shifted into a sign bit; FE FF FF FF becomes
    // -2.
    value = static_cast<LONG>(uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) |
                              (uint32_t(p[3]) << 24));
    return true;
}

bool CImageArchive::ReadByte(BYTE& value)
{
    const BYTE* p = nullptr;
    if (!Take(1, p))
        return false;
    value = *p;
    return true;
}

bool CImageArchive::ReadBytes(void* data, size_t size)
{
    const BYTE* p = nullptr;
    if (!Take(size, p))
        return false;
    if (size)
        std::memcpy(data, p, size);
    return true;
}

bool CImageArchive::ReadLength(size_t& length)
{
    LONG n = 0;
    if (!ReadInt32(n))
        return false;
    // The sign is tested before the cast, which would turn -1 into a huge size.
    if (n < 0 || size_t(n) > m_reader.Left())
        return m_reader.Fail();
    length = size_t(n);
    return true;
}

bool CImageArchive::ReadImage(CxImage& image, DWORD maxWidth, DWORD maxHeight)
{
    CImageBlob png;
    if (!ReadImageBytes(png, maxWidth, maxHeight))
        return false;
    // Decoding into a local means that the caller's image is either replaced by a valid picture or
    // destroyed, never left half decoded.
    CxImage decoded;
    if (!png.empty())
        decoded.Decode(png.data(), static_cast<DWORD>(png.size()), CXIMAGE_FORMAT_PNG);
    if (decoded.IsValid())
        image.Transfer(decoded);
    else
        image.Destroy();
    return true;
}

bool CImageArchive::ReadImageBytes(CImageBlob& png, DWORD maxWidth, DWORD maxHeight)
{
    size_t n = 0;
    const BYTE* p = nullptr;
    if (!ReadLength(n) || !Take(n, p))
        return false;
    // The blob's bytes are already taken here, so a rejected one is skipped and the next read
    // starts behind it.
    if (!n || !PngFitsBox(p, n, maxWidth, maxHeight))
        png.clear();
    else if (m_holder)
        png = CImageBlob(m_holder, p, n);
    else
        png = CImageBlob(std::vector<BYTE>(p, p + n));
    return true;
}

bool CImageArchive::ReadString(CString& text)
{
    size_t n = 0;
    const BYTE* p = nullptr;
    if (!ReadLength(n) || !Take(n, p))
        return false;
    if (n == 0)
        return true;
    std::wstring wide = snap::WideFromUtf16LeBytes(p, n);
    const size_t zero = wide.find(L'\0');
    if (zero != std::wstring::npos)
        wide.resize(zero);
    text = CString(std::move(wide));
    return true;
}
