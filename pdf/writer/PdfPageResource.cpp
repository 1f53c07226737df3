/*
 * Registers fonts, images, colour spaces and patterns in a resource dictionary and answers the
 * name each is stored under. AddXObject, AddDocumentFont and AddColorSpace turn their argument
 * into an item and pass it to AddNamed, which finds or makes the kind's sub-dictionary, picks a
 * free name and stores the item. Pointers to the sub-dictionaries are kept in members and reused
 * once known. Fonts made from a font info come from a factory shared by the whole program, which
 * has to be set first.
 */
#include "pdf/writer/PdfPageResource.h"

#include "pdf/writer/PdfColorSpace.h"

#include <memory>

namespace PDFExport
{
namespace
{
// Null until SetPdfFontFactory runs; shared by all page resources, with no lock around it.
PdfFontFactory g_fontFactory = nullptr;
} // namespace

void SetPdfFontFactory(PdfFontFactory factory)
{
    g_fontFactory = factory;
}

PdfFontFactory GetPdfFontFactory()
{
    return g_fontFactory;
}

CPdfPageResource::CPdfPageResource(CPdfDictionary* resources, IPdfObjectDataBase* table)
    : m_table(table), m_resources(resources)
{
    // XObject is not looked up here; AddNamed finds or makes it on first use, as it does for a
    // font, colour space or pattern dictionary left null here.
    m_font = FindDictionary("Font");
    m_extGState = FindDictionary("ExtGState");
    m_colorSpace = FindDictionary("ColorSpace");
    m_pattern = FindDictionary("Pattern");
}

CPdfDictionary* CPdfPageResource::FindDictionary(std::string_view key)
{
    if (!m_resources)
        return nullptr;
    CPdfItem* item = m_resources->GetItem(key);
    // Without a table a reference stays unresolved, and the entry counts as no dictionary.
    if (m_table && PdfItemAsReference(item))
        item = m_table->Resolve(item);
    return PdfItemAsDictionary(item);
}

CPdfDictionary* CPdfPageResource::GetSubDictionary(std::string_view key)
{
    try
    {
        if (!m_resources)
            return nullptr;
        // An entry already under key is kept even when it is no dictionary; FindDictionary then
        // answers null.
        if (!m_resources->GetItem(key) && !m_resources->SetItemPtr(key, new CPdfDictionary))
            return nullptr;
        return FindDictionary(key);
    }
    catch (...)
    {
        return nullptr;
    }
}

std::string CPdfPageResource::AddNamed(CPdfDictionary*& field, std::string_view key, std::string_view prefix,
                                       CPdfItem* value)
{
    // Takes ownership at once, so value is freed on the early returns below and when building the
    // name throws.
    std::unique_ptr<CPdfItem> owned(value);
    try
    {
        if (!owned)
            return {};
        if (!field)
            field = GetSubDictionary(key);
        if (!field)
            return {};
        std::string name(prefix);
        // With entries F1 and F3 the count is 2, so F3 is tried first, found taken, and F4 is
        // used.
        name += std::to_string(field->GetCount() + 1);
        // A name taken by an entry made outside this object is never overwritten.
        while (field->GetItem(name))
            name = std::string(prefix) + std::to_string(std::stoul(name.substr(prefix.size())) + 1);
        if (!field->SetItemPtr(name, owned.release()))
            return {};
        return name;
    }
    catch (...)
    {
        return {};
    }
}

std::string CPdfPageResource::AddXObject(const CPdfObjectReference& reference)
{
    return AddNamed(m_xObject, "XObject", "Img", reference.Clone());
}

std::string CPdfPageResource::AddDocumentFont(const CPdfObjectReference& reference)
{
    return AddNamed(m_font, "Font", "F", reference.Clone());
}

std::string CPdfPageResource::AddColorSpace(const CPdfColorSpace& colorSpace)
{
    try
    {
        CPdfItem* object = colorSpace.MakePdfObject(m_table);
        if (colorSpace.IsPattern())
            return AddNamed(m_pattern, "Pattern", "P", object);
        return AddNamed(m_colorSpace, "ColorSpace", "CS", object);
    }
    catch (...)
    {
        return {};
    }
}

std::string CPdfPageResource::AddIndexedColorSpace(int baseKind, uint32_t highestIndex,
                                                   std::string_view lookup)
{
    try
    {
        // Declared before indexed, so it is destroyed after it and outlives the AddColorSpace
        // call.
        std::unique_ptr<CPdfColorSpace> base;
        switch (baseKind)
        {
        case kPdfColorGray:
            base.reset(CreateDeviceGrayColorSpace());
            break;
        case kPdfColorRGB:
            base.reset(CreateDeviceRGBColorSpace());
            break;
        case kPdfColorCMYK:
            base.reset(CreateDeviceCMYKColorSpace());
            break;
        default:
            return {};
        }
        std::unique_ptr<CPdfColorSpace> indexed(CreateIndexedColorSpace(base.get(), highestIndex, lookup));
        return indexed ? AddColorSpace(*indexed) : std::string();
    }
    catch (...)
    {
        return {};
    }
}

std::string CPdfPageResource::CreatePdfFontForFontInfo(ITextFont*& font, CPdfFontInfo* info,
                                                       const LOGFONTW* request)
{
    font = nullptr;
    if (!g_fontFactory)
        return {};
    try
    {
        std::string name = g_fontFactory(*this, font, info, request);
        // Success needs both a name and a font; a font that came without a name is deleted here,
        // since nothing could refer to it.
        if (name.empty() || !font)
        {
            delete font;
            font = nullptr;
            return {};
        }
        return name;
    }
    catch (...)
    {
        font = nullptr;
        return {};
    }
}

std::shared_ptr<ITextFont> CPdfPageResource::FindLinkedFont(const std::string& key) const
{
    const auto found = m_linkedFonts.find(key);
    return found == m_linkedFonts.end() ? nullptr : found->second;
}

void CPdfPageResource::AddLinkedFont(const std::string& key, std::shared_ptr<ITextFont> font)
{
    // A second font under the same key replaces the first, which lives on while others share it.
    m_linkedFonts[key] = std::move(font);
}

CPdfPageResource* CreatePageResource(CPdfDictionary* resources, IPdfObjectDataBase* table)
{
    return resources ? new CPdfPageResource(resources, table) : nullptr;
}
} // namespace PDFExport
