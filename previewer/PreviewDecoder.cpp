/*
 * Decodes a list of image files on one worker thread and passes each result to the caller through
 * a promise and its future. The constructor gives every path its promise, future, flag and
 * callback slot before the thread starts, so none of the vectors changes size while two threads
 * use them. Flags and callback slots are shared under m_lock. Separately, AnnouncedSize reads a
 * PNG's dimensions from its first 24 bytes without decoding it.
 */
#include "previewer/PreviewDecoder.h"

#include "platform/cximage/CxFile.h"
#include "platform/cximage/CxImageEx.h"

#include <cstring>
#include <utility>

CPreviewDecoder::CPreviewDecoder(std::vector<CString> paths, std::function<void(size_t)> handedOver)
    : m_paths(std::move(paths)), m_pictures(m_paths.size()), m_decoded(m_paths.size()),
      m_then(m_paths.size()), m_handedOver(std::move(handedOver))
{
    for (std::promise<CxImage>& picture : m_pictures)
        m_futures.push_back(picture.get_future());
    m_worker = std::thread(
        [this]
        {
            for (size_t i = 0; i < m_paths.size(); ++i)
            {
                CxImage image;
                // After a stop the loop still goes round, and each remaining promise gets an empty
                // CxImage, so a future already taken becomes ready instead of blocking its holder.
                if (!m_stop)
                    LoadImageOfFile(image, m_paths[i]);
                // Handed over before it is marked: whoever is told it is decoded (then, or
                // WhenDecoded at once) must find it ready. A caller that finds it ready first
                // leaves its then here, which runs as it is marked.
                m_pictures[i].set_value(std::move(image));
                if (m_handedOver)
                    m_handedOver(i);
                std::function<void()> then;
                {
                    // The callback is moved out under the lock but runs after it is released, so
                    // it may call WhenDecoded itself without a deadlock.
                    std::lock_guard guard(m_lock);
                    m_decoded[i] = true;
                    then.swap(m_then[i]);
                }
                if (then && !m_stop)
                    then();
            }
        });
}

CPreviewDecoder::~CPreviewDecoder()
{
    // Set before the join, which would otherwise last until every remaining file is decoded.
    m_stop = true;
    m_worker.join();
}

std::future<CxImage> CPreviewDecoder::Take(size_t index)
{
    return index < m_futures.size() ? std::move(m_futures[index]) : std::future<CxImage>();
}

void CPreviewDecoder::WhenDecoded(size_t index, std::function<void()> then)
{
    if (index >= m_paths.size() || !then)
        return;
    {
        std::lock_guard guard(m_lock);
        // Tested under the lock that the worker holds to set the flag and empty the slot, so a
        // callback is either stored in time or run below, never lost. A second callback stored for
        // the same index replaces the first.
        if (!m_decoded[index])
        {
            m_then[index] = std::move(then);
            return;
        }
    }
    then();
}

std::optional<SIZE> CPreviewDecoder::AnnouncedSize(LPCWSTR path)
{
    // The signature, then the header chunk's length, type, width and height.
    static const BYTE kStart[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n',
                                  0,    0,   0,   13,  'I',  'H',  'D',  'R'};
    BYTE head[24] = {};
    CxIOFile file;
    if (!file.Open(path, "rb") || file.Read(head, 1, sizeof head) != sizeof head ||
        std::memcmp(head, kStart, sizeof kStart) != 0)
        return std::nullopt;
    const auto number = [&](int at)
    {
        // Big-endian: 00 00 07 80 gives 1920. Each cast comes before its shift, since a byte of
        // 0x80 or more would not fit a signed int when shifted by 24.
        return (uint32_t(head[at]) << 24) | (uint32_t(head[at + 1]) << 16) | (uint32_t(head[at + 2]) << 8) |
               head[at + 3];
    };
    const uint32_t width = number(16), height = number(20);
    // SIZE holds signed LONGs, so a larger value would come out negative.
    if (width == 0 || height == 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF)
        return std::nullopt;
    return SIZE{static_cast<LONG>(width), static_cast<LONG>(height)};
}
