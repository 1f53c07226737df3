/*
 * Runs the background save as a state machine on one one-shot timer. A change arms the timer; its
 * tick either starts a worker with bytes built on the GUI thread, or polls the running worker and
 * joins it once done. m_pending marks changes the next write must carry, while m_unsaved stays set
 * until a write covers them, and Finish goes by it.
 */
#include "capture/CollectionSaver.h"

#include <algorithm>
#include <wx/timer.h>

class CCollectionSaver::Timer : public wxTimer
{
public:
    explicit Timer(CCollectionSaver& saver) : m_saver(saver) {}
    void Notify() override { m_saver.OnTimer(); }

private:
    CCollectionSaver& m_saver;
};

CCollectionSaver::CCollectionSaver(CImageCache& cache)
    : m_cache(cache), m_timer(std::make_unique<Timer>(*this)), m_unsaved(!cache.LoadedAsWritten())
{
    m_cache.SetChangeHandler([this] { OnChanged(); });
}

CCollectionSaver::~CCollectionSaver()
{
    // The handler goes first so that no change can arm the timer again; destroying a thread that
    // is still joinable would end the process.
    m_cache.SetChangeHandler(nullptr);
    m_timer->Stop();
    if (m_worker.joinable())
        m_worker.join();
}

void CCollectionSaver::Arm(int milliseconds)
{
    m_pausing = false;
    m_timer->StartOnce(std::max(1, milliseconds));
}

void CCollectionSaver::OnChanged()
{
    m_pending = true;
    m_unsaved = true;
    if (m_writing || (m_timer->IsRunning() && !m_pausing))
        return;
    const auto since =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - m_lastWrite);
    // A change 300 ms after the last write began waits 700 ms, one after 5 s only 50 ms. Capping
    // the elapsed time before the cast keeps it within int.
    Arm(std::max<int>(kGatherMs, kIntervalMs - int(std::min<long long>(since.count(), kIntervalMs))));
}

void CCollectionSaver::CollectWrite()
{
    m_worker.join();
    m_writing = false;
    if (m_failed)
    {
        // What was to be written still is.
        ++m_failures;
        m_pending = true;
        m_cache.ReportWriteFailure(m_error);
    }
    else
    {
        m_failures = 0;
        if (!m_pending)
            m_unsaved = false;
    }
}

void CCollectionSaver::OnTimer()
{
    WriteWhatChanged();
}

void CCollectionSaver::WriteWhatChanged()
{
    if (m_writing)
    {
        if (!m_done)
        {
            Arm(kGatherMs);
            return;
        }
        CollectWrite();
        if (m_pending && !m_timer->IsRunning())
        {
            if (m_failures == 0)
                Arm(kIntervalMs);
            else
            {
                // Failures 1, 2 and 3 wait 1000, 2000 and 4000 ms; the seventh gives 64000, cut to
                // 60000. The cap on the shift prevents overflow.
                Arm(std::min(kMaxPauseMs, kIntervalMs << std::min(m_failures - 1, 6)));
                // Arm clears this flag, so it is set afterwards.
                m_pausing = true;
            }
        }
        return;
    }
    if (!m_pending)
        return;
    std::vector<BYTE> bytes;
    if (m_cache.GetFilePath().IsEmpty() || !m_cache.BuildFileBytes(bytes))
    {
        m_pending = false;
        m_unsaved = m_cache.Save() != 0; // says why
        return;
    }
    // Cleared before the worker starts, so a change during the write sets it again and gets its
    // own write.
    m_pending = false;
    m_writing = true;
    m_done = false;
    m_failed = false;
    m_lastWrite = std::chrono::steady_clock::now();
    m_worker = std::thread(
        [this, path = m_cache.GetFilePath(), bytes = std::move(bytes)]
        {
            DWORD error = 0;
            m_failed = !CImageCache::WriteFileBytes(path, bytes, error);
            m_error = error;
            m_done = true;
        });
    Arm(kGatherMs);
}

int CCollectionSaver::Finish()
{
    m_timer->Stop();
    if (m_writing)
    {
        // A failure of that write needs no word: the save below writes it all again.
        m_worker.join();
        m_writing = false;
        if (!m_failed && !m_pending)
            m_unsaved = false;
    }
    // From here m_unsaved alone decides whether the file is written.
    m_pending = false;
    if (!m_unsaved)
    {
        m_cache.TellKeptWorkerFailures();
        return 0;
    }
    const int result = m_cache.Save();
    m_unsaved = result != 0;
    return result;
}
