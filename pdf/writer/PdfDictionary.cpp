/*
 * Stores owned values under their keys and passes cloning, encryption and sizing on to them.
 * SetItem works on a clone while SetItemPtr adopts the caller's item, and both turn exceptions
 * into 0. GetItem lends a pointer that ends with its entry, so it must not be used after that key
 * is set again or removed.
 */
#include "pdf/writer/PdfDictionary.h"

#include "pdf/writer/PdfNamedObject.h"

#include <new>

namespace PDFExport
{
CPdfDictionary::CPdfDictionary(const CPdfDictionary& other) : CPdfItem(other)
{
    for (const auto& [key, value] : other.m_entries)
        m_entries.emplace(key, value ? value->Clone() : nullptr);
}

int CPdfDictionary::Encrypt(CSecurityHandler* handler, const PdfObjectId* id)
{
    // Nothing is rolled back on failure: values before the failing one stay encrypted. Null values
    // are passed over.
    for (const auto& entry : m_entries)
        if (entry.second && !entry.second->Encrypt(handler, id))
            return 0;
    return 1;
}

size_t CPdfDictionary::GetSize() const
{
    // Fixed amounts of 28 for the dictionary and 44 per entry, plus the values: one value of size
    // 10 and one null value give 28 + 54 + 44 = 126.
    size_t size = 28;
    for (const auto& entry : m_entries)
        size += 44 + (entry.second ? entry.second->GetSize() : 0);
    return size;
}

int CPdfDictionary::SetItem(std::string_view key, const CPdfItem* item)
{
    if (!item)
        return 0;
    try
    {
        // Cloned before the map is touched, so a failing clone changes nothing, and item may even
        // be the value now stored under this key.
        std::unique_ptr<CPdfItem> copy(item->Clone());
        auto it = m_entries.find(key);
        if (it == m_entries.end())
            m_entries.emplace(std::string(key), std::move(copy));
        else
            it->second = std::move(copy);
        return 1;
    }
    catch (...)
    {
        return 0;
    }
}

int CPdfDictionary::SetItemPtr(std::string_view key, CPdfItem* item)
{
    // Ownership is taken before anything can throw, so every way out either stores the item or
    // deletes it. The item must therefore not have another owner.
    std::unique_ptr<CPdfItem> owned(item);
    try
    {
        auto it = m_entries.find(key);
        if (!owned)
        {
            if (it != m_entries.end())
                m_entries.erase(it);
        }
        else if (it == m_entries.end())
            m_entries.emplace(std::string(key), std::move(owned));
        else
            it->second = std::move(owned);
        return 1;
    }
    catch (...)
    {
        return 0;
    }
}

CPdfItem* CPdfDictionary::GetItem(std::string_view key)
{
    auto it = m_entries.find(key);
    return it == m_entries.end() ? nullptr : it->second.get();
}

const CPdfItem* CPdfDictionary::GetItem(std::string_view key) const
{
    auto it = m_entries.find(key);
    return it == m_entries.end() ? nullptr : it->second.get();
}

std::string GetNameEntry(const CPdfDictionary* dictionary)
{
    if (!dictionary)
        return {};
    const CPdfNamedObject* name = PdfItemAsName(dictionary->GetItem("Name"));
    return name ? name->GetName() : std::string();
}
} // namespace PDFExport
