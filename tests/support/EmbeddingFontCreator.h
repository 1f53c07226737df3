// A font creator that embeds every font it is asked for: what the text tests and the
// font-size benchmark make their documents with.
#pragma once

#include "pdf/fonts/PdfFontCreator.h"

namespace SnapTestFonts
{
class EmbeddingFontCreator : public PDFExport::CPdfFontCreator
{
public:
    explicit EmbeddingFontCreator(PDFExport::IPdfFontExport& fonts) : m_fonts(fonts) {}
    PDFExport::IPdfFontExport* GetFontExport() override { return &m_fonts; }
    void OnFontChosen(const LOGFONTW&, int) override {}
    int PreferEmbeddedFont(const LOGFONTW&) override { return 1; }

private:
    PDFExport::IPdfFontExport& m_fonts;
};
} // namespace SnapTestFonts
