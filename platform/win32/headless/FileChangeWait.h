// Waiting for another program to write one file: the stand-in for a folder change
// notification with the process wait beside it, as a watcher thread uses them.
//
// CFileChangeWait watches the folder of one path (not its subfolders) for that file name
// being closed after writing or renamed onto (editors save either way), and, when a process
// handle is given, for that process to end. Wait blocks the calling thread without using any
// CPU time until one of them happens or Stop is called; it reports a write before an ended
// process, so a program that saves and quits at once is seen saving first. Events for other
// names in the folder are drained and never reported.
//
// Ownership: the process handle stays the caller's (the wait keeps its own claim on the
// process, so the handle may be closed meanwhile). Threads: Open and Wait on one thread (the
// watcher's); Stop from any thread, before or during a Wait, and every later Wait returns
// Stopped at once. Destroy only after the waiting thread has returned from Wait.
#pragma once

#include "platform/win32/headless/WinTypes.h"

#include <string>

namespace snap
{
class CFileChangeWait
{
public:
    enum class Result
    {
        Written,      // the file was closed after writing, or renamed onto its name
        ProcessEnded, // the watched process has ended
        Stopped,      // Stop was called
        Failed,       // the folder can no longer be watched
    };

    // The stop signal is made here, so Stop works also before Open.
    CFileChangeWait();
    ~CFileChangeWait();
    CFileChangeWait(const CFileChangeWait&) = delete;
    CFileChangeWait& operator=(const CFileChangeWait&) = delete;

    // Starts watching the folder of path for its file name; process may be null. FALSE with
    // the last error when the path has no file name, the folder cannot be watched or the
    // process handle is no open process.
    BOOL Open(const std::wstring& path, HANDLE process);
    Result Wait();
    void Stop();

private:
    int m_notify = -1;
    int m_process = -1;
    int m_stop = -1;
    bool m_processEnded = false;
    std::string m_name;
};
} // namespace snap
