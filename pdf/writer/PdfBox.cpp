/*
 * Reads and writes the four numbers of a box, whether it is stored as a rectangle item or as an
 * array. The setter and the getter first follow references to the real box and, for arrays,
 * collect all four number items before touching a value. The record reader works on direct items
 * only and puts the corners in order.
 */
#include "pdf/writer/PdfBox.h"

#include "pdf/writer/PdfArray.h"
#include "pdf/writer/PdfNumericObject.h"
#include "pdf/writer/PdfObject.h"
#include "pdf/writer/PdfObjectReference.h"
#include "pdf/writer/PdfRectangle.h"

#include <array>
#include <utility>

namespace PDFExport
{
namespace
{
// Follows references to the first item that is not one; null at a dead end. Chains are
// cut after a generous number of steps, so a cycle cannot hang the caller.
const CPdfItem* FollowReferences(const CPdfItem* item)
{
    for (int steps = 0; item && item->GetType() == kPdfKindReference; ++steps)
    {
        if (steps > 1000)
            return nullptr;
        const CPdfObject* object = static_cast<const CPdfObjectReference*>(item)->Resolve();
        // An unresolved reference or an object without an item makes item null, which ends the
        // loop and becomes the result.
        item = object ? object->GetItem() : nullptr;
    }
    return item;
}

// The four numbers of a box array (each behind references), or false.
bool BoxArrayNumbers(const CPdfArray& array, std::array<CPdfNumericObject*, 4>& numbers)
{
    // On false, numbers may be partly filled, so callers use it only after true.
    if (array.GetCount() != 4)
        return false;
    for (size_t i = 0; i < 4; ++i)
    {
        const CPdfNumericObject* number = PdfItemAsNumeric(FollowReferences(array.GetAt(i)));
        if (!number)
            return false;
        // The cast serves the setter, which writes through these pointers; the getter only reads.
        numbers[i] = const_cast<CPdfNumericObject*>(number);
    }
    return true;
}
} // namespace

int SetPdfBoxValues(CPdfItem* item, double left, double bottom, double right, double top)
{
    try
    {
        CPdfItem* box = const_cast<CPdfItem*>(FollowReferences(item));
        if (CPdfRectangle* rectangle = PdfItemAsKind12(box))
            return rectangle->SetRect(left, bottom, right, top);
        const CPdfArray* array = PdfItemAsArray(box);
        std::array<CPdfNumericObject*, 4> numbers{};
        // All four elements are checked before the first SetValue, so a bad last element cannot
        // leave a half-changed box.
        if (!array || !BoxArrayNumbers(*array, numbers))
            return 0;
        const double values[4] = {left, bottom, right, top};
        // The values go into the existing number items. A number reached through a reference
        // therefore changes for its other users too, and if two elements lead to the same number
        // the later value stays.
        for (size_t i = 0; i < 4; ++i)
            numbers[i]->SetValue(values[i]);
        return 1;
    }
    catch (...)
    {
        return 0;
    }
}

int GetPdfBoxValues(const CPdfItem* item, double* left, double* bottom, double* right, double* top)
{
    try
    {
        const CPdfItem* box = FollowReferences(item);
        if (const CPdfRectangle* rectangle = PdfItemAsKind12(box))
            return rectangle->GetRect(left, bottom, right, top);
        const CPdfArray* array = PdfItemAsArray(box);
        std::array<CPdfNumericObject*, 4> numbers{};
        if (!array || !BoxArrayNumbers(*array, numbers))
            return 0;
        double* outputs[4] = {left, bottom, right, top};
        // For an array, a null output pointer is skipped, so a caller can ask for some of the
        // sides only.
        for (size_t i = 0; i < 4; ++i)
            if (outputs[i])
                *outputs[i] = numbers[i]->GetValue();
        return 1;
    }
    catch (...)
    {
        return 0;
    }
}

int ReadPdfRectangle(const CPdfItem* item, PdfBoxRecord& box)
{
    // These starting values never reach box: each path below sets all four or returns 0.
    double values[4] = {-1.0, -1.0, -1.0, -1.0};
    if (const CPdfRectangle* rectangle = PdfItemAsKind12(item))
    {
        for (size_t i = 0; i < 4; ++i)
        {
            const CPdfNumericObject* number = PdfItemAsNumeric(rectangle->GetAt(i));
            if (!number)
                return 0;
            values[i] = number->GetValue();
        }
    }
    else if (const CPdfArray* array = PdfItemAsArray(item); array && array->GetCount() == 4)
    {
        for (size_t i = 0; i < 4; ++i)
        {
            const CPdfNumericObject* number = PdfItemAsNumeric(array->GetAt(i));
            if (!number)
                return 0;
            values[i] = number->GetValue();
        }
    }
    else
        return 0;

    // Filled by name because the record's fields run left, top, right, bottom, while the values
    // come as left, bottom, right, top.
    PdfBoxRecord result;
    result.left = values[0];
    result.bottom = values[1];
    result.right = values[2];
    result.top = values[3];
    // Any two opposite corners will do: 100 700 50 20 becomes left 50, bottom 20, right 100, top
    // 700.
    if (result.left > result.right)
        std::swap(result.left, result.right);
    if (result.top < result.bottom)
        std::swap(result.top, result.bottom);
    box = result;
    return 1;
}
} // namespace PDFExport
