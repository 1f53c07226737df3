// An indirect object: object number, generation and the owned item it holds (usually a
// dictionary or a stream). The object table numbers it; the writer writes it as
// "n g obj ... endobj".
#pragma once

#include "pdf/writer/PdfItem.h"

#include <memory>

namespace PDFExport
{
class CPdfObject : public CPdfItem
{
public:
    CPdfObject() : CPdfItem(kPdfKindObject) {}
    CPdfObject(uint32_t number, uint32_t generation)
        : CPdfItem(kPdfKindObject), m_number(number), m_generation(generation)
    {
    }
    // Copies number and generation and clones the item.
    CPdfObject(const CPdfObject& other);
    CPdfObject& operator=(const CPdfObject&) = delete;

    CPdfItem* Clone() const override { return new CPdfObject(*this); }
    size_t GetSize() const override { return 24 + (m_item ? m_item->GetSize() : 0); }

    uint32_t GetNumber() const { return m_number; }
    uint32_t GetGeneration() const { return m_generation; }
    PdfObjectId GetId() const { return {m_number, m_generation}; }
    void SetNumber(uint32_t number) { m_number = number; }
    void SetGeneration(uint32_t generation) { m_generation = generation; }

    CPdfItem* GetItem() { return m_item.get(); }
    const CPdfItem* GetItem() const { return m_item.get(); }
    // Deletes the earlier item and takes ownership of item (may be null).
    void SetItem(CPdfItem* item) { m_item.reset(item); }

private:
    uint32_t m_number = 0;
    uint32_t m_generation = 0;
    std::unique_ptr<CPdfItem> m_item;
};
} // namespace PDFExport
