/*
 * Uses up the ranges in order, then counts on: ForDocument's pool gives 1 to 99998, then 100000.
 */
#include "pdf/writer/PdfObjectNumberPool.h"

namespace PDFExport
{
uint32_t PdfObjectNumberPool::Allocate()
{
    if (m_overflow == 0)
        for (Range& range : m_ranges)
            if (range.first != range.second)
                return range.first++;
    ++m_overflow;
    return (m_ranges.empty() ? m_base : m_ranges.back().first) + m_overflow;
}
} // namespace PDFExport
