// One file handed to an outside program (image editor, add-in, external viewer) and the
// thread that watches it for the toolbar window.
//
// The watcher thread blocks (no CPU time) until the program writes the file, the program
// ends, or the window stops it (CFileChangeWait). For each write that changes the file's
// last-write time it sets state 1 and queues wxEVT_EDITED_FILE_CHANGED with int 1 on the
// target; when the program ends or the folder can no longer be watched it sets state 2,
// queues the event with int 2 and ends. The event carries the state it reports, so a write
// and the program's end in quick succession arrive as two events in that order, whatever
// the state is by the time they are handled. Client data is the record, the extra long its
// serial number: a handler looks the record up by both, so an event of a record that is gone
// is recognised.
//
// Ownership: the toolbar window creates, owns and deletes records on the GUI thread, and
// deletes one only after Stop and Join. The item is borrowed (compare it, do not use it,
// before checking that it is still in the collection). The process handle stays the
// caller's: Start takes a claim of its own on the process (so one program handed several
// files is watched by each record), and the caller may close the handle afterwards. The
// thread writes only state and queues events.
#pragma once

#include "platform/win32/headless/FileChangeWait.h"
#include "platform/win32/headless/WinTypes.h"

#include <atomic>
#include <string>
#include <thread>

class CImageItem;
class wxEvtHandler;

struct FileWatchRecord
{
    FileWatchRecord(const std::wstring& watched, CImageItem* watchedItem);
    ~FileWatchRecord();
    FileWatchRecord(const FileWatchRecord&) = delete;
    FileWatchRecord& operator=(const FileWatchRecord&) = delete;

    // Opens the watch (of the process too, when given) and starts the thread, which reports
    // to target. written is the file's last-write time when it was handed over (0: read it
    // now): a file already changed since then is reported at once, so a program that saved
    // before the watch was open is not missed. A file that does not exist starts no thread.
    void Start(wxEvtHandler* target, HANDLE process, unsigned long long written = 0);
    // Asks the thread to end and waits for it; nothing when it was never started.
    void StopAndJoin();

    std::wstring path;
    CImageItem* item;
    std::atomic<int> state{0};
    long serial;
    bool opened = false;
    unsigned long long lastWrite = 0;
    std::thread thread;
    snap::CFileChangeWait wait;
};

// The watcher thread's body; its exit code (1 when the program ended, else 0).
int FileWatcherThreadProc(FileWatchRecord* record, wxEvtHandler* target);
