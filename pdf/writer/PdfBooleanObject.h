// A boolean item, written true or false.
#pragma once

#include "pdf/writer/PdfItem.h"

namespace PDFExport
{
class CPdfBooleanObject : public CPdfItem
{
public:
    CPdfBooleanObject() : CPdfItem(kPdfKindBoolean) {}
    explicit CPdfBooleanObject(int value) : CPdfItem(kPdfKindBoolean), m_value(value) {}
    CPdfBooleanObject(const CPdfBooleanObject&) = default;

    CPdfItem* Clone() const override { return new CPdfBooleanObject(*this); }
    size_t GetSize() const override { return 16; }

    // Non-zero means true.
    int GetValue() const { return m_value; }
    void SetValue(int value) { m_value = value; }

private:
    int m_value = 0;
};
} // namespace PDFExport
