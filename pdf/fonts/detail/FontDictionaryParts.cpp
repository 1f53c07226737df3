/*
 * Makes and reads the pieces of PDF font dictionaries. New items travel as raw pointers:
 * PutToUnicode passes the stream from NewStream to AddIndirect, which places it in the document's
 * table, and then stores a reference to that object in the font. Encoding names are turned into
 * indexes, which StandardFontEncoding narrows to what a standard face accepts.
 */
#include "pdf/fonts/detail/FontDictionaryParts.h"
#include "pdf/fonts/PdfCMap.h"
#include "pdf/fonts/PdfFontEncoding.h"
#include "pdf/writer/PdfDictionary.h"
#include "pdf/writer/PdfLibException.h"
#include "pdf/writer/PdfNamedObject.h"
#include "pdf/writer/PdfNumericObject.h"
#include "pdf/writer/PdfObject.h"
#include "pdf/writer/PdfObjectDataBase.h"
#include "pdf/writer/PdfStreamObj.h"

#include <memory>
#include <string>

namespace PDFExport
{
namespace
{
// Compares the text, not the pointers, and gives -1 for null or an unknown name. The indexes must
// agree with kBaseEncodingNames and with the encoding constants that StandardFontEncoding compares
// them to.
int PredefinedIndexOfName(const char* name)
{
    if (!name)
        return -1;
    static const std::pair<const char*, int> kNames[] = {
        {"WinAnsiEncoding", 2}, {"ZapfDingbatsSet", 6},  {"SymbolSetEncoding", 5}, {"MacExpertEncoding", 4},
        {"PDFDocEncoding", 3},  {"MacRomanEncoding", 1}, {"StandardEncoding", 0}};
    for (const auto& [text, index] : kNames)
        if (std::string_view(name) == text)
            return index;
    return -1;
}
} // namespace

namespace detail
{
CPdfObject* AddIndirect(IPdfObjectDataBase* table, CPdfItem* item)
{
    // Holds the item until an object is there to take it, so it is freed when the table is null or
    // yields no object.
    std::unique_ptr<CPdfItem> owned(item);
    CPdfObject* object = table ? table->AddObject() : nullptr;
    if (!object)
        throw CPdfLibException("no object for a font part");
    object->SetItem(owned.release());
    return object;
}

CPdfItem* MakeReference(IPdfObjectDataBase* table, const CPdfObject* object)
{
    return table->MakeReference(*object).Clone();
}

CPdfStreamObj* NewStream(std::string_view data)
{
    auto stream = std::make_unique<CPdfStreamObj>();
    stream->GetDictionary()->SetItemPtr("Length", new CPdfNumericObject(0));
    // Empty data skips the append, so an empty stream is not mistaken for a failure. If the append
    // fails, the unique_ptr frees the stream as the exception leaves.
    if (!data.empty() && !stream->AppendData(data))
        throw CPdfLibException("a font stream cannot take its data");
    return stream.release();
}

CPdfDictionary* ResolveDictionary(IPdfObjectDataBase* table, CPdfItem* item)
{
    if (CPdfDictionary* direct = PdfItemAsDictionary(item))
        return direct;
    // Follows one reference only: an object that itself holds another reference is not chased
    // further. The table is used only for references, so a direct dictionary does not need one.
    if (CPdfObjectReference* reference = PdfItemAsReference(item))
        if (CPdfObject* object = table->GetObject(reference->m_number, reference->m_generation))
            return PdfItemAsDictionary(object->GetItem());
    return nullptr;
}

const char* NameText(const CPdfItem* item)
{
    const CPdfNamedObject* name = PdfItemAsName(item);
    return name ? name->Name().c_str() : nullptr;
}

void PutName(CPdfDictionary* dictionary, std::string_view key, std::string_view name)
{
    if (!dictionary->SetItemPtr(key, new CPdfNamedObject(name)))
        throw CPdfLibException("the font entry " + std::string(key) + " cannot be set");
}

void PutToUnicode(CPdfDictionary* font, IPdfObjectDataBase* table, const CPdfToUnicodeCMap& map)
{
    std::string text;
    // The text is made before any object is added, so a map without mappings leaves neither an
    // unused object in the table nor an entry in the font.
    if (!map.WriteCMapText(text))
        return;
    CPdfObject* object = AddIndirect(table, NewStream(text));
    font->SetItemPtr("ToUnicode", MakeReference(table, object));
}

const char* const kBaseEncodingNames[7] = {"StandardEncoding", "MacRomanEncoding",  "WinAnsiEncoding",
                                           "PDFDocEncoding",   "MacExpertEncoding", "SymbolSetEncoding",
                                           "ZapfDingbatsSet"};

// Symbol and ZapfDingbats have only their built-in encodings; the Latin faces take the two
// encodings a PDF names for them and otherwise their built-in StandardEncoding.
int StandardFontEncoding(int faceIndex, const char* encodingName)
{
    if (faceIndex == 12)
        return SymbolSetEncoding;
    if (faceIndex == 13)
        return ZapfDingbatsSet;
    // A known name is not enough: "MacExpertEncoding" gives index 4 and still falls back to
    // StandardEncoding, as do null and unknown names with -1.
    const int named = PredefinedIndexOfName(encodingName);
    return named == WinAnsiEncoding || named == MacRomanEncoding ? named : StandardEncoding;
}
} // namespace detail
} // namespace PDFExport
