// Handle of an image XObject: the indirect object of the image stream (owned by the object
// table) and the document's resource object (not owned). Through it the exporter names the
// image and the drawing reads its name and size.
#pragma once

#include "pdf/writer/PdfObject.h"
#include "pdf/writer/PdfStreamBaseExp.h"

#include <string>
#include <string_view>

namespace PDFExport
{
class CPdfPageResource;
class CPdfStreamObj;

class CPdfImageExp : public IPdfEncodersExp
{
public:
    CPdfImageExp(CPdfObject* object, CPdfPageResource* resources) : m_object(object), m_resources(resources)
    {
    }

    // Encodes the image stream without a quality; 1.
    int Encode() override;
    // The stream's encoding state; 0 when it cannot be read.
    int IsEncoded() const override;

    // The name under "Name" of the image dictionary; empty when missing or not a name.
    std::string GetName() const;
    // Replaces the text of a name under "Name" (1), refuses another kind of entry (0), or
    // stores a new name.
    int SetName(std::string_view name);
    // "Width" and "Height" of the image dictionary; 0.0 when missing or not a number.
    double GetWidth() const;
    double GetHeight() const;

    CPdfObject* GetObject() const { return m_object; }
    CPdfStreamObj* GetStream() const;
    CPdfPageResource* GetResources() const { return m_resources; }

private:
    double GetNumber(std::string_view key) const;

    CPdfObject* m_object;
    CPdfPageResource* m_resources;
};
} // namespace PDFExport
