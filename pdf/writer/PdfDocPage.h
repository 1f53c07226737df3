// The page tree: handles on the Pages nodes and Page objects of a document (the objects
// belong to the object table; a handle never deletes its object). The tree the exporter
// builds is flat: one root node with every page as a direct child. A page handle is also
// the page's drawing surface: it owns the graphics state that drawing uses and appends the
// drawn operators to the page's one content stream.
//
// Boxes are in points. Paper codes 1 to 40 are the Windows device-mode paper sizes.
// Ownership: a node owns its child handles and deletes them with itself.
// Threads: the exporter's thread.
#pragma once

#include "pdf/writer/PdfDocObj.h"
#include "pdf/writer/PdfGraphicsState.h"
#include "pdf/writer/PdfStreamObj.h"
#include "pdf/writer/StreamObjectExpUI.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace PDFExport
{
class CPdfExportBase;

// The catalog's handle.
class CPdfDocCatalog : public CPdfDocObj
{
public:
    using CPdfDocObj::CPdfDocObj;
};

struct PdfPaperSize
{
    double widthInches;
    double heightInches;
    // 0 for the sizes defined in inches.
    double widthMillimetres;
    double heightMillimetres;
};
// The size of a paper code; null outside 1 to 40.
const PdfPaperSize* GetPdfPaperSize(int code);

class CPdfDocPageBase : public CPdfDocObj
{
public:
    using CPdfDocObj::CPdfDocObj;

    // 0 for a Pages node, 1 for a page (and for anything that is not a Pages node).
    virtual int IsLeaf() const;

    // Writes the four values into the node's own entry under key, making a rectangle there
    // first when the node has none of its own. 0 when the entry holds something that is not
    // a box.
    int SetBox(double left, double bottom, double right, double top, std::string_view key);
    int SetMediaBox(double left, double bottom, double right, double top);
    int SetCropBox(double left, double bottom, double right, double top);
    // The MediaBox, own or inherited; 0 with the outputs untouched when there is none.
    int GetMediaBox(double* left, double* bottom, double* right, double* top) const;

    // MediaBox (0, 0, width, height) of the paper code; 0 and no change outside 1 to 40.
    int SetPaperSize(int code);
    // The lowest paper code whose width and height match the MediaBox within half a
    // point (no rotated match), or -1.
    int16_t GetPaperSize() const;
    // 1 portrait, 2 landscape: keeps the MediaBox or swaps its axes. The papers that are
    // wider than high by definition (codes 4, 35, 39) count their own shape as portrait.
    // 0 without a MediaBox or for any other orientation.
    int SetOrientation(int orientation);
};

class CPdfDocPageBaseExp : public CPdfDocPageBase
{
public:
    CPdfDocPageBaseExp(CPdfObject* object, CPdfDocObj* parent, CPdfExportBase* exporter)
        : CPdfDocPageBase(object, parent), m_exporter(exporter)
    {
    }

    CPdfExportBase* GetExporter() const { return m_exporter; }

protected:
    CPdfExportBase* m_exporter;
};

template <typename Base> class TPdfDocPagesColl : public Base
{
public:
    using Base::Base;
};

template <typename Base> class TPdfDocPage : public Base
{
public:
    using Base::Base;
};

class CPdfDocPagesCollExp : public TPdfDocPagesColl<CPdfDocPageBaseExp>
{
public:
    using TPdfDocPagesColl::TPdfDocPagesColl;

    // Takes ownership of child.
    void AddChild(CPdfDocPageBase* child) { m_children.emplace_back(child); }
    const std::vector<std::unique_ptr<CPdfDocPageBase>>& GetChildren() const { return m_children; }

private:
    std::vector<std::unique_ptr<CPdfDocPageBase>> m_children;
};

class CPdfDocPageExp : public TPdfDocPage<CPdfDocPageBaseExp>,
                       public IPdfEncodersExp,
                       public CStreamObjectExpUI
{
public:
    CPdfDocPageExp(CPdfObject* object, CPdfDocObj* parent, CPdfExportBase* exporter);

    // The exporter's font under name becomes the current font; 0 (and no change) when the
    // exporter has no such font.
    int SetFont(const char* name);
    int SetFontSize(const double* size);
    double GetFontSize() const { return m_graphicsState.m_textState.m_fontSize; }
    ITextFont* GetFont() const { return m_graphicsState.m_textState.m_font; }

    // The page's content stream, made on first use; null when "Contents" does not lead to
    // a stream.
    CPdfStreamObj* GetContentStream();
    // Appends text to the content stream: 1; throws CPdfLibException once the stream is
    // encoded or when there is no stream.
    int WriteContent(const std::string& text) override;

    // The content stream encoded without a quality, and its state (0 on failure).
    int Encode() override;
    int IsEncoded() const override;

private:
    CPdfGraphicsState m_graphicsState;
};

// A new Pages node; with a parent it is linked below it. Null on failure.
CPdfDocPagesCollExp* CreatePagesNode(CPdfDocPagesCollExp* parent, CPdfExportBase* exporter);
// A new page below parent, sharing the exporter's Resources object; every node above it
// counts one page more. Null without a parent or an exporter, or on failure.
CPdfDocPageExp* CreatePage(CPdfDocPagesCollExp* parent, CPdfExportBase* exporter);
} // namespace PDFExport
