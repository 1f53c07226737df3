#include "pdf/writer/PdfItem.h"

#include "pdf/writer/PdfArray.h"
#include "pdf/writer/PdfBooleanObject.h"
#include "pdf/writer/PdfDictionary.h"
#include "pdf/writer/PdfNamedObject.h"
#include "pdf/writer/PdfNullObject.h"
#include "pdf/writer/PdfNumericObject.h"
#include "pdf/writer/PdfObjectReference.h"
#include "pdf/writer/PdfRectangle.h"
#include "pdf/writer/PdfStreamObj.h"
#include "pdf/writer/PdfStringObject.h"

namespace PDFExport
{
int CPdfItem::Encrypt(CSecurityHandler*, const PdfObjectId*)
{
    return 1;
}

namespace
{
template <typename T, uint32_t Kind> T* As(CPdfItem* item)
{
    return item && item->GetType() == Kind ? static_cast<T*>(item) : nullptr;
}
template <typename T, uint32_t Kind> const T* As(const CPdfItem* item)
{
    return item && item->GetType() == Kind ? static_cast<const T*>(item) : nullptr;
}
} // namespace

#define SNAP_PDF_CAST(Function, Type, Kind)                                                                  \
    Type* Function(CPdfItem* item)                                                                           \
    {                                                                                                        \
        return As<Type, Kind>(item);                                                                         \
    }                                                                                                        \
    const Type* Function(const CPdfItem* item)                                                               \
    {                                                                                                        \
        return As<Type, Kind>(item);                                                                         \
    }

SNAP_PDF_CAST(PdfItemAsReference, CPdfObjectReference, kPdfKindReference)
SNAP_PDF_CAST(PdfItemAsDictionary, CPdfDictionary, kPdfKindDictionary)
SNAP_PDF_CAST(PdfItemAsArray, CPdfArray, kPdfKindArray)
SNAP_PDF_CAST(PdfItemAsStream, CPdfStreamObj, kPdfKindStream)
SNAP_PDF_CAST(PdfItemAsBoolean, CPdfBooleanObject, kPdfKindBoolean)
SNAP_PDF_CAST(PdfItemAsNumeric, CPdfNumericObject, kPdfKindNumeric)
SNAP_PDF_CAST(PdfItemAsString, CPdfStringObject, kPdfKindString)
SNAP_PDF_CAST(PdfItemAsName, CPdfNamedObject, kPdfKindName)
SNAP_PDF_CAST(PdfItemAsNull, CPdfNullObject, kPdfKindNull)
SNAP_PDF_CAST(PdfItemAsKind12, CPdfRectangle, kPdfKindRectangle)

#undef SNAP_PDF_CAST

int CPdfStringObject::Encrypt(CSecurityHandler*, const PdfObjectId*)
{
    return 0;
}
} // namespace PDFExport
