// An array item: a sequence of owned items.
#pragma once

#include "pdf/writer/PdfItem.h"

#include <memory>
#include <vector>

namespace PDFExport
{
class CPdfArray : public CPdfItem, public IPdfEncryptExp
{
public:
    CPdfArray() : CPdfItem(kPdfKindArray) {}
    CPdfArray(const CPdfArray& other);
    CPdfArray& operator=(const CPdfArray&) = delete;

    CPdfItem* Clone() const override { return new CPdfArray(*this); }
    // Passes the call on to every element; the first failure ends it with 0.
    int Encrypt(CSecurityHandler* handler, const PdfObjectId* id) override;
    size_t GetSize() const override;

    // Appends a clone; the caller keeps item. A null item is refused (0).
    int Add(const CPdfItem* item);
    // Appends item itself; the array owns it from now on. A null item is refused (0).
    int AddPtr(CPdfItem* item);

    size_t GetCount() const { return m_items.size(); }
    // The element (still owned by the array), or null for an index past the end.
    CPdfItem* GetAt(size_t index);
    const CPdfItem* GetAt(size_t index) const;

private:
    std::vector<std::unique_ptr<CPdfItem>> m_items;
};
} // namespace PDFExport
