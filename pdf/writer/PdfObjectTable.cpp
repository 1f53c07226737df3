#include "pdf/writer/PdfObjectTable.h"

#include "pdf/writer/PdfLibException.h"

namespace PDFExport
{
CPdfObjectTable::CPdfObjectTable(PdfObjectNumberPool* pool)
    : m_pool(pool ? pool : new PdfObjectNumberPool(PdfObjectNumberPool::ForDocument()))
{
}

// The pool goes first, then every object and with it every item.
CPdfObjectTable::~CPdfObjectTable()
{
    m_pool.reset();
    m_objects.clear();
}

CPdfObject* CPdfObjectTable::AddObject()
{
    const uint32_t number = m_pool->Allocate();
    auto [it, inserted] = m_objects.try_emplace({number, 0u}, number, 0u);
    // A number handed out twice would mean a broken pool; never reuse the stored object.
    if (!inserted)
        throw CPdfLibException("object number " + std::to_string(number) + " was handed out twice");
    return &it->second;
}

CPdfObject* CPdfObjectTable::AddObjectCopy(const CPdfObject& object)
{
    const std::pair<uint32_t, uint32_t> key{object.GetNumber(), object.GetGeneration()};
    if (m_objects.count(key))
        return nullptr;
    return &m_objects.try_emplace(key, object).first->second;
}

CPdfObject* CPdfObjectTable::GetObject(uint32_t number, uint32_t generation)
{
    auto it = m_objects.find({number, generation});
    return it == m_objects.end() ? nullptr : &it->second;
}

CPdfItem* CPdfObjectTable::Resolve(CPdfItem* item)
{
    // A cycle of references would otherwise never end; after as many steps as there are
    // objects every further step repeats one.
    for (size_t steps = 0; item && item->GetType() == kPdfKindReference; ++steps)
    {
        if (steps > m_objects.size())
            return nullptr;
        const CPdfObjectReference* reference = static_cast<const CPdfObjectReference*>(item);
        CPdfObject* object = GetObject(reference->m_number, reference->m_generation);
        item = object ? object->GetItem() : nullptr;
    }
    return item;
}

CPdfObjectReference CPdfObjectTable::MakeReference(const CPdfObject& object) const
{
    return CPdfObjectReference(object.GetNumber(), object.GetGeneration());
}
} // namespace PDFExport
