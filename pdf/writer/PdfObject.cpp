/*
 * Copies an indirect object deeply, so that each copy owns and deletes its own item.
 */
#include "pdf/writer/PdfObject.h"

namespace PDFExport
{
CPdfObject::CPdfObject(const CPdfObject& other)
    : CPdfItem(other), m_number(other.m_number), m_generation(other.m_generation),
      m_item(other.m_item ? other.m_item->Clone() : nullptr)
{
}
} // namespace PDFExport
