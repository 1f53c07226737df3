/*
 * Builds the page tree and works on its nodes: boxes, paper sizes, orientation, text state and
 * page content. Creating a node adds an object to the table, links it to its parent by references
 * in both directions and then hands the node to the parent. Paper size is not stored; it is worked
 * out from the media box, which is in points, 72 to the inch. Box setters write to the node's own
 * dictionary, while box getters also search the ancestors. Page content lives in a separate stream
 * object, created on first use and found again through the Contents reference.
 */
#include "pdf/writer/PdfDocPage.h"

#include "pdf/writer/PdfLibException.h"

#include "pdf/writer/PdfArray.h"
#include "pdf/writer/PdfBox.h"
#include "pdf/writer/PdfExport.h"
#include "pdf/writer/PdfNamedObject.h"
#include "pdf/writer/PdfNumericObject.h"
#include "pdf/writer/PdfRectangle.h"

#include <cmath>

namespace PDFExport
{
namespace
{
// Width and height in inches, then in millimetres; code n is at index n - 1. Zero millimetres mark
// a size that GetPaperSize compares in inches. Some sizes occur more than once, such as 8.5 x 11
// under codes 1, 2 and 18, so order matters when a code is looked up from a size.
constexpr PdfPaperSize kPaperSizes[40] = {
    {8.5, 11, 0, 0},
    {8.5, 11, 0, 0},
    {11, 17, 0, 0},
    {17, 11, 0, 0},
    {8.5, 14, 0, 0},
    {5.5, 8.5, 0, 0},
    {7.25, 10.5, 0, 0},
    {11.69289, 16.5354, 297, 420},
    {8.2677, 11.69289, 210, 297},
    {8.2677, 11.69289, 210, 297},
    {5.82676, 8.2677, 148, 210},
    {9.8425, 13.93698, 250, 354},
    {7.16534, 10.11809, 182, 257},
    {8.5, 13, 0, 0},
    {8.46455, 10.82675, 215, 275},
    {10, 14, 0, 0},
    {11, 17, 0, 0},
    {8.5, 11, 0, 0},
    {3.875, 8.875, 0, 0},
    {4.125, 9.5, 0, 0},
    {4.5, 10.375, 0, 0},
    {4.75, 11, 0, 0},
    {5, 11.5, 0, 0},
    {17, 22, 0, 0},
    {22, 34, 0, 0},
    {34, 44, 0, 0},
    {4.3307, 8.6614, 110, 220},
    {6.37794, 9.01573, 162, 229},
    {12.75588, 18.03146, 324, 458},
    {9.01573, 12.75588, 229, 324},
    {4.48818, 6.37794, 114, 162},
    {4.48818, 9.01573, 114, 229},
    {9.8425, 13.89761, 250, 353},
    {6.92912, 9.8425, 176, 250},
    {6.92912, 4.92125, 176, 125},
    {4.3307, 9.0551, 110, 230},
    {3.875, 7.5, 0, 0},
    {3.625, 6.5, 0, 0},
    {14.875, 11, 0, 0},
    {8.5, 12, 0, 0},
};

// The inch values of the metric sizes are rounded, so a box made from them differs from
// the exact size by up to a few thousandths of a point; half a point still tells every
// two sizes of the table apart.
constexpr double kPaperTolerancePoints = 0.5;

CPdfObjectReference ReferenceTo(IPdfObjectDataBase* table, const CPdfObject& object)
{
    return table->MakeReference(object);
}

CPdfDictionary* DictionaryOf(CPdfObject* object)
{
    return object ? PdfItemAsDictionary(object->GetItem()) : nullptr;
}
} // namespace

const PdfPaperSize* GetPdfPaperSize(int code)
{
    return code >= 1 && code <= 40 ? &kPaperSizes[code - 1] : nullptr;
}

int CPdfDocPageBase::IsLeaf() const
{
    // Only a Pages node gives 0; an object of neither type, or none at all, counts as a leaf.
    if (IsPageNode(m_object))
        return 1;
    return IsPagesNode(m_object) ? 0 : 1;
}

int CPdfDocPageBase::SetBox(double left, double bottom, double right, double top, std::string_view key)
{
    CPdfDictionary* dictionary = DictionaryOf(m_object);
    if (!dictionary)
        return 0;
    // Looks at the node's own entry only, so setting a box never changes the one inherited from an
    // ancestor. The empty rectangle gives SetPdfBoxValues an item of this node to write into.
    if (!GetItem(key))
    {
        const CPdfRectangle empty(0, 0, 0, 0);
        if (!dictionary->SetItem(key, &empty))
            return 0;
    }
    return SetPdfBoxValues(GetItem(key), left, bottom, right, top) ? 1 : 0;
}

int CPdfDocPageBase::SetMediaBox(double left, double bottom, double right, double top)
{
    return SetBox(left, bottom, right, top, "MediaBox");
}

int CPdfDocPageBase::SetCropBox(double left, double bottom, double right, double top)
{
    return SetBox(left, bottom, right, top, "CropBox");
}

int CPdfDocPageBase::GetMediaBox(double* left, double* bottom, double* right, double* top) const
{
    return GetBox(left, bottom, right, top, "MediaBox");
}

int CPdfDocPageBase::SetPaperSize(int code)
{
    const PdfPaperSize* paper = GetPdfPaperSize(code);
    if (!paper)
        return 0;
    // Inches to points: 8.5 x 11 becomes 612 x 792, with the lower left corner at the origin.
    return SetBox(0, 0, paper->widthInches * 72, paper->heightInches * 72, "MediaBox");
}

int16_t CPdfDocPageBase::GetPaperSize() const
{
    double left = 0, bottom = 0, right = 0, top = 0;
    if (!GetBox(&left, &bottom, &right, &top, "MediaBox"))
        return -1;
    // Only the extent counts: the box may lie anywhere and have its corners in either order.
    const double width = std::fabs(right - left) / 72, height = std::fabs(top - bottom) / 72;
    // Half a point is about 0.0069 inches or 0.176 millimetres.
    const double inches = kPaperTolerancePoints / 72, millimetres = inches * 25.4;
    // The first match wins. Code 10 makes a box 8.2677 x 11.69289 inches, about 209.9996 x
    // 296.9994 millimetres, which already matches 210 x 297 at code 9, so 9 comes back. A sheet
    // turned on its side matches only if the table lists it that way.
    for (int code = 1; code <= 40; ++code)
    {
        const PdfPaperSize& paper = kPaperSizes[code - 1];
        const bool match = paper.widthMillimetres == 0
                               ? std::fabs(width - paper.widthInches) < inches &&
                                     std::fabs(height - paper.heightInches) < inches
                               : std::fabs(width * 25.4 - paper.widthMillimetres) < millimetres &&
                                     std::fabs(height * 25.4 - paper.heightMillimetres) < millimetres;
        if (match)
            return static_cast<int16_t>(code);
    }
    return -1;
}

int CPdfDocPageBase::SetOrientation(int orientation)
{
    // 1 asks for a box higher than wide, 2 for one wider than high.
    if (orientation != 1 && orientation != 2)
        return 0;
    double left = 0, bottom = 0, right = 0, top = 0;
    if (!GetBox(&left, &bottom, &right, &top, "MediaBox"))
        return 0;
    const int16_t code = GetPaperSize();
    // These three sizes are listed wider than high (17 x 11 inches, 176 x 125 millimetres, 14.875
    // x 11 inches), so 1 and 2 change meaning for them. A 17 x 11 box asked for 1 is treated as 2
    // and stays as it is, because 792 < 1224.
    if (code == 4 || code == 35 || code == 39)
        orientation = 3 - orientation;
    const double width = std::fabs(right - left), height = std::fabs(top - bottom);
    const bool keep = orientation == 1 ? height > width : height < width;
    // The unchanged box is written too, which gives a node that inherited its box an entry of its
    // own.
    if (keep)
        return SetMediaBox(left, bottom, right, top);
    // Exchanges the x and y values: 0 0 612 792 becomes 0 0 792 612. A square box also gets here,
    // since both comparisons are strict.
    return SetMediaBox(bottom, left, top, right);
}

CPdfDocPageExp::CPdfDocPageExp(CPdfObject* object, CPdfDocObj* parent, CPdfExportBase* exporter)
    : TPdfDocPage(object, parent, exporter)
{
    SetGraphicsState(&m_graphicsState);
}

int CPdfDocPageExp::SetFont(const char* name)
{
    // A null name, an unknown font or a missing exporter gives 0 and leaves the current font in
    // place.
    ITextFont* font = m_exporter && name ? m_exporter->FindFont(name) : nullptr;
    if (!font)
        return 0;
    m_graphicsState.m_textState.m_font = font;
    return 1;
}

int CPdfDocPageExp::SetFontSize(const double* size)
{
    if (!size)
        return 0;
    m_graphicsState.m_textState.m_fontSize = *size;
    return 1;
}

CPdfStreamObj* CPdfDocPageExp::GetContentStream()
{
    CPdfDictionary* dictionary = DictionaryOf(m_object);
    IPdfObjectDataBase* table = m_exporter ? m_exporter->GetTable() : nullptr;
    if (!dictionary || !table)
        return nullptr;
    // The first call makes an empty stream as an object of its own in the table; the page stores
    // just a reference to it.
    if (!dictionary->GetItem("Contents"))
    {
        auto stream = std::make_unique<CPdfStreamObj>();
        const CPdfNumericObject zero(0);
        stream->GetDictionary()->SetItem("Length", &zero);
        CPdfObject* object = table->AddObject();
        object->SetItem(stream.release());
        const CPdfObjectReference reference = ReferenceTo(table, *object);
        dictionary->SetItem("Contents", &reference);
    }
    // The stream is reached through the reference in every case, also right after it was made. A
    // Contents entry that is not a reference, such as a direct array, gives null, so callers must
    // expect that.
    const CPdfObjectReference* reference = PdfItemAsReference(dictionary->GetItem("Contents"));
    CPdfObject* object = reference ? table->GetObject(reference->m_number, reference->m_generation) : nullptr;
    return object ? PdfItemAsStream(object->GetItem()) : nullptr;
}

int CPdfDocPageExp::WriteContent(const std::string& text)
{
    CPdfStreamObj* stream = GetContentStream();
    // Unlike most of the setters here this one throws, so callers that report by return value need
    // a catch.
    if (!stream)
        throw CPdfLibException("the page has no content stream");
    return stream->AppendData(text);
}

int CPdfDocPageExp::Encode()
{
    try
    {
        // A page without content gets its empty stream here and that is then encoded.
        CPdfStreamObj* stream = GetContentStream();
        return stream ? stream->EncodeData(nullptr) : 0;
    }
    catch (...)
    {
        return 0;
    }
}

int CPdfDocPageExp::IsEncoded() const
{
    // Follows the reference by hand instead of calling GetContentStream, which would create a
    // missing stream. Any broken link in the chain gives 0, not encoded.
    const CPdfDictionary* dictionary = DictionaryOf(m_object);
    IPdfObjectDataBase* table = m_exporter ? m_exporter->GetTable() : nullptr;
    const CPdfObjectReference* reference =
        dictionary ? PdfItemAsReference(dictionary->GetItem("Contents")) : nullptr;
    CPdfObject* object =
        reference && table ? table->GetObject(reference->m_number, reference->m_generation) : nullptr;
    const CPdfStreamObj* stream = object ? PdfItemAsStream(object->GetItem()) : nullptr;
    return stream ? stream->IsEncoded() : 0;
}

CPdfDocPagesCollExp* CreatePagesNode(CPdfDocPagesCollExp* parent, CPdfExportBase* exporter)
{
    try
    {
        IPdfObjectDataBase* table = exporter ? exporter->GetTable() : nullptr;
        if (!table)
            return nullptr;
        CPdfObject* object = table->AddObject();
        auto dictionary = std::make_unique<CPdfDictionary>();
        dictionary->SetItemPtr("Type", new CPdfNamedObject("Pages"));
        dictionary->SetItemPtr("Kids", new CPdfArray);
        dictionary->SetItemPtr("Count", new CPdfNumericObject(0));
        // The root node gets no Parent entry; its missing parent is what ends the inheritance
        // walk.
        if (parent && parent->m_object)
        {
            const CPdfObjectReference up = ReferenceTo(table, *parent->m_object);
            dictionary->SetItem("Parent", &up);
        }
        object->SetItem(dictionary.release());
        auto node = std::make_unique<CPdfDocPagesCollExp>(object, parent, exporter);
        if (parent)
        {
            // Kids gets its reference before the node is handed over, so on failure the node is
            // deleted here and the parent has no new child. The Count of the ancestors stays as it
            // is, because a new Pages node holds no pages yet.
            CPdfArray* kids = PdfItemAsArray(parent->GetItem("Kids"));
            const CPdfObjectReference down = ReferenceTo(table, *object);
            if (!kids || !kids->Add(&down))
                return nullptr;
            // Taken before release empties the pointer; from then on the parent has the node and
            // the caller only borrows it.
            CPdfDocPagesCollExp* result = node.get();
            parent->AddChild(node.release());
            return result;
        }
        // Without a parent nobody else holds the node, so the caller has to delete it.
        return node.release();
    }
    catch (...)
    {
        return nullptr;
    }
}

CPdfDocPageExp* CreatePage(CPdfDocPagesCollExp* parent, CPdfExportBase* exporter)
{
    try
    {
        IPdfObjectDataBase* table = exporter ? exporter->GetTable() : nullptr;
        if (!parent || !parent->m_object || !table)
            return nullptr;
        // Checked before AddObject, so a parent without a Kids array does not leave an unused
        // object in the table.
        CPdfArray* kids = PdfItemAsArray(parent->GetItem("Kids"));
        if (!kids)
            return nullptr;
        CPdfObject* object = table->AddObject();
        auto dictionary = std::make_unique<CPdfDictionary>();
        dictionary->SetItemPtr("Type", new CPdfNamedObject("Page"));
        const CPdfObjectReference up = ReferenceTo(table, *parent->m_object);
        dictionary->SetItem("Parent", &up);
        // A reference and not a copy: pages made with the same resources object share it, and what
        // is added to it later is there for all of them.
        if (CPdfObject* resources = exporter->GetResourcesObject())
        {
            const CPdfObjectReference shared = ReferenceTo(table, *resources);
            dictionary->SetItem("Resources", &shared);
        }
        object->SetItem(dictionary.release());

        // The page joins the tree only once it is complete, so a failure before leaves the
        // tree as it was (the unused object stays in the table, referred to by nothing).
        auto page = std::make_unique<CPdfDocPageExp>(object, parent, exporter);
        const CPdfObjectReference down = ReferenceTo(table, *object);
        if (!kids->Add(&down))
            return nullptr;
        CPdfDocPageExp* result = page.get();
        parent->AddChild(page.release());
        // Count covers all pages below a node, not just its direct children, so each ancestor goes
        // up by one. With a root, one group and a first page, both counts go from 0 to 1. This
        // comes after the page has joined Kids, so a failed Add leaves the counts alone.
        for (CPdfDocObj* node = parent; node; node = node->m_parent)
            if (CPdfNumericObject* count = PdfItemAsNumeric(node->GetItem("Count")))
                count->SetValue(count->GetValue() + 1.0);
        return result;
    }
    catch (...)
    {
        return nullptr;
    }
}
} // namespace PDFExport
