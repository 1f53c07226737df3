/*
 * Implements two byte streams behind one interface: one forwards to C stdio, the other works on
 * memory. Without a stream, the stdio kind answers reads, writes and queries with a failure value,
 * while Eof then reports true and Close succeeds. The memory kind has one position shared by
 * reading and writing, over its own vector or over caller bytes, as chosen at construction.
 */
#include "platform/cximage/CxFile.h"

#include "platform/win32/headless/Path.h"

#include <cstring>
#include <limits>

CxIOFile::CxIOFile(FILE* stream, bool closeOnDelete) : m_stream(stream), m_owned(closeOnDelete) {}

CxIOFile::~CxIOFile()
{
    Close();
}

bool CxIOFile::Open(const wchar_t* filename, const char* mode)
{
    Close();
    if (!filename || !mode)
        return false;
    m_stream = std::fopen(snap::NativePath(filename).c_str(), mode);
    m_owned = m_stream != nullptr;
    return m_stream != nullptr;
}

bool CxIOFile::Close()
{
    bool ok = true;
    // A borrowed stream is only forgotten. fclose writes out buffered data and can fail there; the
    // destructor drops this result, so a writer that must know calls Close itself.
    if (m_stream && m_owned)
        ok = std::fclose(m_stream) == 0;
    m_stream = nullptr;
    m_owned = false;
    return ok;
}

size_t CxIOFile::Read(void* buffer, size_t size, size_t count)
{
    return m_stream ? std::fread(buffer, size, count, m_stream) : 0;
}

size_t CxIOFile::Write(const void* buffer, size_t size, size_t count)
{
    return m_stream ? std::fwrite(buffer, size, count, m_stream) : 0;
}

bool CxIOFile::Seek(long offset, int origin)
{
    return m_stream && std::fseek(m_stream, offset, origin) == 0;
}

long CxIOFile::Tell()
{
    return m_stream ? std::ftell(m_stream) : -1;
}

long CxIOFile::Size()
{
    if (!m_stream)
        return -1;
    // Measured by seeking to the end, so the position is saved first and put back afterwards.
    long pos = std::ftell(m_stream);
    if (pos < 0 || std::fseek(m_stream, 0, SEEK_END) != 0)
        return -1;
    long size = std::ftell(m_stream);
    std::fseek(m_stream, pos, SEEK_SET);
    return size;
}

bool CxIOFile::Flush()
{
    return m_stream && std::fflush(m_stream) == 0;
}

bool CxIOFile::Eof()
{
    return !m_stream || std::feof(m_stream) != 0;
}

long CxIOFile::Error()
{
    return m_stream ? std::ferror(m_stream) : -1;
}

bool CxIOFile::PutC(unsigned char c)
{
    return m_stream && std::fputc(c, m_stream) != EOF;
}

long CxIOFile::GetC()
{
    if (!m_stream)
        return -1;
    int c = std::fgetc(m_stream);
    return c == EOF ? -1 : c;
}

CxMemFile::CxMemFile() = default;

CxMemFile::CxMemFile(const BYTE* data, size_t size)
    : m_roData(data), m_roSize(data ? size : 0), m_readOnly(true)
{
}

CxMemFile::CxMemFile(std::vector<BYTE> reuse) : m_buffer(std::move(reuse))
{
    m_buffer.clear();
}

std::vector<BYTE> CxMemFile::TakeData()
{
    std::vector<BYTE> out;
    // The swap leaves an empty buffer, and with the position back at 0 the file can be written
    // afresh.
    out.swap(m_buffer);
    m_pos = 0;
    return out;
}

size_t CxMemFile::Read(void* buffer, size_t size, size_t count)
{
    if (size == 0 || count == 0 || m_pos >= Length())
        return 0;
    // Whole items only: with 10 bytes left, size 4 and count 5, it copies 2 items and the position
    // moves by 8.
    size_t items = std::min(count, (Length() - m_pos) / size);
    std::memcpy(buffer, Bytes() + m_pos, items * size);
    m_pos += items * size;
    return items;
}

size_t CxMemFile::Write(const void* buffer, size_t size, size_t count)
{
    if (m_readOnly || size == 0 || count == 0)
        return 0;
    // Tested by division, because size * count could wrap and pass for a small request.
    if (count > std::numeric_limits<size_t>::max() / size)
        return 0;
    size_t n = size * count;
    if (m_pos + n > m_buffer.size())
        m_buffer.resize(m_pos + n);
    std::memcpy(m_buffer.data() + m_pos, buffer, n);
    m_pos += n;
    return count;
}

bool CxMemFile::Seek(long offset, int origin)
{
    long base = 0;
    if (origin == SEEK_CUR)
        base = static_cast<long>(m_pos);
    else if (origin == SEEK_END)
        base = static_cast<long>(Length());
    else if (origin != SEEK_SET)
        return false;
    long target = base + offset;
    if (target < 0)
        return false;
    // A writable file may be positioned past its end: the gap fills with zeros on the next write.
    if (m_readOnly && static_cast<size_t>(target) > Length())
        return false;
    m_pos = static_cast<size_t>(target);
    return true;
}

long CxMemFile::GetC()
{
    if (m_pos >= Length())
        return -1;
    // A byte comes back as 0 to 255, so -1 stays free to mean the end.
    return Bytes()[m_pos++];
}
