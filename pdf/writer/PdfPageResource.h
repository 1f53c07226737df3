// The document's one resource dictionary: names and stores its fonts, image XObjects,
// colour spaces and patterns. Names are a prefix and the count of entries already in the
// kind's sub-dictionary plus one: F1, F2, ... for fonts, Img1 for images, CS1 for colour
// spaces, P1 for patterns.
//
// Ownership: the dictionary and its sub-dictionaries belong to the document (an object of
// its table); this object only points at them and frees nothing of the document.
// Failures: an empty name (or null) answers; nothing is thrown to the caller.
#pragma once

#include "pdf/writer/PdfDictionary.h"
#include "pdf/writer/PdfObjectDataBase.h"
#include "pdf/writer/TextFont.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace PDFExport
{
class CPdfColorSpace;

class CPdfPageResource
{
public:
    // Picks up "Font", "ExtGState", "ColorSpace" and "Pattern" sub-dictionaries already in
    // resources (directly or behind a reference). Neither argument is owned.
    CPdfPageResource(CPdfDictionary* resources, IPdfObjectDataBase* table);
    virtual ~CPdfPageResource() = default;

    // The sub-dictionary under key, made empty first when absent; null when the entry is
    // not a dictionary or a reference to one, or on any failure.
    CPdfDictionary* GetSubDictionary(std::string_view key);

    // Stores reference under the next "Img" name; the name, or empty on failure.
    std::string AddXObject(const CPdfObjectReference& reference);
    // Stores reference under the next "F" name; the name, or empty on failure.
    std::string AddDocumentFont(const CPdfObjectReference& reference);
    // Stores the colour space's object under the next "P" (Pattern spaces) or "CS" name;
    // empty when the space gives no object.
    std::string AddColorSpace(const CPdfColorSpace& colorSpace);
    // An Indexed space over DeviceGray (0), DeviceRGB (1) or DeviceCMYK (2) with the
    // lookup bytes, registered as AddColorSpace does; empty for any other base kind.
    std::string AddIndexedColorSpace(int baseKind, uint32_t highestIndex, std::string_view lookup);
    // The font factory (TextFont.h); an empty name and a null font when there is none or
    // it fails.
    std::string CreatePdfFontForFontInfo(ITextFont*& font, CPdfFontInfo* info, const LOGFONTW* request);
    // The fonts that document fonts link to, one per key (family and style), so every font
    // that falls back on the same one shares one font object and one embedded program.
    // Null for a key not stored yet.
    std::shared_ptr<ITextFont> FindLinkedFont(const std::string& key) const;
    void AddLinkedFont(const std::string& key, std::shared_ptr<ITextFont> font);

    IPdfObjectDataBase* GetTable() const { return m_table; }
    CPdfDictionary* GetResources() const { return m_resources; }
    // The known sub-dictionaries (null until known).
    CPdfDictionary* GetPatterns() const { return m_pattern; }
    CPdfDictionary* GetColorSpaces() const { return m_colorSpace; }

private:
    std::string AddNamed(CPdfDictionary*& field, std::string_view key, std::string_view prefix,
                         CPdfItem* value);
    CPdfDictionary* FindDictionary(std::string_view key);

    IPdfObjectDataBase* m_table;
    CPdfDictionary* m_resources;
    std::map<std::string, std::shared_ptr<ITextFont>> m_linkedFonts;
    CPdfDictionary* m_extGState = nullptr;
    CPdfDictionary* m_colorSpace = nullptr;
    CPdfDictionary* m_pattern = nullptr;
    CPdfDictionary* m_xObject = nullptr;
    CPdfDictionary* m_font = nullptr;
};

// A new resource object over resources; null without a dictionary.
CPdfPageResource* CreatePageResource(CPdfDictionary* resources, IPdfObjectDataBase* table);
} // namespace PDFExport
