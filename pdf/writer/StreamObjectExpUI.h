// The drawing interface of a page: every operation turns its arguments into content-stream
// operators, collects them in one text and hands that to WriteContent in one piece, so the
// content stream receives whole lines only. Operator lines end with a line feed; numbers
// are written with FormatPdfNumber. Angles are in degrees, positions and sizes in points.
//
// The page implements WriteContent and attaches its graphics state (not owned).
// Failures: 0 answers as listed below; nothing is thrown to the caller.
#pragma once

#include "pdf/writer/PdfColor.h"
#include "pdf/writer/PdfGraphicsState.h"

#include <cstdint>
#include <string>

namespace PDFExport
{
class CPdfImageExp;

class CStreamObjectExpUI
{
public:
    virtual ~CStreamObjectExpUI() = default;
    // Appends text to the page's content stream; 1 on success.
    virtual int WriteContent(const std::string& text) = 0;

    void SetGraphicsState(CPdfGraphicsState* state) { m_state = state; }
    CPdfGraphicsState* GetGraphicsState() const { return m_state; }

    // "q" / "Q"; the graphics-state record is not saved or restored.
    int SaveGraphicsState();
    int RestoreGraphicsState();
    // Makes the fill colour space one of the colour's kind when it is of another (Indexed
    // colours need an Indexed space already: 0 otherwise) and writes the fill operator.
    int SetColor(const CPdfColor& color);
    // "q", the matrix [w*sx b c h*sy 0 0] x rotation x translation to (x, y) as "cm",
    // "/name Do", "Q"; w and h are the image's pixel size. 0 for a null image.
    int DrawImage(const CPdfImageExp* image, const double* x, const double* y, double scaleX, double scaleY,
                  double b, double c, double angle);
    // One text object with the current font and size: horizontal scaling in percent, the
    // text matrix for the position, rotation and skew angles, synthetic italic (the size
    // moved into the matrix) and bold (fill and stroke in the fill colour, a line width of
    // 2% of the size). Trailing blanks are dropped. With mapGlyphIndices the units are
    // glyph indices of the font. A font that lays out text (ITextFont::LayoutText) gets
    // the line whole and its runs are written in visual order, each after the Tf of its
    // font, the layout's moves along the line between glyphs as TJ numbers.
    // Any other composite font gets whole characters (a surrogate pair is one) and answers
    // each one's two-byte code. 0 without a font or text, when no
    // glyph maps, when the font cannot encode one of the characters or fails inside (then
    // nothing of the call is written); 1 for a blank text (nothing written), else the
    // result of WriteContent.
    int ShowText(const double* x, const double* y, const char16_t* text, double angle,
                 uint32_t horizontalScaling, int mapGlyphIndices, double skewA, double skewB, int bold,
                 int italic);

private:
    int ShowTextChecked(const double* x, const double* y, const char16_t* text, double angle,
                        uint32_t horizontalScaling, int mapGlyphIndices, double skewA, double skewB, int bold,
                        int italic);

    CPdfGraphicsState* m_state = nullptr;
};

// The text matrix S x K x R x T in single precision, S the identity, K the skew, R the
// rotation, T the translation.
CPdfTextMatrix BuildTextMatrix(double x, double y, double angle, double skewA, double skewB);
} // namespace PDFExport
