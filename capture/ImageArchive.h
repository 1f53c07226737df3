// CImageArchive: the byte stream of the collection file "ImageCache.bin", either collecting
// the bytes of a store in memory (the caller writes them out through the atomic file
// replacement) or reading a loaded file's bytes.
//
// Encoding: integers are 32-bit little-endian, whatever the host; a string is its byte
// length n (twice its UTF-16 code units) then n bytes of UTF-16LE without terminator; an
// image blob is its byte length n then n bytes of the picture encoded as PNG, n = 0 for an
// invalid picture.
//
// Reading is bounded: every length is checked against the bytes that are left, a negative
// or too large length is a failure, and nothing is allocated beyond the bytes at hand. The
// first failure puts the archive into a failed state in which every later read fails too,
// so a reader can read a whole record and test once. A picture blob whose PNG header
// announces a size beyond the caller's box is skipped without decoding (the target is left
// invalid), so a damaged file cannot make the decoder allocate more than a small copy
// needs; a blob that does not decode also leaves the target invalid without failing the
// stream.
//
// One thread at a time. The bytes given for reading are borrowed and must outlive the
// archive, unless the archive is given a share of them: then the picture blobs read refer to
// those bytes, which they keep alive, instead of being copies.
#pragma once

#include "capture/ImageBlob.h"

#include "platform/win32/headless/ByteReader.h"
#include "platform/win32/headless/CString.h"
#include "platform/win32/headless/WinTypes.h"

#include <cstddef>
#include <memory>
#include <vector>

class CxImage;

class CImageArchive
{
public:
    // An archive that stores.
    CImageArchive();
    // An archive that loads from data (size bytes).
    CImageArchive(const BYTE* data, size_t size);
    // An archive that loads from the bytes that holder keeps alive, a share of which every
    // picture blob read takes instead of a copy.
    CImageArchive(std::shared_ptr<const void> holder, const BYTE* data, size_t size);
    CImageArchive(const CImageArchive&) = delete;
    CImageArchive& operator=(const CImageArchive&) = delete;

    bool IsStoring() const { return m_storing; }

    // Storing.
    void WriteInt32(LONG value);
    void WriteByte(BYTE value);
    void WriteBytes(const void* data, size_t size);
    // PNG of image; n = 0 when the image is invalid or does not encode.
    void WriteImage(const CxImage& image);
    // PNG bytes as they are (EncodeImage's, or a blob read before), stored as WriteImage
    // stores its PNG.
    void WriteImageBytes(const CImageBlob& png);
    // The PNG bytes that WriteImage writes for image; empty for an invalid one.
    static std::vector<BYTE> EncodeImage(const CxImage& image);
    void WriteString(const CString& text);
    // The bytes stored so far.
    const std::vector<BYTE>& GetBytes() const { return m_out; }
    // The bytes stored so far, moved out (the archive is left empty).
    std::vector<BYTE> TakeBytes() { return std::move(m_out); }

    // Loading; false when the data end first or the archive failed before (value then
    // unchanged).
    bool ReadInt32(LONG& value);
    bool ReadByte(BYTE& value);
    bool ReadBytes(void* data, size_t size);
    // Into image: the decoded picture, or an invalid image for an empty blob, one that does
    // not decode or one larger than maxWidth x maxHeight.
    bool ReadImage(CxImage& image, DWORD maxWidth, DWORD maxHeight);
    // The same blob undecoded: empty for an empty blob or one that does not start like a PNG
    // within maxWidth x maxHeight (its pixels are not looked at). A share of the archive's
    // bytes when it was given one, else a copy.
    bool ReadImageBytes(CImageBlob& png, DWORD maxWidth, DWORD maxHeight);
    // n = 0 leaves text as it was; otherwise text becomes the units up to the first zero.
    bool ReadString(CString& text);

    size_t GetRemaining() const { return m_reader.Failed() ? 0 : m_reader.Left(); }
    bool HasFailed() const { return m_reader.Failed(); }

private:
    bool Take(size_t size, const BYTE*& at);
    bool ReadLength(size_t& length);

    bool m_storing;
    std::vector<BYTE> m_out;
    snap::ByteReader m_reader{nullptr, 0};
    // Keeps the bytes being read alive for the blobs that refer to them; null: borrowed.
    std::shared_ptr<const void> m_holder;
};
