// The parts the PDF font objects build their dictionaries from: indirect objects of the
// document's table, streams, name entries, the ToUnicode stream, and the base encodings of
// the standard and simple fonts. A part that cannot be made throws CPdfLibException.
#pragma once

#include <string_view>

namespace PDFExport
{
class CPdfDictionary;
class CPdfItem;
class CPdfObject;
class CPdfStreamObj;
class CPdfToUnicodeCMap;
class IPdfObjectDataBase;

namespace detail
{
// A new indirect object of table holding item (owned from the call on).
CPdfObject* AddIndirect(IPdfObjectDataBase* table, CPdfItem* item);
CPdfItem* MakeReference(IPdfObjectDataBase* table, const CPdfObject* object);
// A stream of data with a "Length" entry; the caller owns it.
CPdfStreamObj* NewStream(std::string_view data);
// item, or the object it refers to, as a dictionary; null otherwise.
CPdfDictionary* ResolveDictionary(IPdfObjectDataBase* table, CPdfItem* item);
// The text of a name item, or null.
const char* NameText(const CPdfItem* item);
void PutName(CPdfDictionary* dictionary, std::string_view key, std::string_view name);
// The map as the font's /ToUnicode stream; nothing for a map without mappings.
void PutToUnicode(CPdfDictionary* font, IPdfObjectDataBase* table, const CPdfToUnicodeCMap& map);

// The names of the predefined encodings by index (StandardEncoding ... ZapfDingbatsSet).
extern const char* const kBaseEncodingNames[7];
// The encoding a standard-14 face (its index) uses for the encoding name it was given.
int StandardFontEncoding(int faceIndex, const char* encodingName);
} // namespace detail
} // namespace PDFExport
