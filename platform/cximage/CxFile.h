// The raster kit's file interface: a byte stream that decoders read from and encoders write
// to. CxIOFile wraps a C stdio stream, CxMemFile a growing memory buffer.
// Positions and sizes are bytes; Seek origins are SEEK_SET, SEEK_CUR and SEEK_END.
// A file object is used by one thread at a time.
#pragma once

#include "platform/win32/headless/WinTypes.h"

#include <cstddef>
#include <cstdio>
#include <vector>

class CxFile
{
public:
    virtual ~CxFile() = default;
    virtual bool Close() = 0;
    // Reads up to size * count bytes; returns the number of whole items read.
    virtual size_t Read(void* buffer, size_t size, size_t count) = 0;
    virtual size_t Write(const void* buffer, size_t size, size_t count) = 0;
    virtual bool Seek(long offset, int origin) = 0;
    virtual long Tell() = 0;
    virtual long Size() = 0;
    virtual bool Flush() = 0;
    virtual bool Eof() = 0;
    virtual long Error() = 0;
    virtual bool PutC(unsigned char c) = 0;
    // The next byte, or -1 at the end.
    virtual long GetC() = 0;
};

// A stdio stream. A stream handed in stays the caller's unless closeOnDelete is true;
// Open makes a stream of its own, which Close and the destructor close.
class CxIOFile : public CxFile
{
public:
    explicit CxIOFile(FILE* stream = nullptr, bool closeOnDelete = false);
    ~CxIOFile() override;
    CxIOFile(const CxIOFile&) = delete;
    CxIOFile& operator=(const CxIOFile&) = delete;

    // filename is a wide path ("/" separated); mode as fopen's.
    bool Open(const wchar_t* filename, const char* mode);
    FILE* GetStream() const { return m_stream; }

    bool Close() override;
    size_t Read(void* buffer, size_t size, size_t count) override;
    size_t Write(const void* buffer, size_t size, size_t count) override;
    bool Seek(long offset, int origin) override;
    long Tell() override;
    long Size() override;
    bool Flush() override;
    bool Eof() override;
    long Error() override;
    bool PutC(unsigned char c) override;
    long GetC() override;

private:
    FILE* m_stream;
    bool m_owned;
};

// A memory stream over a buffer of its own (empty at first, growing on writes) or over
// caller bytes that it only reads (the bytes must outlive the object).
class CxMemFile : public CxFile
{
public:
    CxMemFile();
    CxMemFile(const BYTE* data, size_t size);
    // A writable file that starts empty in the memory of reuse.
    explicit CxMemFile(std::vector<BYTE> reuse);

    // The bytes written so far (the whole buffer of a writable file).
    const std::vector<BYTE>& GetData() const { return m_buffer; }
    std::vector<BYTE> TakeData();

    bool Close() override { return true; }
    size_t Read(void* buffer, size_t size, size_t count) override;
    size_t Write(const void* buffer, size_t size, size_t count) override;
    bool Seek(long offset, int origin) override;
    long Tell() override { return static_cast<long>(m_pos); }
    long Size() override { return static_cast<long>(Length()); }
    bool Flush() override { return true; }
    bool Eof() override { return m_pos >= Length(); }
    long Error() override { return 0; }
    bool PutC(unsigned char c) override { return Write(&c, 1, 1) == 1; }
    long GetC() override;

private:
    size_t Length() const { return m_readOnly ? m_roSize : m_buffer.size(); }
    const BYTE* Bytes() const { return m_readOnly ? m_roData : m_buffer.data(); }

    std::vector<BYTE> m_buffer;
    const BYTE* m_roData = nullptr;
    size_t m_roSize = 0;
    bool m_readOnly = false;
    size_t m_pos = 0;
};
