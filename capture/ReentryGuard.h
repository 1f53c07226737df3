// CReentryGuard: lets one capture command run at a time. Each command guards the capture
// engine's active-command word (0 while no command runs, the running command's number
// otherwise): it makes a guard on the word, asks TryAcquire with its own number and returns
// at once when that fails; leaving the scope, by return or by exception, sets the word back
// to 0, but only for the guard that set it.
//
// The word is borrowed and must outlive the guard. Main thread only: acquiring is a plain
// test and store, not an atomic exchange.
#pragma once

#include "platform/win32/headless/WinTypes.h"

class CReentryGuard
{
public:
    explicit CReentryGuard(LONG* word) : m_word(word) {}
    ~CReentryGuard()
    {
        if (m_word)
            *m_word = 0;
    }
    CReentryGuard(const CReentryGuard&) = delete;
    CReentryGuard& operator=(const CReentryGuard&) = delete;

    // TRUE when the word was 0: it now holds value. Otherwise FALSE, the word is left alone
    // and the guard lets go of it, so that its end changes nothing.
    BOOL TryAcquire(LONG value)
    {
        if (m_word && *m_word == 0)
        {
            *m_word = value;
            return TRUE;
        }
        m_word = nullptr;
        return FALSE;
    }

private:
    LONG* m_word;
};
