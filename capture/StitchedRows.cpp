#include "capture/StitchedRows.h"

#include "capture/ScrollLimits.h"
#include "platform/win32/headless/VirtualMemory.h"

#include <algorithm>
#include <cstring>

namespace
{
// How far ahead of the rows written the helper touches: several steps of a full-width view.
constexpr size_t kAheadBytes = size_t(16) << 20;

void Release(BYTE* block)
{
    VirtualFree(block, 0, MEM_RELEASE);
}
} // namespace

CStitchedRows::CStitchedRows(int width)
{
    if (width <= 0)
        return;
    int rows = kMaxComposedRows;
    while (rows > 0 && CxImage::DibSizeOver(DWORD(width), DWORD(rows)) == 0)
        rows -= std::max(1, rows / 100);
    // Address space, not memory: only the rows written take memory.
    while (rows > 0)
    {
        m_bytes = CxImage::DibSizeOver(DWORD(width), DWORD(rows));
        m_block =
            static_cast<BYTE*>(VirtualAlloc(nullptr, m_bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        if (m_block)
            break;
        rows -= std::max(1, rows / 100);
    }
    if (!m_block)
        return;
    m_width = width;
    m_maxRows = rows;
    m_rowBytes = size_t(width) * 4;
    m_wanted = std::min(m_bytes, kHeader + kAheadBytes);
    m_helper = std::thread([this] { TouchAhead(); });
}

CStitchedRows::~CStitchedRows()
{
    StopHelper();
    if (m_block)
        Release(m_block);
}

void CStitchedRows::TouchAhead()
{
    const size_t page = VirtualPageSize();
    std::unique_lock lock(m_lock);
    while (!m_stop)
    {
        if (m_touched >= m_wanted)
        {
            m_changed.wait(lock);
            continue;
        }
        // The pages from m_touched on are written by nobody else until m_touched has passed
        // them: a zero byte makes the system back the page without changing what it reads.
        const size_t from = m_touched, to = std::min(m_wanted, from + 16 * page);
        lock.unlock();
        for (size_t at = from / page * page; at < to; at += page)
            m_block[std::max(at, from)] = 0;
        lock.lock();
        m_touched = to;
        m_changed.notify_all();
    }
}

void CStitchedRows::Reach(size_t end)
{
    std::unique_lock lock(m_lock);
    // The helper is woken only once the rows have used half its lead, or caught up with it:
    // waking a thread on another core costs about as much as copying a step's rows.
    const size_t wanted = std::min(m_bytes, end + kAheadBytes);
    if (m_touched < end || m_wanted < std::min(m_bytes, end + kAheadBytes / 2))
    {
        m_wanted = std::max(m_wanted, wanted);
        m_changed.notify_all();
    }
    m_changed.wait(lock, [&] { return m_touched >= end || m_stop; });
}

void CStitchedRows::StopHelper()
{
    {
        std::lock_guard lock(m_lock);
        m_stop = true;
        m_changed.notify_all();
    }
    if (m_helper.joinable())
        m_helper.join();
}

void CStitchedRows::Append(const CxImage* image, int sourceTop, int rows)
{
    rows = std::min(rows, m_maxRows - m_height);
    if (!m_block || rows <= 0)
        return;
    Reach(kHeader + size_t(m_height + rows) * m_rowBytes);
    const bool drawn = image && image->IsValid() && image->GetBpp() == 32;
    const int imageH = drawn ? int(image->GetHeight()) : 0;
    const size_t bytes = drawn ? std::min(size_t(image->GetWidth()) * 4, m_rowBytes) : 0;
    for (int row = 0; row < rows; ++row)
    {
        BYTE* to = Row(m_height + row);
        const int from = sourceTop + row;
        size_t copied = 0;
        if (from >= 0 && from < imageH)
        {
            std::memcpy(to, image->GetBits(DWORD(imageH - 1 - from)), bytes);
            copied = bytes;
        }
        std::memset(to + copied, 0, m_rowBytes - copied);
    }
    m_height += rows;
}

void CStitchedRows::FillColumns(int fromRow, int rows, const std::vector<bool>& columns,
                                const std::vector<uint32_t>& colours)
{
    const int end = std::min(m_height, fromRow + rows);
    const int width = int(std::min({size_t(m_width), columns.size(), colours.size()}));
    for (int y = std::max(fromRow, 0); y < end; ++y)
    {
        BYTE* row = Row(y);
        for (int x = 0; x < width; ++x)
            if (columns[size_t(x)])
                std::memcpy(row + size_t(x) * 4, &colours[size_t(x)], 4);
    }
}

void CStitchedRows::Retake(int fromRow, const CxImage& image, int sourceTop, int rows, int keptColumn,
                           const std::vector<bool>& keep)
{
    if (!m_block || !image.IsValid() || image.GetBpp() != 32)
        return;
    const int imageH = int(image.GetHeight());
    const size_t bytes = std::min(size_t(image.GetWidth()) * 4, m_rowBytes);
    const bool column = keptColumn >= 0 && size_t(keptColumn) * 4 + 4 <= bytes;
    for (int i = 0; i < rows; ++i)
    {
        const int y = fromRow + i, from = sourceTop + i;
        if (y < 0 || y >= m_height || from < 0 || from >= imageH)
            continue;
        BYTE* to = Row(y);
        uint32_t kept = 0;
        const bool keepHere = column && size_t(i) < keep.size() && keep[size_t(i)];
        if (keepHere)
            std::memcpy(&kept, to + size_t(keptColumn) * 4, 4);
        std::memcpy(to, image.GetBits(DWORD(imageH - 1 - from)), bytes);
        if (keepHere)
            std::memcpy(to + size_t(keptColumn) * 4, &kept, 4);
    }
}

void CStitchedRows::Cut(int rows)
{
    m_height = std::clamp(rows, 0, m_height);
}

bool CStitchedRows::Take(CxImage& out)
{
    StopHelper();
    if (!m_block || m_height <= 0)
        return false;
    const size_t used = CxImage::DibSizeOver(DWORD(m_width), DWORD(m_height));
    // What the helper touched ahead goes back to the system; the block's tail stays set aside
    // until the picture is freed.
    const size_t page = VirtualPageSize();
    const size_t keep = (used + page - 1) / page * page;
    if (keep < m_bytes)
        VirtualFree(m_block + keep, m_bytes - keep, MEM_DECOMMIT);
    BYTE* block = std::exchange(m_block, nullptr);
    const bool made = out.CreateOver(DWORD(m_width), DWORD(m_height), CxImageMemory{block, m_bytes, Release});
    m_height = 0;
    return made;
}
