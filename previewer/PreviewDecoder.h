// CPreviewDecoder: the previewer's pictures decoded on a worker thread of their own, in the
// order given, while wx starts and the windows are made and shown on the GUI thread: decoding
// a large capture takes about as long as all of that together, so the two overlap rather than
// add up. Each picture is decoded as LoadImageOfFile does (its format found from the content,
// one read of the file); one that cannot be decoded comes out invalid.
//
// Take hands picture i over once, as a future that becomes ready when it is decoded (a second
// Take of the same index, or one out of range, is an invalid future). WhenDecoded(i, then)
// runs then once picture i is decoded: on the worker, or at once on the caller's thread when it
// already is; then must be quick and touch no window (post to it). A picture counts as decoded
// only once its future is ready, so then always finds it there. The destructor waits for
// the worker to finish the picture it is on and skips the rest; a then not yet run never runs.
//
// AnnouncedSize reads the size that a PNG file's header gives, so that a window can take its
// size before the picture is decoded; nothing for other formats and for files it cannot read.
// The decoded picture is what counts: a file whose data are damaged comes out invalid all the
// same.
#pragma once

#include "platform/cximage/CxImage.h"
#include "platform/win32/headless/CString.h"

#include <atomic>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class CPreviewDecoder
{
public:
    // handedOver (for tests) runs on the worker with i between handing picture i over and
    // counting it decoded.
    explicit CPreviewDecoder(std::vector<CString> paths, std::function<void(size_t)> handedOver = {});
    ~CPreviewDecoder();
    CPreviewDecoder(const CPreviewDecoder&) = delete;
    CPreviewDecoder& operator=(const CPreviewDecoder&) = delete;

    std::future<CxImage> Take(size_t index);
    void WhenDecoded(size_t index, std::function<void()> then);

    static std::optional<SIZE> AnnouncedSize(LPCWSTR path);

private:
    std::vector<CString> m_paths;
    std::vector<std::promise<CxImage>> m_pictures;
    std::vector<std::future<CxImage>> m_futures;
    std::mutex m_lock;
    // Under m_lock: which pictures are decoded, and what runs when one is.
    std::vector<bool> m_decoded;
    std::vector<std::function<void()>> m_then;
    std::function<void(size_t)> m_handedOver;
    std::atomic<bool> m_stop{false};
    std::thread m_worker;
};
