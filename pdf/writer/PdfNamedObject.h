// A name item: the name's bytes without the leading slash. Names compare by their bytes
// (unsigned, shorter first on a common prefix), which is the order of dictionary keys.
#pragma once

#include "pdf/writer/PdfItem.h"

#include <string>
#include <string_view>

namespace PDFExport
{
class CPdfNamedObject : public CPdfItem
{
public:
    CPdfNamedObject() : CPdfItem(kPdfKindName) {}
    explicit CPdfNamedObject(std::string_view name) : CPdfItem(kPdfKindName), m_name(name) {}
    CPdfNamedObject(const CPdfNamedObject&) = default;

    CPdfItem* Clone() const override { return new CPdfNamedObject(*this); }
    size_t GetSize() const override { return 40 + m_name.size(); }

    std::string GetName() const { return m_name; }
    const std::string& Name() const { return m_name; }
    void SetName(std::string_view name) { m_name = name; }

    bool operator<(const CPdfNamedObject& other) const { return m_name < other.m_name; }
    bool operator==(const CPdfNamedObject& other) const { return m_name == other.m_name; }

private:
    std::string m_name;
};
} // namespace PDFExport
