// CCollectionSaver: writes the collection file again soon after each change, so that a crash
// or a kill loses at most the last second of changes.
//
// Changes (CImageCache::MarkChanged) are gathered: the file is written at most once a second,
// the first change after a quiet second a moment later (so that one command that changes
// several items writes once). The bytes are made on the GUI thread, where the items live (a
// save encodes only pictures that changed, ImageCache.h); the atomic write, whose flushes are
// the slow part, runs on a worker thread. A failed write goes to the collection's failure
// handler on the GUI thread, and the changes stay pending for the next write. Without a new
// change that write waits twice as long after each failure in a row (1 s, 2 s, 4 s, up to
// kMaxPauseMs), so a full or read-only disk is not hammered; a change tries again at the usual
// pace, and a write that succeeds ends the pause.
//
// Finish (the exit, the session's end) waits for a write in flight, then writes the file on
// the calling thread only when it does not hold the collection yet: a change since the last
// write that succeeded, or a load that did not keep the file as it was
// (CImageCache::LoadedAsWritten). So the session's end and the exit after it write once, and
// an exit with nothing changed writes nothing. No write is started after it until the next
// change.
//
// GUI thread only (the worker touches only its bytes and path).
#pragma once

#include "capture/ImageCache.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

class CCollectionSaver
{
public:
    static constexpr int kIntervalMs = 1000;
    // How long after the first change of a quiet second the file is written.
    static constexpr int kGatherMs = 50;
    // The longest wait before a failed write is tried again.
    static constexpr int kMaxPauseMs = 60000;

    // Becomes the collection's change handler.
    explicit CCollectionSaver(CImageCache& cache);
    // Waits for a write in flight; writes nothing more.
    ~CCollectionSaver();
    CCollectionSaver(const CCollectionSaver&) = delete;
    CCollectionSaver& operator=(const CCollectionSaver&) = delete;

    void OnChanged();
    // Waits for a write in flight, then saves (CImageCache::Save) what the file does not hold
    // yet: the save's result, 0 when nothing needed writing.
    int Finish();
    // Whether changes wait to be written or a write is in flight.
    bool IsBusy() const { return m_pending || m_writing; }

private:
    class Timer;
    void OnTimer();
    void WriteWhatChanged();
    void Arm(int milliseconds);
    // Joins the finished worker and tells its failure.
    void CollectWrite();

    CImageCache& m_cache;
    std::unique_ptr<Timer> m_timer;
    bool m_pending = false;
    bool m_writing = false;
    // Whether the file may not hold the collection as it is: set by each change, cleared by a
    // write that succeeded with no change after its bytes were made.
    bool m_unsaved = true;
    std::chrono::steady_clock::time_point m_lastWrite{};
    std::thread m_worker;
    std::atomic<bool> m_done{false};
    bool m_failed = false;
    DWORD m_error = 0;
    // Writes that failed in a row, and whether the timer waits out the pause after them.
    int m_failures = 0;
    bool m_pausing = false;
};
