// CPreviewDecoder: the previewer's pictures decoded on a worker thread of their own, in the
// order given, while wx starts and the windows are made on the GUI thread: decoding a large
// capture takes about as long as all of that together, so the two overlap rather than add up.
// Each picture is decoded as LoadImageOfFile does (its format found from the content, one
// read of the file); one that cannot be decoded comes out invalid.
//
// Take hands picture i over once, as a future that becomes ready when it is decoded (a second
// Take of the same index, or one out of range, is an invalid future). The worker touches no
// window. The destructor waits for it to finish the picture it is on and skips the rest.
#pragma once

#include "platform/cximage/CxImage.h"
#include "platform/win32/CString.h"

#include <atomic>
#include <future>
#include <thread>
#include <vector>

class CPreviewDecoder
{
public:
    explicit CPreviewDecoder(std::vector<CString> paths);
    ~CPreviewDecoder();
    CPreviewDecoder(const CPreviewDecoder&) = delete;
    CPreviewDecoder& operator=(const CPreviewDecoder&) = delete;

    std::future<CxImage> Take(size_t index);

private:
    std::vector<CString> m_paths;
    std::vector<std::promise<CxImage>> m_pictures;
    std::vector<std::future<CxImage>> m_futures;
    std::atomic<bool> m_stop{false};
    std::thread m_worker;
};
