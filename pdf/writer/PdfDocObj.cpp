/*
 * Answers lookups on a structure node: in its own dictionary, along its chain of parents, and for
 * boxes with a fallback on top of that chain. The type tests work on the bare object and need no
 * node.
 */
#include "pdf/writer/PdfDocObj.h"

#include "pdf/writer/PdfBox.h"
#include "pdf/writer/PdfDictionary.h"
#include "pdf/writer/PdfNamedObject.h"

namespace PDFExport
{
CPdfItem* CPdfDocObj::GetItem(std::string_view key) const
{
    if (!m_object)
        return nullptr;
    CPdfDictionary* dictionary = PdfItemAsDictionary(m_object->GetItem());
    return dictionary ? dictionary->GetItem(key) : nullptr;
}

CPdfItem* CPdfDocObj::GetInheritedItem(std::string_view key) const
{
    // The nearest node wins, so a page's own value hides that of its ancestors. The walk ends at a
    // null parent; the parent links must not form a ring.
    for (const CPdfDocObj* node = this; node; node = node->m_parent)
        if (CPdfItem* item = node->GetItem(key))
            return item;
    return nullptr;
}

int CPdfDocObj::GetBox(double* left, double* bottom, double* right, double* top, std::string_view key) const
{
    const CPdfItem* box = GetInheritedItem(key);
    // The fallback is for an absent box only. One that is present but cannot be read gives 0 and
    // is not replaced by the media box.
    if (!box && key != "MediaBox")
        box = GetInheritedItem("MediaBox");
    return box ? GetPdfBoxValues(box, left, bottom, right, top) : 0;
}

namespace
{
bool HasType(const CPdfObject* object, std::string_view type)
{
    // Each step hands null on, so a null object, an item that is no dictionary or a Type that is
    // no name all end in false.
    const CPdfDictionary* dictionary = object ? PdfItemAsDictionary(object->GetItem()) : nullptr;
    const CPdfNamedObject* name = dictionary ? PdfItemAsName(dictionary->GetItem("Type")) : nullptr;
    return name && name->Name() == type;
}
} // namespace

bool IsPagesNode(const CPdfObject* object)
{
    return HasType(object, "Pages");
}
bool IsPageNode(const CPdfObject* object)
{
    return HasType(object, "Page");
}
} // namespace PDFExport
