// A node of the document structure (catalog, page-tree node, page): a handle on its
// indirect object (owned by the object table) and on its parent node (null for the root).
// Lookups hand out items still owned by their dictionaries.
#pragma once

#include "pdf/writer/PdfObject.h"

#include <string_view>

namespace PDFExport
{
class CPdfDocObj
{
public:
    explicit CPdfDocObj(CPdfObject* object = nullptr, CPdfDocObj* parent = nullptr)
        : m_object(object), m_parent(parent)
    {
    }
    virtual ~CPdfDocObj() = default;

    // The value under key in the node's own dictionary; null when the node has no object,
    // the object no dictionary or the key is absent.
    CPdfItem* GetItem(std::string_view key) const;
    // GetItem on the node, then on each ancestor; the first value found.
    CPdfItem* GetInheritedItem(std::string_view key) const;
    // Reads the box under key (inherited as above) into four values; a missing box other
    // than "MediaBox" falls back to the inherited "MediaBox". 1 on success, 0 with the
    // outputs untouched.
    int GetBox(double* left, double* bottom, double* right, double* top, std::string_view key) const;

    CPdfObject* m_object;
    CPdfDocObj* m_parent;
};

// Whether the object's item is a dictionary whose "Type" is the name "Pages" / "Page".
bool IsPagesNode(const CPdfObject* object);
bool IsPageNode(const CPdfObject* object);
} // namespace PDFExport
