// The null item.
#pragma once

#include "pdf/writer/PdfItem.h"

namespace PDFExport
{
// Represents the PDF null value; it adds no state, so a copy carries just the base's kind and
// version.
class CPdfNullObject : public CPdfItem
{
public:
    CPdfNullObject() : CPdfItem(kPdfKindNull) {}
    CPdfNullObject(const CPdfNullObject&) = default;

    CPdfItem* Clone() const override { return new CPdfNullObject(*this); }
    size_t GetSize() const override { return 12; }
};
} // namespace PDFExport
