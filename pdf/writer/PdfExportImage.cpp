#include "pdf/writer/PdfExport.h"

namespace PDFExport
{
void CPdfExportBase::PrepareWatermark() {}
} // namespace PDFExport
