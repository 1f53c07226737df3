/*
 * Keeps a rectangle as four numeric items in the fixed order left, bottom, right, top, and copies,
 * sizes and changes them through that array. The setters reach an item by its index through
 * SetElement, and GetRect reads the same positions back.
 */
#include "pdf/writer/PdfRectangle.h"

#include "pdf/writer/PdfNumericObject.h"

namespace PDFExport
{
CPdfRectangle::CPdfRectangle() : CPdfRectangle(0.0, 0.0, 0.0, 0.0) {}

CPdfRectangle::CPdfRectangle(double left, double bottom, double right, double top)
    : CPdfItem(kPdfKindRectangle)
{
    m_items[0] = std::make_unique<CPdfNumericObject>(left);
    m_items[1] = std::make_unique<CPdfNumericObject>(bottom);
    m_items[2] = std::make_unique<CPdfNumericObject>(right);
    m_items[3] = std::make_unique<CPdfNumericObject>(top);
}

CPdfRectangle::CPdfRectangle(const CPdfRectangle& other) : CPdfItem(other)
{
    // Clones the numbers, so changing the copy leaves the source alone.
    for (size_t i = 0; i < m_items.size(); ++i)
        m_items[i].reset(other.m_items[i] ? other.m_items[i]->Clone() : nullptr);
}

size_t CPdfRectangle::GetSize() const
{
    size_t size = 28;
    for (const auto& item : m_items)
        size += item ? item->GetSize() : 0;
    return size;
}

CPdfItem* CPdfRectangle::GetAt(size_t index)
{
    return index < m_items.size() ? m_items[index].get() : nullptr;
}

const CPdfItem* CPdfRectangle::GetAt(size_t index) const
{
    return index < m_items.size() ? m_items[index].get() : nullptr;
}

int CPdfRectangle::SetElement(size_t index, double value)
{
    // GetAt gives null for an index above 3, so that ends in the same 0 as an element that is not
    // a number.
    CPdfNumericObject* number = PdfItemAsNumeric(GetAt(index));
    if (!number)
        return 0;
    number->SetValue(value);
    return 1;
}

int CPdfRectangle::SetRect(double left, double bottom, double right, double top)
{
    SetLeft(left);
    SetBottom(bottom);
    SetRight(right);
    SetTop(top);
    return 1;
}

int CPdfRectangle::GetRect(double* left, double* bottom, double* right, double* top) const
{
    double* outputs[4] = {left, bottom, right, top};
    // A null output is skipped: with only left and right given, just elements 0 and 2 are handed
    // out.
    for (size_t i = 0; i < 4; ++i)
        if (const CPdfNumericObject* number = PdfItemAsNumeric(GetAt(i)); number && outputs[i])
            *outputs[i] = number->GetValue();
    return 1;
}
} // namespace PDFExport
