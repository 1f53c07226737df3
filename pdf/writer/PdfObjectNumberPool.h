// Source of object numbers: ranges of free numbers (next, last) hand out next, next + 1,
// ... up to last - 1; once every range is used up the numbers continue after the last
// range (or after base without ranges) and the ranges are not consulted again.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace PDFExport
{
class PdfObjectNumberPool
{
public:
    using Range = std::pair<uint32_t, uint32_t>;

    explicit PdfObjectNumberPool(std::vector<Range> ranges = {}, uint32_t base = 0)
        : m_ranges(std::move(ranges)), m_base(base)
    {
    }
    // The pool of a new document: the range (1, 99999).
    static PdfObjectNumberPool ForDocument() { return PdfObjectNumberPool({{1, 99999}}); }

    uint32_t Allocate();

private:
    std::vector<Range> m_ranges;
    uint32_t m_overflow = 0;
    uint32_t m_base = 0;
};
} // namespace PDFExport
