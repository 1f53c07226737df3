/*
 * Keeps the elements of an array item in owning pointers. Copying, encrypting and measuring the
 * array all walk the elements and hand the work to each one.
 */
#include "pdf/writer/PdfArray.h"

namespace PDFExport
{
CPdfArray::CPdfArray(const CPdfArray& other) : CPdfItem(other)
{
    m_items.reserve(other.m_items.size());
    // Null slots are copied as null, so the indexes in the copy match the original.
    for (const auto& item : other.m_items)
        m_items.emplace_back(item ? item->Clone() : nullptr);
}

int CPdfArray::Encrypt(CSecurityHandler* handler, const PdfObjectId* id)
{
    for (const auto& item : m_items)
        if (item && !item->Encrypt(handler, id))
            return 0;
    return 1;
}

size_t CPdfArray::GetSize() const
{
    size_t size = 32;
    // Three booleans of size 16 give 32 + 3 * (4 + 16) = 92.
    for (const auto& item : m_items)
        size += 4 + (item ? item->GetSize() : 0);
    return size;
}

int CPdfArray::Add(const CPdfItem* item)
{
    if (!item)
        return 0;
    std::unique_ptr<CPdfItem> copy(item->Clone());
    m_items.push_back(std::move(copy));
    return 1;
}

int CPdfArray::AddPtr(CPdfItem* item)
{
    if (!item)
        return 0;
    // Owned before push_back, so the item is freed if the vector cannot grow.
    std::unique_ptr<CPdfItem> owned(item);
    m_items.push_back(std::move(owned));
    return 1;
}

CPdfItem* CPdfArray::GetAt(size_t index)
{
    return index < m_items.size() ? m_items[index].get() : nullptr;
}

const CPdfItem* CPdfArray::GetAt(size_t index) const
{
    return index < m_items.size() ? m_items[index].get() : nullptr;
}
} // namespace PDFExport
