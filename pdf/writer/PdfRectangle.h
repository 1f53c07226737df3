// A rectangle item: four owned numbers, lower-left x, lower-left y, upper-right x,
// upper-right y. Written like an array of four numbers.
#pragma once

#include "pdf/writer/PdfItem.h"

#include <array>
#include <memory>

namespace PDFExport
{
class CPdfRectangle : public CPdfItem
{
public:
    CPdfRectangle();
    CPdfRectangle(double left, double bottom, double right, double top);
    CPdfRectangle(const CPdfRectangle& other);
    CPdfRectangle& operator=(const CPdfRectangle&) = delete;

    CPdfItem* Clone() const override { return new CPdfRectangle(*this); }
    size_t GetSize() const override;

    // Element 0..3; null above 3.
    CPdfItem* GetAt(size_t index);
    const CPdfItem* GetAt(size_t index) const;

    // Each returns 0 when its element is not a number.
    int SetLeft(double value) { return SetElement(0, value); }
    int SetBottom(double value) { return SetElement(1, value); }
    int SetRight(double value) { return SetElement(2, value); }
    int SetTop(double value) { return SetElement(3, value); }
    // An element that is not a number is skipped (set) or leaves its output untouched
    // (get). 1 on success.
    int SetRect(double left, double bottom, double right, double top);
    int GetRect(double* left, double* bottom, double* right, double* top) const;

private:
    int SetElement(size_t index, double value);

    std::array<std::unique_ptr<CPdfItem>, 4> m_items;
};
} // namespace PDFExport
