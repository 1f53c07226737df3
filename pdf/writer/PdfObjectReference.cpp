/*
 * Looks the object up afresh on each call and turns any exception from the table into null.
 */
#include "pdf/writer/PdfObjectReference.h"

#include "pdf/writer/PdfObjectDataBase.h"

namespace PDFExport
{
CPdfObject* CPdfObjectReference::Resolve() const
{
    if (!m_table)
        return nullptr;
    try
    {
        return m_table->GetObject(m_number, m_generation);
    }
    catch (...)
    {
        return nullptr;
    }
}
} // namespace PDFExport
