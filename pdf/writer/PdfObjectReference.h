// An indirect reference "n g R", with the object table to resolve it through (not owned,
// may be null; references made by the table's MakeReference carry none).
#pragma once

#include "pdf/writer/PdfItem.h"

namespace PDFExport
{
class CPdfObject;
class IPdfObjectDataBase;

class CPdfObjectReference : public CPdfItem
{
public:
    CPdfObjectReference() : CPdfItem(kPdfKindReference) {}
    CPdfObjectReference(uint32_t number, uint32_t generation, IPdfObjectDataBase* table = nullptr)
        : CPdfItem(kPdfKindReference), m_number(number), m_generation(generation), m_table(table)
    {
    }
    CPdfObjectReference(const CPdfObjectReference&) = default;
    CPdfObjectReference& operator=(const CPdfObjectReference&) = default;

    CPdfItem* Clone() const override { return new CPdfObjectReference(*this); }
    size_t GetSize() const override { return 24; }

    // The referenced object from the table; null without a table or when it has none.
    // Never throws.
    CPdfObject* Resolve() const;

    uint32_t m_number = 0;
    uint32_t m_generation = 0;
    IPdfObjectDataBase* m_table = nullptr;
};
} // namespace PDFExport
