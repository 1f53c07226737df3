// A gate that holds a worker thread at a point of the test's choosing: the worker calls Pass,
// which waits until the test has done what it does meanwhile and called Open. Arrived waits
// for the worker to reach the gate, with the two-minute bound of the tests.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace snaptest
{
class ThreadGate
{
public:
    void Pass()
    {
        std::unique_lock hold(m_lock);
        m_arrived = true;
        m_changed.notify_all();
        m_changed.wait(hold, [this] { return m_open; });
    }
    bool Arrived()
    {
        std::unique_lock hold(m_lock);
        return m_changed.wait_for(hold, std::chrono::minutes(2), [this] { return m_arrived; });
    }
    void Open()
    {
        std::lock_guard hold(m_lock);
        m_open = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_arrived = false;
    bool m_open = false;
};
} // namespace snaptest
