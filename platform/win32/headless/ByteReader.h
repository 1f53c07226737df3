// A bounded reader of a byte range from outside (files, blocks of other processes): every
// read checks what is left; a read past the end puts the reader into a failed state, in
// which every later read fails too (values then read as 0). The bytes are borrowed.
#pragma once

#include "platform/win32/headless/WinTypes.h"

#include <cstddef>

namespace snap
{
// Reads fields from a byte range; every read checks what is left and sets the failed
// flag instead of reading past the end (the value is then 0).
class ByteReader
{
public:
    ByteReader(const BYTE* data, size_t size) : m_data(data), m_size(size) {}

    bool Failed() const { return m_failed; }
    size_t Pos() const { return m_pos; }
    size_t Left() const { return m_pos < m_size ? m_size - m_pos : 0; }
    bool Seek(size_t pos)
    {
        if (pos > m_size)
            return Fail();
        m_pos = pos;
        return true;
    }
    bool Skip(size_t n) { return n <= Left() ? (m_pos += n, true) : Fail(); }
    // Pointer to the next n bytes, or null (and failed) when fewer are left.
    const BYTE* Take(size_t n)
    {
        if (m_failed || n > Left())
        {
            Fail();
            return nullptr;
        }
        const BYTE* p = m_data + m_pos;
        m_pos += n;
        return p;
    }
    BYTE U8()
    {
        const BYTE* p = Take(1);
        return p ? p[0] : 0;
    }
    WORD U16LE()
    {
        const BYTE* p = Take(2);
        return p ? static_cast<WORD>(p[0] | (p[1] << 8)) : 0;
    }
    WORD U16BE()
    {
        const BYTE* p = Take(2);
        return p ? static_cast<WORD>((p[0] << 8) | p[1]) : 0;
    }
    DWORD U32LE()
    {
        const BYTE* p = Take(4);
        return p ? DWORD(p[0]) | (DWORD(p[1]) << 8) | (DWORD(p[2]) << 16) | (DWORD(p[3]) << 24) : 0;
    }
    DWORD U32BE()
    {
        const BYTE* p = Take(4);
        return p ? (DWORD(p[0]) << 24) | (DWORD(p[1]) << 16) | (DWORD(p[2]) << 8) | DWORD(p[3]) : 0;
    }

    // Puts the reader into its failed state, as a read past the end does.
    bool Fail()
    {
        m_failed = true;
        return false;
    }

private:
    const BYTE* m_data;
    size_t m_size;
    size_t m_pos = 0;
    bool m_failed = false;
};
} // namespace snap
