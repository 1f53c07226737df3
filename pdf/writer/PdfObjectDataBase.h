// The object table as the rest of the writer sees it: numbered indirect objects, lookup
// by number and generation, resolution of references, iteration in number order.
#pragma once

#include "pdf/writer/PdfObject.h"
#include "pdf/writer/PdfObjectReference.h"

#include <map>
#include <utility>

namespace PDFExport
{
// Objects by (number, generation), ascending. Map nodes never move, so pointers to the
// stored objects stay valid until the table is destroyed.
using PdfObjectMap = std::map<std::pair<uint32_t, uint32_t>, CPdfObject>;

class IPdfObjectDataBase
{
public:
    virtual ~IPdfObjectDataBase() = default;

    // A new empty object (no item) numbered from the pool, generation 0; the caller fills
    // its item, which the object owns.
    virtual CPdfObject* AddObject() = 0;
    // Stores a copy of object (item cloned) unless its number and generation are taken;
    // the stored copy, or null when taken.
    virtual CPdfObject* AddObjectCopy(const CPdfObject& object) = 0;
    // The stored object with exactly that number and generation, or null.
    virtual CPdfObject* GetObject(const PdfObjectId& id) = 0;
    virtual CPdfObject* GetObject(uint32_t number, uint32_t generation) = 0;
    // A reference resolves to its object's item, again and again while that is a
    // reference; anything else (and null) comes back unchanged. A reference to a missing
    // object resolves to null.
    virtual CPdfItem* Resolve(CPdfItem* item) = 0;
    // Number and generation of object, no table.
    virtual CPdfObjectReference MakeReference(const CPdfObject& object) const = 0;
    virtual const PdfObjectMap& GetObjects() const = 0;
    virtual PdfObjectMap& GetObjects() = 0;
};
} // namespace PDFExport
