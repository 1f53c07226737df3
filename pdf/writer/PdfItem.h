// Base of the write-only PDF object model. Every piece of a file is first built in memory
// as a tree of items; the writer (PdfWriter.h) turns the tree into text.
//
// Ownership: containers own what they hold and delete it with themselves; items are never
// shared, so whatever a cloning call stores is a fresh copy and the caller keeps its own.
// Threads: items are used by one thread at a time; nothing here is locked.
// Failures inside the library are thrown as CPdfLibException and turned into a result (0,
// false, null) at the boundary of each unit of work; nothing here shows or logs anything.
#pragma once

#include <cstddef>
#include <cstdint>

namespace PDFExport
{
class CSecurityHandler;

// Kinds as GetType reports them. 10 is not used.
enum PdfItemKind : uint32_t
{
    kPdfKindObject = 1,
    kPdfKindReference = 2,
    kPdfKindDictionary = 3,
    kPdfKindArray = 4,
    kPdfKindStream = 5,
    kPdfKindBoolean = 6,
    kPdfKindNumeric = 7,
    kPdfKindString = 8,
    kPdfKindName = 9,
    kPdfKindNull = 11,
    kPdfKindRectangle = 12,
};

// Number and generation of an indirect object.
struct PdfObjectId
{
    uint32_t number = 0;
    uint32_t generation = 0;
};

class CPdfItem
{
public:
    virtual ~CPdfItem() = default;

    virtual uint32_t GetType() const { return m_kind; }
    // A new deep copy, owned by the caller.
    virtual CPdfItem* Clone() const = 0;
    // Encrypts the item's contents in place for the object id; 0 means failure. Items
    // without contents to encrypt report success.
    virtual int Encrypt(CSecurityHandler* handler, const PdfObjectId* id);
    // Estimate in bytes of the item and everything it owns.
    virtual size_t GetSize() const = 0;

    // Minor number of the PDF version the item needs (4 = PDF 1.4).
    int GetMinVersion() const { return m_minVersion; }
    void SetMinVersion(int version) { m_minVersion = version; }

protected:
    explicit CPdfItem(uint32_t kind) : m_kind(kind) {}
    CPdfItem(const CPdfItem&) = default;
    CPdfItem& operator=(const CPdfItem&) = default;

private:
    int m_minVersion = 4;
    uint32_t m_kind;
};

// Second base of the items the security handler can reach: strings, arrays,
// dictionaries and streams. The item's own Encrypt answers for both bases.
class IPdfEncryptExp
{
public:
    virtual ~IPdfEncryptExp() = default;
    virtual int Encrypt(CSecurityHandler* handler, const PdfObjectId* id) = 0;
};

class CPdfObject;
class CPdfObjectReference;
class CPdfDictionary;
class CPdfArray;
class CPdfStreamObj;
class CPdfBooleanObject;
class CPdfNumericObject;
class CPdfStringObject;
class CPdfNamedObject;
class CPdfNullObject;
class CPdfRectangle;

// Typed casts: null for a null item or an item of another kind; references are not
// followed.
CPdfObjectReference* PdfItemAsReference(CPdfItem* item);
CPdfDictionary* PdfItemAsDictionary(CPdfItem* item);
CPdfArray* PdfItemAsArray(CPdfItem* item);
CPdfStreamObj* PdfItemAsStream(CPdfItem* item);
CPdfBooleanObject* PdfItemAsBoolean(CPdfItem* item);
CPdfNumericObject* PdfItemAsNumeric(CPdfItem* item);
CPdfStringObject* PdfItemAsString(CPdfItem* item);
CPdfNamedObject* PdfItemAsName(CPdfItem* item);
CPdfNullObject* PdfItemAsNull(CPdfItem* item);
CPdfRectangle* PdfItemAsKind12(CPdfItem* item);

const CPdfObjectReference* PdfItemAsReference(const CPdfItem* item);
const CPdfDictionary* PdfItemAsDictionary(const CPdfItem* item);
const CPdfArray* PdfItemAsArray(const CPdfItem* item);
const CPdfStreamObj* PdfItemAsStream(const CPdfItem* item);
const CPdfBooleanObject* PdfItemAsBoolean(const CPdfItem* item);
const CPdfNumericObject* PdfItemAsNumeric(const CPdfItem* item);
const CPdfStringObject* PdfItemAsString(const CPdfItem* item);
const CPdfNamedObject* PdfItemAsName(const CPdfItem* item);
const CPdfNullObject* PdfItemAsNull(const CPdfItem* item);
const CPdfRectangle* PdfItemAsKind12(const CPdfItem* item);
} // namespace PDFExport
