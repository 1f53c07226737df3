// A cap on the size of every file this process writes, so that a write stops part-way as on a
// full disk: the size signal is ignored meanwhile, so the write fails rather than the process.
// Lifted, and the signal's handler put back, by Lift or when the object goes.
#pragma once

#include <csignal>
#include <sys/resource.h>

class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes) : m_oldHandler(signal(SIGXFSZ, SIG_IGN))
    {
        if (getrlimit(RLIMIT_FSIZE, &m_saved) != 0)
            return;
        struct rlimit small = m_saved;
        small.rlim_cur = bytes;
        m_holds = setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    ~FileSizeLimit() { Lift(); }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    bool Holds() const { return m_holds; }
    void Lift()
    {
        if (m_holds)
            setrlimit(RLIMIT_FSIZE, &m_saved);
        m_holds = false;
        if (m_oldHandler != SIG_ERR)
            signal(SIGXFSZ, m_oldHandler);
        m_oldHandler = SIG_ERR;
    }

private:
    struct rlimit m_saved = {};
    bool m_holds = false;
    sighandler_t m_oldHandler;
};
