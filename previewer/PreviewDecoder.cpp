#include "previewer/PreviewDecoder.h"

#include "platform/cximage/CxImageEx.h"

#include <utility>

CPreviewDecoder::CPreviewDecoder(std::vector<CString> paths)
    : m_paths(std::move(paths)), m_pictures(m_paths.size())
{
    for (std::promise<CxImage>& picture : m_pictures)
        m_futures.push_back(picture.get_future());
    m_worker = std::thread(
        [this]
        {
            for (size_t i = 0; i < m_paths.size(); ++i)
            {
                CxImage image;
                if (!m_stop)
                    LoadImageOfFile(image, m_paths[i]);
                m_pictures[i].set_value(std::move(image));
            }
        });
}

CPreviewDecoder::~CPreviewDecoder()
{
    m_stop = true;
    m_worker.join();
}

std::future<CxImage> CPreviewDecoder::Take(size_t index)
{
    return index < m_futures.size() ? std::move(m_futures[index]) : std::future<CxImage>();
}
