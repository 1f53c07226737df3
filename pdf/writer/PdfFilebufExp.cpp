/*
 * Buffers the writer's output and passes it to the temporary file in larger pieces. No put area is
 * set up, so single characters arrive through overflow and blocks through xsputn; both end in Put,
 * which converts line ends in text mode and calls Drain once enough is pending. A write error goes
 * through Fail, which closes the buffer, so later writes are refused until Open succeeds again.
 */
#include "pdf/writer/PdfFilebufExp.h"

#include <algorithm>
#include <cstring>

namespace PDFExport
{
namespace
{
// 65536 bytes: the pending size that triggers a write, and the block size from which binary data
// skips the buffer.
constexpr size_t kDrainSize = 1 << 16;
}

CPdfFilebufExp::~CPdfFilebufExp()
{
    Abort();
}

CPdfFilebufExp* CPdfFilebufExp::Open(std::wstring_view path, bool binary)
{
    if (m_open)
    {
        m_error = ERROR_ALREADY_EXISTS;
        return nullptr;
    }
    m_error = ERROR_SUCCESS;
    m_pending.clear();
    m_stored = 0;
    if (!m_file.Open(path))
    {
        m_error = m_file.error() ? m_file.error() : ERROR_CANTWRITE;
        return nullptr;
    }
    m_open = true;
    m_binary = binary;
    return this;
}

bool CPdfFilebufExp::Fail(DWORD error)
{
    // The first error is kept, since it names the cause.
    if (m_error == ERROR_SUCCESS)
        m_error = error;
    Abort();
    return false;
}

bool CPdfFilebufExp::Drain()
{
    if (m_pending.empty())
        return true;
    if (!m_file.Write(m_pending.data(), m_pending.size()))
        return Fail(m_file.error() ? m_file.error() : ERROR_WRITE_FAULT);
    m_stored += m_pending.size();
    m_pending.clear();
    return true;
}

bool CPdfFilebufExp::Put(const char* bytes, size_t count)
{
    if (!m_open)
        return false;
    if (m_binary && count >= kDrainSize)
    {
        // An image stream goes to the file as it is, not through a copy in the buffer.
        if (!Drain())
            return false;
        if (!m_file.Write(bytes, count))
            return Fail(m_file.error() ? m_file.error() : ERROR_WRITE_FAULT);
        m_stored += count;
        return true;
    }
    if (m_binary)
        m_pending.append(bytes, count);
    else
    {
        // Line ends are converted as bytes enter m_pending, so SetBinary may switch the mode
        // between writes without a drain, and Tell already counts the added CR: "a\nb" counts as
        // 4.
        const char* end = bytes + count;
        while (bytes < end)
        {
            const char* lf =
                static_cast<const char*>(std::memchr(bytes, '\n', static_cast<size_t>(end - bytes)));
            const char* stop = lf ? lf : end;
            m_pending.append(bytes, stop);
            if (lf)
                m_pending.append("\r\n", 2);
            bytes = lf ? lf + 1 : end;
        }
    }
    return m_pending.size() < kDrainSize || Drain();
}

CPdfFilebufExp::int_type CPdfFilebufExp::overflow(int_type ch)
{
    // An eof argument carries no character, so it only asks for a flush.
    if (traits_type::eq_int_type(ch, traits_type::eof()))
        return sync() == 0 ? traits_type::not_eof(ch) : traits_type::eof();
    const char c = traits_type::to_char_type(ch);
    return Put(&c, 1) ? ch : traits_type::eof();
}

std::streamsize CPdfFilebufExp::xsputn(const char* bytes, std::streamsize count)
{
    return count > 0 && Put(bytes, static_cast<size_t>(count)) ? count : 0;
}

int CPdfFilebufExp::sync()
{
    return m_open && Drain() ? 0 : -1;
}

bool CPdfFilebufExp::Commit()
{
    if (!m_open)
        return false;
    if (!Drain())
        return false;
    if (!m_file.Commit())
        return Fail(m_file.error() ? m_file.error() : ERROR_CANTWRITE);
    m_open = false;
    return true;
}

void CPdfFilebufExp::Abort()
{
    m_file.Abort();
    m_open = false;
    m_pending.clear();
}
} // namespace PDFExport
