// CCaptureWorker: one thread of the collection's that does the slow part of storing a capture
// (its small copies, the encoding and the writing of its source file) in the order the jobs
// were posted, so that the capture joins the collection without waiting for them.
//
// Jobs never touch items or windows: each holds what it works on and leaves its results in
// state of its own that the item reads (ImageItem.h). The thread starts with the first job.
// Destroying the worker waits for every job posted, so nothing asked for is lost at exit.
// Post, WaitIdle and Busy: the main thread.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class CCaptureWorker
{
public:
    CCaptureWorker() = default;
    ~CCaptureWorker();
    CCaptureWorker(const CCaptureWorker&) = delete;
    CCaptureWorker& operator=(const CCaptureWorker&) = delete;

    void Post(std::function<void()> job);
    // Returns once every job posted before has run.
    void WaitIdle();
    // Whether a job waits or runs.
    bool Busy();

private:
    void Run();

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::function<void()>> m_jobs;
    bool m_running = false;
    bool m_stopping = false;
    std::thread m_thread;
};
