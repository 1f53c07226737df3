/*
 * Reads and changes an image's stream dictionary through the indirect object that holds it. Every
 * access looks the stream up again through GetStream instead of keeping a pointer, so the handle
 * follows the object when its item is replaced. Without an object or stream the getters give empty
 * or zero values.
 */
#include "pdf/writer/PdfImageExp.h"

#include "pdf/writer/PdfNamedObject.h"
#include "pdf/writer/PdfNumericObject.h"
#include "pdf/writer/PdfStreamObj.h"

namespace PDFExport
{
CPdfStreamObj* CPdfImageExp::GetStream() const
{
    return m_object ? PdfItemAsStream(m_object->GetItem()) : nullptr;
}

int CPdfImageExp::Encode()
{
    if (CPdfStreamObj* stream = GetStream())
        stream->EncodeData(nullptr);
    // The result is 1 even when there was no stream to encode; IsEncoded tells the actual state.
    return 1;
}

int CPdfImageExp::IsEncoded() const
{
    const CPdfStreamObj* stream = GetStream();
    return stream ? stream->IsEncoded() : 0;
}

std::string CPdfImageExp::GetName() const
{
    const CPdfStreamObj* stream = GetStream();
    return stream ? GetNameEntry(stream->GetDictionary()) : std::string();
}

int CPdfImageExp::SetName(std::string_view name)
{
    CPdfStreamObj* stream = GetStream();
    CPdfDictionary* dictionary = stream ? stream->GetDictionary() : nullptr;
    if (!dictionary)
        return 0;
    CPdfItem* item = dictionary->GetItem("Name");
    if (CPdfNamedObject* existing = PdfItemAsName(item))
    {
        // The name object is changed in place, so the dictionary keeps its entry.
        existing->SetName(name);
        return 1;
    }
    if (item)
        return 0;
    const CPdfNamedObject value(name);
    return dictionary->SetItem("Name", &value);
}

double CPdfImageExp::GetNumber(std::string_view key) const
{
    const CPdfStreamObj* stream = GetStream();
    const CPdfDictionary* dictionary = stream ? stream->GetDictionary() : nullptr;
    const CPdfNumericObject* number = dictionary ? PdfItemAsNumeric(dictionary->GetItem(key)) : nullptr;
    return number ? number->GetValue() : 0.0;
}

double CPdfImageExp::GetWidth() const
{
    return GetNumber("Width");
}

double CPdfImageExp::GetHeight() const
{
    return GetNumber("Height");
}
} // namespace PDFExport
