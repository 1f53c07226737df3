// The object table of one document: owns every indirect object (and with them every item)
// and the number pool, and implements IPdfObjectDataBase over them. Nothing is ever
// removed or renumbered. Used by one thread; no lock.
#pragma once

#include "pdf/writer/PdfObjectDataBase.h"
#include "pdf/writer/PdfObjectNumberPool.h"

#include <memory>

namespace PDFExport
{
class CPdfObjectTable : public IPdfObjectDataBase
{
public:
    // Takes ownership of pool; without one the table numbers from the document pool
    // (1, 99999).
    explicit CPdfObjectTable(PdfObjectNumberPool* pool = nullptr);
    CPdfObjectTable(const CPdfObjectTable&) = delete;
    CPdfObjectTable& operator=(const CPdfObjectTable&) = delete;
    ~CPdfObjectTable() override;

    CPdfObject* AddObject() override;
    CPdfObject* AddObjectCopy(const CPdfObject& object) override;
    CPdfObject* GetObject(const PdfObjectId& id) override { return GetObject(id.number, id.generation); }
    CPdfObject* GetObject(uint32_t number, uint32_t generation) override;
    CPdfItem* Resolve(CPdfItem* item) override;
    CPdfObjectReference MakeReference(const CPdfObject& object) const override;
    const PdfObjectMap& GetObjects() const override { return m_objects; }
    PdfObjectMap& GetObjects() override { return m_objects; }

private:
    std::unique_ptr<PdfObjectNumberPool> m_pool;
    PdfObjectMap m_objects;
};
} // namespace PDFExport
