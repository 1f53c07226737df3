/*
 * Gives the item model its default encryption, its kind-checked casts and the encryption of
 * strings. Each cast compares GetType with one kind before a static_cast, so a null item or a
 * wrong kind gives null without RTTI. A string is encrypted from its real bytes: HexDigitsToBytes
 * decodes hexadecimal text first, EncryptItemBytes changes the bytes in place, and the string
 * takes them over only on success.
 */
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
#include "pdf/writer/SecurityHandler.h"

namespace PDFExport
{
int CPdfItem::Encrypt(CSecurityHandler*, const PdfObjectId*)
{
    return 1;
}

namespace
{
// The static_cast is sound only while T is the class that reports Kind; another class passing the
// same kind to the CPdfItem constructor would be cast to the wrong type.
template <typename T, uint32_t Kind> T* As(CPdfItem* item)
{
    return item && item->GetType() == Kind ? static_cast<T*>(item) : nullptr;
}
template <typename T, uint32_t Kind> const T* As(const CPdfItem* item)
{
    return item && item->GetType() == Kind ? static_cast<const T*>(item) : nullptr;
}
} // namespace

// Each use defines both overloads of one cast, for mutable and for const items.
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

int CPdfStringObject::Encrypt(CSecurityHandler* handler, const PdfObjectId* id)
{
    // A hexadecimal string holds its digits; what a reader decrypts are the bytes they stand
    // for, so those are encrypted and the result is kept as a literal string.
    std::string bytes = m_hex ? HexDigitsToBytes(m_text) : m_text;
    // The work is done on a copy, so a failure leaves m_text and m_hex as they were.
    if (!EncryptItemBytes(handler, id, kPdfKindString, bytes))
        return 0;
    m_text.swap(bytes);
    // The text now holds raw bytes; with the flag still set, a later call would decode them as
    // digits and drop the rest.
    m_hex = 0;
    return 1;
}

// Pairs digits, high half first, and skips every other character, even inside a pair: "4 1f" gives
// the bytes 0x41 and 0xF0.
std::string HexDigitsToBytes(std::string_view digits)
{
    std::string bytes;
    // -1 means that no digit is waiting; 0 cannot say so, being a valid high half.
    int high = -1;
    for (const char c : digits)
    {
        int value;
        if (c >= '0' && c <= '9')
            value = c - '0';
        else if (c >= 'A' && c <= 'F')
            value = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            value = c - 'a' + 10;
        else
            continue;
        if (high < 0)
            high = value;
        else
        {
            bytes.push_back(static_cast<char>(high << 4 | value));
            high = -1;
        }
    }
    // An odd last digit is followed by an implied 0.
    if (high >= 0)
        bytes.push_back(static_cast<char>(high << 4));
    return bytes;
}
} // namespace PDFExport
