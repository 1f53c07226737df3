// Box values: entries such as "MediaBox" or "FontBBox" that hold an array of four numbers
// or a rectangle, possibly behind references.
#pragma once

#include "pdf/writer/PdfItem.h"

namespace PDFExport
{
// Follow references (through each reference's own table) to the box, then set or read its
// four values: left, bottom, right, top. An array must hold exactly four numbers (each
// possibly behind references). 1 on success; 0 on a dead reference, a wrong shape or any
// other failure, with nothing changed and the outputs untouched.
int SetPdfBoxValues(CPdfItem* item, double left, double bottom, double right, double top);
int GetPdfBoxValues(const CPdfItem* item, double* left, double* bottom, double* right, double* top);

struct PdfBoxRecord
{
    double left = 0.0;
    double top = 0.0;
    double right = 0.0;
    double bottom = 0.0;
};

// Reads an array or rectangle of exactly four numbers (references are not followed) as
// x1 y1 x2 y2 into box, ordered so that left <= right and top >= bottom. 1 on success;
// 0 when an element is not a number or the shape is wrong, with box untouched.
int ReadPdfRectangle(const CPdfItem* item, PdfBoxRecord& box);
} // namespace PDFExport
