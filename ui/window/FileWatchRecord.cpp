/*
 * Watches one file on a thread of its own and tells an event handler through queued events. Start
 * notes the last write time, opens the wait and launches FileWatcherThreadProc, which reports
 * state 1 for a new write time and 2 when it can watch no longer. The thread uses both record and
 * target, so they must live until StopAndJoin has returned.
 */
#include "ui/window/FileWatchRecord.h"

#include "ui/window/SnapcrestToolBar.h"

#include "capture/CommandLineFiles.h"

#include "platform/win32/headless/Path.h"

namespace
{
long NextSerial()
{
    static long serial = 0;
    return ++serial;
}

void Report(FileWatchRecord* record, wxEvtHandler* target, int state)
{
    record->state = state;
    wxCommandEvent event(wxEVT_EDITED_FILE_CHANGED, 0);
    event.SetClientData(record);
    event.SetInt(state);
    event.SetExtraLong(record->serial);
    // wxQueueEvent can be called from the watcher thread; it takes ownership of the heap copy.
    wxQueueEvent(target, event.Clone());
}
} // namespace

FileWatchRecord::FileWatchRecord(const std::wstring& watched, CImageItem* watchedItem)
    : path(watched), item(watchedItem), serial(NextSerial())
{
}

FileWatchRecord::~FileWatchRecord()
{
    StopAndJoin();
}

void FileWatchRecord::Start(wxEvtHandler* target, HANDLE process, unsigned long long written)
{
    if (!target || !PathFileExistsW(path.c_str()) || snap::PathFileName(path).empty())
        return;
    // A time passed in makes earlier changes count: with 100 given and the file already at 120,
    // the thread reports state 1 at once.
    lastWrite = written ? written : GetFileLastWriteTime(path.c_str());
    opened = wait.Open(path, process) != FALSE;
    // Assigning over a thread that is still joinable ends the program, so StopAndJoin must come
    // before another Start.
    thread = std::thread([this, target] { FileWatcherThreadProc(this, target); });
}

void FileWatchRecord::StopAndJoin()
{
    // Stop must precede join, as it is what makes a pending Wait return Stopped.
    wait.Stop();
    if (thread.joinable())
        thread.join();
}

int FileWatcherThreadProc(FileWatchRecord* record, wxEvtHandler* target)
{
    if (!record || !target)
        return 0;
    ULONGLONG stored = record->lastWrite;
    if (!record->opened)
    {
        Report(record, target, 2);
        return 0;
    }
    // Written before the watch was open: a change all the same.
    if (const ULONGLONG now = GetFileLastWriteTime(record->path.c_str()); now != stored)
    {
        Report(record, target, 1);
        stored = now;
    }
    for (;;)
    {
        switch (record->wait.Wait())
        {
        case snap::CFileChangeWait::Result::Written:
        {
            const ULONGLONG now = GetFileLastWriteTime(record->path.c_str());
            // A notice that leaves the write time unchanged is not reported.
            if (now != stored)
            {
                Report(record, target, 1);
                stored = now;
            }
            break;
        }
        case snap::CFileChangeWait::Result::ProcessEnded:
            Report(record, target, 2);
            return 1;
        case snap::CFileChangeWait::Result::Stopped:
            return 0;
        case snap::CFileChangeWait::Result::Failed:
            Report(record, target, 2);
            return 0;
        }
    }
}
