// A font creator that embeds every font it is asked for: what the text tests and the
// font-size benchmark make their documents with.
#pragma once

#include "pdf/fonts/PdfFontCreator.h"

#include <cwchar>
#include <string>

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

// "Arial" at 12 units, normal weight, embedded by creator: the font's name in the document,
// or empty when it could not be made.
inline std::string EmbedArial(EmbeddingFontCreator& creator)
{
    LOGFONTW request{};
    request.lfHeight = 12;
    request.lfWeight = FW_NORMAL;
    std::wcsncpy(request.lfFaceName, L"Arial", LF_FACESIZE - 1);
    return creator.GetFontInfo(request, 1).name;
}
} // namespace SnapTestFonts
