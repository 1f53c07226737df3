// Making the font objects: their dictionaries and font descriptors, by the information
// object's kind, and the writer's font factory.
#include "pdf/fonts/FontEmbedding.h"
#include "pdf/fonts/PdfBuiltInFontInfo.h"
#include "pdf/fonts/PdfFont.h"
#include "pdf/fonts/PdfFreeTypedFontInfo.h"
#include "pdf/fonts/TextShaping.h"
#include "pdf/fonts/detail/FontDictionaryParts.h"
#include "pdf/writer/PdfArray.h"
#include "pdf/writer/PdfLibException.h"
#include "pdf/writer/PdfNamedObject.h"
#include "pdf/writer/PdfNumericObject.h"
#include "pdf/writer/PdfObject.h"
#include "pdf/writer/PdfPageResource.h"
#include "pdf/writer/PdfRectangle.h"
#include "pdf/writer/PdfStringObject.h"
#include "platform/win32/gdi/GdiFont.h"

#include <memory>
#include <typeinfo>

namespace PDFExport
{
using namespace detail;

// Builds the PDF objects of a font, puts them into the document's object table and wraps them in a
// font object that the caller owns. CreatePdfFontForFontInfo picks one of three makers by the
// information object's kind. The TrueType maker and the composite font's descendant share
// CreateEmbeddedFont, which writes the descriptor first because the font dictionary refers to it.
// The result is then entered in the page resources and given its resource name. The makers report
// failure as nullptr and the factory as an empty name; they let no exception out.
CPdfObject* WriteFontDescriptor(CPdfFontInfo* info, const std::string& fontName, IPdfObjectDataBase* table)
{
    try
    {
        int32_t left = 0, top = 0, right = 0, bottom = 0;
        // Without info the box stays all zero, and so do Ascent and Descent, which are taken from
        // it.
        if (info)
            info->GetFontBBox(left, top, right, bottom);
        auto descriptor = std::make_unique<CPdfDictionary>();
        PutName(descriptor.get(), "Type", "FontDescriptor");
        PutName(descriptor.get(), "FontName", fontName);
        descriptor->SetItemPtr("Flags", new CPdfNumericObject(32));
        // GetFontBBox gives left, top, right, bottom, but a PDF rectangle starts with the lower
        // left corner. A box of left -10, top 900, right 1000, bottom -200 is written as -10 -200
        // 1000 900, with Ascent 900 and Descent -200.
        descriptor->SetItemPtr("FontBBox", new CPdfRectangle(left, bottom, right, top));
        descriptor->SetItemPtr("ItalicAngle", new CPdfNumericObject(0));
        descriptor->SetItemPtr("Ascent", new CPdfNumericObject(top));
        descriptor->SetItemPtr("Descent", new CPdfNumericObject(bottom));
        descriptor->SetItemPtr("CapHeight", new CPdfNumericObject(0));
        descriptor->SetItemPtr("StemV", new CPdfNumericObject(0));
        return AddIndirect(table, descriptor.release());
    }
    catch (...)
    {
        return nullptr;
    }
}

namespace
{
// A new font dictionary: /Type /Font with its subtype and base font.
std::unique_ptr<CPdfDictionary> NewFontDictionary(std::string_view subtype, std::string_view baseFont)
{
    auto dictionary = std::make_unique<CPdfDictionary>();
    PutName(dictionary.get(), "Type", "Font");
    PutName(dictionary.get(), "Subtype", subtype);
    PutName(dictionary.get(), "BaseFont", baseFont);
    return dictionary;
}

// A font dictionary made an indirect object of table: the dictionary, the table's from the
// call on, and its object number, which the font objects are made from.
struct AddedFont
{
    CPdfDictionary* dictionary;
    uint32_t number;
};

AddedFont AddFontObject(IPdfObjectDataBase* table, std::unique_ptr<CPdfDictionary> dictionary)
{
    // Read before release(), which empties the unique_ptr.
    CPdfDictionary* raw = dictionary.get();
    return {raw, AddIndirect(table, dictionary.release())->GetNumber()};
}

// A font whose program is embedded: info itself when it is an Info already, else its font
// data loaded again as Info; its maps for the request (a program with no usable face, or no
// mapped glyph, makes no font), and its dictionary of the
// subtype with the base font (by default the family with the request's style), the entries
// that addEntries puts in, and a font descriptor. nullptr on any failure.
template <class Font, class Info>
Font* CreateEmbeddedFont(CPdfFontInfo* info, IPdfObjectDataBase* table, const LOGFONTW* request,
                         std::string_view subtype, const std::string* baseFont,
                         void (*addEntries)(CPdfDictionary&) = nullptr)
{
    // Stays null until a reference is held, so the catch block knows whether there is one to give
    // back.
    Info* own = nullptr;
    try
    {
        if (!info || !table)
            return nullptr;
        // One face per font file: a copy of megabytes of font data would buy nothing.
        if (typeid(*info) == typeid(Info))
        {
            // The typeid test wants the exact class: an object of a class derived from Info is not
            // shared but loaded again.
            own = static_cast<Info*>(info);
            // Matches the count of 1 that a new Info starts with, so both branches hold exactly
            // one reference, given up by one Release below.
            own->AddRef();
        }
        else
            own = new Info(info->GetFontData(), info->GetFontDataSize());
        own->LoadFont(request);
        // Thrown only as far as the catch block below, which releases own and returns nullptr.
        if (!own->HasFace() || own->GetMappedGlyphCount() == 0)
            throw CPdfLibException("the font program cannot be read");
        // Family "My Font" with weight 700 gives "MyFont,Bold" when no base font is passed in.
        const std::string name = baseFont ? *baseFont : MakeBaseFontName(info->GetFamilyName(), request);
        std::unique_ptr<CPdfDictionary> dictionary = NewFontDictionary(subtype, name);
        if (addEntries)
            addEntries(*dictionary);
        // The descriptor's FontName must equal the dictionary's BaseFont, so both use name. The
        // box comes from the caller's info, not from own.
        CPdfObject* descriptor = WriteFontDescriptor(info, name, table);
        if (!descriptor)
            throw CPdfLibException("the font descriptor cannot be made");
        dictionary->SetItemPtr("FontDescriptor", MakeReference(table, descriptor));
        const AddedFont added = AddFontObject(table, std::move(dictionary));
        auto* font = new Font(added.dictionary, added.number);
        // The font must take its reference before ours is released; the other way round, a newly
        // loaded Info would drop to 0 and be destroyed.
        font->SetFontInfo(own);
        own->Release();
        return font;
    }
    catch (...)
    {
        if (own)
            own->Release();
        return nullptr;
    }
}

// Names the character collection of the CID font. It goes with the Identity-H encoding of the
// Type0 dictionary, under which a two-byte code is itself the CID.
void PutIdentityCIDSystemInfo(CPdfDictionary& font)
{
    auto system = std::make_unique<CPdfDictionary>();
    system->SetItemPtr("Registry", new CPdfStringObject(0, "Adobe"));
    system->SetItemPtr("Ordering", new CPdfStringObject(0, "Identity"));
    system->SetItemPtr("Supplement", new CPdfNumericObject(1));
    font.SetItemPtr("CIDSystemInfo", system.release());
}
} // namespace

// Makes a standard-14 font, which has neither an embedded program nor a descriptor. The new font
// gets a face of its own for the same standard index, so the caller's info is only read and its
// reference count is left alone.
CPdfType1Font* CreatePdfStandardFont(CPdfFontInfo* info, IPdfObjectDataBase* table)
{
    try
    {
        // The cast also yields null for a null info, so one test covers both cases.
        auto* builtIn = dynamic_cast<CPdfBuiltInFontInfo*>(info);
        if (!builtIn || !table)
            return nullptr;
        const int index = builtIn->GetStandardIndex();
        std::unique_ptr<CPdfBuiltInFontInfo> face(CreateStandardFontInfo(index));
        if (!face)
            return nullptr;
        // Must come before StandardFontEncoding, which is given the new face's encoding name.
        face->SetEncodingName(builtIn->GetEncodingName());
        std::unique_ptr<CPdfDictionary> dictionary = NewFontDictionary("Type1", kStandard14Names[index]);
        const int encoding = StandardFontEncoding(index, face->GetEncodingName());
        // For any other encoding the entry is left out, and a reader then uses the font's built-in
        // encoding.
        if (encoding == WinAnsiEncoding || encoding == MacRomanEncoding)
            PutName(dictionary.get(), "Encoding", kBaseEncodingNames[encoding]);
        const AddedFont added = AddFontObject(table, std::move(dictionary));
        return new CPdfType1Font(added.dictionary, added.number, face.release());
    }
    catch (...)
    {
        return nullptr;
    }
}

// With no base font passed, the name is made from the family and the request's style.
CPdfTrueTypeFont* CreatePdfTrueTypeFont(CPdfFontInfo* info, IPdfObjectDataBase* table,
                                        const LOGFONTW* request)
{
    return CreateEmbeddedFont<CPdfTrueTypeFont, CPdfTrueTypeFontInfo>(info, table, request, "TrueType",
                                                                      nullptr);
}

// The base font comes from the caller so that the descendant and its Type0 parent carry the same
// name.
CPdfCIDType2Font* CreatePdfCIDFontType2(CPdfFontInfo* info, const std::string& baseFont,
                                        IPdfObjectDataBase* table, const LOGFONTW* request)
{
    return CreateEmbeddedFont<CPdfCIDType2Font, CPdfFreeTypedFontInfo>(info, table, request, "CIDFontType2",
                                                                       &baseFont, PutIdentityCIDSystemInfo);
}

// Makes the composite font in two layers: the CIDFontType2 descendant, which has the descriptor,
// then the Type0 dictionary that refers to it. The descendant must be in the table first, because
// the reference needs its object number.
CPdfType0Font* CreatePdfType0Font(CPdfFontInfo* info, IPdfObjectDataBase* table, const LOGFONTW* request)
{
    try
    {
        if (!info || !table)
            return nullptr;
        const std::string baseFont = MakeBaseFontName(info->GetFamilyName(), request);
        std::unique_ptr<CPdfCIDType2Font> descendant(CreatePdfCIDFontType2(info, baseFont, table, request));
        if (!descendant)
            return nullptr;
        // Finds the descendant's dictionary again by object number, as the font object is not
        // itself the PDF object.
        CPdfObject* descendantObject = table->GetObject(descendant->GetObjectNumber(), 0);
        if (!descendantObject)
            return nullptr;
        std::unique_ptr<CPdfDictionary> dictionary = NewFontDictionary("Type0", baseFont);
        PutName(dictionary.get(), "Encoding", "Identity-H");
        auto descendants = std::make_unique<CPdfArray>();
        descendants->AddPtr(MakeReference(table, descendantObject));
        dictionary->SetItemPtr("DescendantFonts", descendants.release());
        const AddedFont added = AddFontObject(table, std::move(dictionary));
        // Fetched before the descendant is handed over, so that parent and descendant work from
        // the same information object.
        CPdfFontInfo* shared = descendant->GetFontInfo();
        auto* font = new CPdfType0Font(added.dictionary, added.number, descendant.release());
        font->SetFontInfo(shared);
        return font;
    }
    catch (...)
    {
        return nullptr;
    }
}

// Enters a finished font in the page resources and gives it the name found there. The font's
// dictionary must already be in this resources' table. An empty string means the object was not
// found, no name was given, or the font refused it.
std::string RegisterDocumentFont(CPdfPageResource& resources, CPdfFont& font)
{
    IPdfObjectDataBase* table = resources.GetTable();
    CPdfObject* object = table ? table->GetObject(font.GetObjectNumber(), 0) : nullptr;
    if (!object)
        return {};
    std::string name = resources.AddDocumentFont(table->MakeReference(*object));
    if (name.empty() || !font.SetName(name))
        return {};
    return name;
}

// The writer's entry point. On success font receives an object the caller owns and the resource
// name is returned; on failure font is null and the name empty.
std::string CreatePdfFontForFontInfo(CPdfPageResource& resources, ITextFont*& font, CPdfFontInfo* info,
                                     const LOGFONTW* request)
{
    font = nullptr;
    try
    {
        IPdfObjectDataBase* table = resources.GetTable();
        if (!info || !table)
            return {};
        // Bit 8 is tested before bit 16, so a kind of 24 makes a standard font. With neither bit
        // set, a composite font is made only if the font data can be embedded as a subset. A maker
        // that fails is not followed by another.
        const int kind = info->GetFontKind();
        std::unique_ptr<CPdfFont> made;
        if (kind & 8)
            made.reset(CreatePdfStandardFont(info, table));
        else if (kind & 16)
            made.reset(CreatePdfTrueTypeFont(info, table, request));
        else if (CanEmbedAsSubset(info->GetFontData(), info->GetFontDataSize()) == 1)
            made.reset(CreatePdfType0Font(info, table, request));
        if (!made)
            return {};
        std::string name = RegisterDocumentFont(resources, *made);
        if (name.empty())
            return {};
        // Only the composite font links further fonts for characters it lacks, and it needs the
        // resources and the request for that. It keeps the resources pointer, so the resources
        // must outlive its use.
        if (auto* composite = dynamic_cast<CPdfType0Font*>(made.get()))
            composite->SetDocument(&resources, request);
        // Handed out last: on every earlier return the unique_ptr still destroys the font object.
        font = made.release();
        return name;
    }
    catch (...)
    {
        font = nullptr;
        return {};
    }
}

// Must run before the writer asks its factory for a font.
void InstallPdfFontFactory()
{
    SetPdfFontFactory(&CreatePdfFontForFontInfo);
}
} // namespace PDFExport
