// A number item: a double, written with at most three decimals (FormatPdfNumber).
#pragma once

#include "pdf/writer/PdfItem.h"

namespace PDFExport
{
class CPdfNumericObject : public CPdfItem
{
public:
    CPdfNumericObject() : CPdfItem(kPdfKindNumeric) {}
    explicit CPdfNumericObject(double value) : CPdfItem(kPdfKindNumeric), m_value(value) {}
    CPdfNumericObject(const CPdfNumericObject&) = default;

    CPdfItem* Clone() const override { return new CPdfNumericObject(*this); }
    size_t GetSize() const override { return 24; }

    double GetValue() const { return m_value; }
    void SetValue(double value) { m_value = value; }

private:
    double m_value = 0.0;
};
} // namespace PDFExport
