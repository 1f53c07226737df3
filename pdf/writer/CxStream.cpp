/*
 * Serves reads, seeks and single characters from a read-only view, with m_position kept between 0
 * and the view's size.
 */
#include "pdf/writer/CxStream.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace PDFExport
{
size_t CxStream::Read(void* buffer, size_t size, size_t count)
{
    if (size == 0 || count == 0 || m_position >= m_bytes.size())
        return 0;
    // Whole items only: with 10 bytes left and a size of 4, two items are read and the last 2
    // bytes stay unread.
    const size_t items = std::min(count, (m_bytes.size() - m_position) / size);
    std::memcpy(buffer, m_bytes.data() + m_position, items * size);
    m_position += items * size;
    return items;
}

bool CxStream::Seek(long offset, int origin)
{
    long base = 0;
    if (origin == SEEK_CUR)
        base = static_cast<long>(m_position);
    else if (origin == SEEK_END)
        base = static_cast<long>(m_bytes.size());
    const long target = std::clamp(base + offset, 0L, static_cast<long>(m_bytes.size()));
    m_position = static_cast<size_t>(target);
    return true;
}

long CxStream::GetC()
{
    if (m_position >= m_bytes.size())
        return -1;
    // Through unsigned char, so that a 0xFF byte gives 255 and not the -1 that marks the end.
    return static_cast<unsigned char>(m_bytes[m_position++]);
}
} // namespace PDFExport
