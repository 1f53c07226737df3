// A dictionary item: an ordered map from key name to owned item. Entries are kept, and
// written, in key order (bytes compared unsigned, shorter first on a common prefix), never
// in the order they were stored.
#pragma once

#include "pdf/writer/PdfItem.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace PDFExport
{
class CPdfDictionary : public CPdfItem, public IPdfEncryptExp
{
public:
    using Entries = std::map<std::string, std::unique_ptr<CPdfItem>, std::less<>>;

    CPdfDictionary() : CPdfItem(kPdfKindDictionary) {}
    CPdfDictionary(const CPdfDictionary& other);
    CPdfDictionary& operator=(const CPdfDictionary&) = delete;

    CPdfItem* Clone() const override { return new CPdfDictionary(*this); }
    // Passes the call on to every value in key order; the first failure ends it with 0.
    int Encrypt(CSecurityHandler* handler, const PdfObjectId* id) override;
    size_t GetSize() const override;

    // Stores a clone of item under key, deleting an earlier value. The caller keeps item.
    // 1, or 0 for a null item or a failure; on failure the dictionary is as it was.
    int SetItem(std::string_view key, const CPdfItem* item);
    // Removes an earlier value, then stores item itself (the dictionary owns it from now
    // on; on failure it is deleted). A null item just removes the key. 1, or 0 on failure.
    int SetItemPtr(std::string_view key, CPdfItem* item);
    // The value under key (still owned by the dictionary), or null.
    CPdfItem* GetItem(std::string_view key);
    const CPdfItem* GetItem(std::string_view key) const;

    size_t GetCount() const { return m_entries.size(); }
    Entries::const_iterator begin() const { return m_entries.begin(); }
    Entries::const_iterator end() const { return m_entries.end(); }

private:
    Entries m_entries;
};

// The bytes of the dictionary's "Name" entry when it is a name; empty otherwise (also for
// a null dictionary).
std::string GetNameEntry(const CPdfDictionary* dictionary);
} // namespace PDFExport
