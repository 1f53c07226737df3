#include "capture/CaptureWorker.h"

CCaptureWorker::~CCaptureWorker()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void CCaptureWorker::Post(std::function<void()> job)
{
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
        if (!m_thread.joinable())
            m_thread = std::thread([this] { Run(); });
    }
    m_changed.notify_all();
}

void CCaptureWorker::WaitIdle()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_jobs.empty() && !m_running; });
}

bool CCaptureWorker::Busy()
{
    std::lock_guard lock(m_mutex);
    return !m_jobs.empty() || m_running;
}

void CCaptureWorker::Run()
{
    std::unique_lock lock(m_mutex);
    for (;;)
    {
        m_changed.wait(lock, [this] { return !m_jobs.empty() || m_stopping; });
        // The queue is emptied before the thread ends: a stop waits for every job.
        if (m_jobs.empty())
            return;
        std::function<void()> job = std::move(m_jobs.front());
        m_jobs.pop_front();
        m_running = true;
        lock.unlock();
        job();
        // What the job held goes before anybody learns that it has run.
        job = nullptr;
        lock.lock();
        m_running = false;
        m_changed.notify_all();
    }
}
