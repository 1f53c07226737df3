// CImageBlob: the encoded bytes of one small picture of the collection file, immutable, either
// a piece of the file's bytes as they were read (shared with the other pictures of that file,
// which stay in memory as long as any blob refers to them) or a block of its own. A start with
// many captures then keeps their pictures where the read put them, rather than copy each onto
// the heap, whose fresh pages are the slow part.
//
// Copies share the bytes. Any thread may read a blob; one that is changed (assigned, cleared)
// is the caller's to guard.
#pragma once

#include "platform/win32/headless/WinTypes.h"

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

class CImageBlob
{
public:
    CImageBlob() = default;
    // Bytes of its own.
    explicit CImageBlob(std::vector<BYTE> bytes)
    {
        if (bytes.empty())
            return;
        auto own = std::make_shared<const std::vector<BYTE>>(std::move(bytes));
        m_size = own->size();
        m_data = std::shared_ptr<const BYTE>(own, own->data());
    }
    // The size bytes at data inside the block that holder keeps alive (a file's bytes read
    // whole); the block lives at least as long as this blob and its copies.
    CImageBlob(std::shared_ptr<const void> holder, const BYTE* data, size_t size)
        : m_data(size ? std::shared_ptr<const BYTE>(std::move(holder), data) : nullptr), m_size(size)
    {
    }

    const BYTE* data() const { return m_data.get(); }
    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    // Lets go of the bytes (and of the block, when this was its last blob).
    void clear()
    {
        m_data.reset();
        m_size = 0;
    }

private:
    std::shared_ptr<const BYTE> m_data;
    size_t m_size = 0;
};
