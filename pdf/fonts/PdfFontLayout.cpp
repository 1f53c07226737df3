// Text layout of the composite font: bidirectional order, shaping and font linking.
#include "pdf/fonts/FontFallback.h"
#include "pdf/fonts/PdfFont.h"
#include "pdf/fonts/PdfFreeTypedFontInfo.h"
#include "pdf/fonts/TextShaping.h"
#include "pdf/writer/PdfPageResource.h"
#include "platform/win32/gdi/GdiFont.h"
#include "platform/win32/headless/TextConv.h"

#include <algorithm>

#include <cmath>
#include <cwchar>

namespace PDFExport
{
namespace
{
bool IsBlank(uint32_t ch)
{
    return ch == ' ' || ch == 0xA0 || ch == 0x3000;
}

std::u16string Utf16(const std::u32string& text)
{
    std::u16string units;
    for (char32_t ch : text)
        if (ch > 0xFFFF)
        {
            units += static_cast<char16_t>(0xD800 + ((ch - 0x10000) >> 10));
            units += static_cast<char16_t>(0xDC00 + ((ch - 0x10000) & 0x3FF));
        }
        else
            units += static_cast<char16_t>(ch);
    return units;
}

// The one character Unicode has for a Latin ligature's letters, or 0. Readers that cannot
// map one glyph to several characters still read such a glyph right.
char32_t PresentationForm(const std::u32string& letters)
{
    static const std::pair<const char32_t*, char32_t> forms[] = {
        {U"ff", 0xFB00},  {U"fi", 0xFB01},      {U"fl", 0xFB02}, {U"ffi", 0xFB03},
        {U"ffl", 0xFB04}, {U"\u017Ft", 0xFB05}, {U"st", 0xFB06}};
    for (const auto& [text, form] : forms)
        if (letters == text)
            return form;
    return 0;
}

// The texts of the glyphs of one cluster, in reading order: one character each, the last
// glyph the rest; glyphs beyond the characters (pieces of one character) a zero width
// joiner, so that every code reads as something and adds nothing visible.
std::vector<std::u32string> GlyphTexts(const std::u32string& characters, size_t glyphs)
{
    std::vector<std::u32string> texts(glyphs);
    for (size_t j = 0; j < glyphs; ++j)
        if (j >= characters.size())
            texts[j] = U"\u200D";
        else if (j + 1 == glyphs)
            texts[j] = characters.substr(j);
        else
            texts[j] = characters.substr(j, 1);
    return texts;
}

// How far, in thousandths of an em, the box of glyph (width wide) must be widened to reach
// next when next is a mark the layout moves forward past glyph's box: a point over the next
// letter of right-to-left text, which stands before its letter. Readers that group glyphs
// into words by their boxes take such a mark, a tenth of an em or more past the box before
// it and with its letter drawn back over it, for a word apart, and pdftotext then puts it on
// a line of its own. 0 for any other glyph.
int ReachToMark(const ShapedGlyph& glyph, const ShapedGlyph& next, int width, double scale)
{
    if (next.xAdvance != 0 || next.xOffset <= 0)
        return 0;
    const double gap = (glyph.xAdvance + next.xOffset - glyph.xOffset) * scale - width;
    return gap > 0 ? static_cast<int>(std::lround(gap)) : 0;
}

// The code points of UTF-16 text; false for a lone surrogate.
bool DecodeUtf16(std::u16string_view units, std::u32string& text)
{
    text.clear();
    for (size_t i = 0; i < units.size(); ++i)
    {
        uint32_t ch = units[i];
        if (ch >= 0xD800 && ch <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF)
            ch = 0x10000 + ((ch - 0xD800) << 10) + (units[++i] - 0xDC00u);
        else if (ch >= 0xD800 && ch <= 0xDFFF)
            return false;
        text.push_back(ch);
    }
    return true;
}
} // namespace

void CPdfType0Font::SetDocument(CPdfPageResource* resources, const LOGFONTW* request)
{
    m_resources = resources;
    m_request = std::make_unique<LOGFONTW>(request ? *request : LOGFONTW{});
    if (!request)
        m_request->lfWeight = FW_NORMAL;
}

void CPdfType0Font::GetCharsWithoutFont(std::set<uint32_t>& chars) const
{
    chars.insert(m_withoutFont.begin(), m_withoutFont.end());
}

bool CPdfType0Font::HasGlyph(uint32_t ch)
{
    CTextShaper* shaper = m_descendant ? m_descendant->GetShaper() : nullptr;
    return shaper && shaper->GetGlyph(ch) != 0;
}

std::string CPdfType0Font::LinkKey(const LOGFONTW& request)
{
    return snap::Utf8FromWide(request.lfFaceName) + '/' + std::to_string(request.lfWeight) + '/' +
           std::to_string(request.lfItalic) + '/' + std::to_string(request.lfCharSet);
}

std::shared_ptr<CPdfType0Font> CPdfType0Font::FindDocumentLink(const LOGFONTW& request) const
{
    return std::dynamic_pointer_cast<CPdfType0Font>(m_resources->FindLinkedFont(LinkKey(request)));
}

std::shared_ptr<CPdfType0Font> CPdfType0Font::MakeDocumentLink(const LOGFONTW& request, uint32_t ch)
{
    // The family as the font stand-in resolves it: its bytes must really have ch before
    // the font becomes part of the document.
    CPdfFreeTypedFontInfo* info = CreateFreeTypedFontInfo(&request, nullptr);
    if (!info)
        return nullptr;
    const bool covers = CTextShaper(info->GetFontData(), info->GetFontDataSize()).GetGlyph(ch) != 0;
    std::shared_ptr<CPdfType0Font> font(covers ? CreatePdfType0Font(info, m_resources->GetTable(), &request)
                                               : nullptr);
    info->Release();
    if (!font || RegisterDocumentFont(*m_resources, *font).empty())
        return nullptr;
    font->m_resources = m_resources;
    font->m_linkedBy = this;
    m_resources->AddLinkedFont(LinkKey(request), font);
    return font;
}

CPdfType0Font* CPdfType0Font::FontForChar(uint32_t ch)
{
    if (HasGlyph(ch))
        return this;
    if (!m_request || !m_resources || !m_resources->GetTable())
        return nullptr;
    if (auto known = m_fontForChar.find(ch); known != m_fontForChar.end())
        return known->second;
    CPdfType0Font* found = nullptr;
    for (const std::shared_ptr<CPdfType0Font>& linked : m_linked)
        if (linked->HasGlyph(ch))
        {
            found = linked.get();
            break;
        }
    for (const std::wstring& family :
         found ? std::vector<std::wstring>{}
               : FindFamiliesWithChar(ch, m_request->lfWeight, m_request->lfItalic != 0))
    {
        if (family.size() >= LF_FACESIZE)
            continue;
        LOGFONTW request = *m_request;
        std::wmemset(request.lfFaceName, 0, LF_FACESIZE);
        std::wmemcpy(request.lfFaceName, family.c_str(), family.size());
        std::shared_ptr<CPdfType0Font> font = FindDocumentLink(request);
        if (font && !font->HasGlyph(ch))
            continue;
        if (!font && !(font = MakeDocumentLink(request, ch)))
            continue;
        found = font.get();
        if (std::find(m_linked.begin(), m_linked.end(), font) == m_linked.end())
            m_linked.push_back(std::move(font));
        break;
    }
    m_fontForChar[ch] = found;
    return found;
}

int CPdfType0Font::LayoutText(std::u16string_view units, std::vector<PdfTextRun>& runs)
{
    runs.clear();
    if (!m_descendant || !m_descendant->GetShaper())
        return -1;
    try
    {
        std::u32string text;
        if (!DecodeUtf16(units, text))
            return 0;

        // Each character's font; marks and joiners stay with the character they follow, a
        // blank with the font before it when that font has one.
        std::vector<CPdfType0Font*> fonts(text.size(), this);
        for (size_t i = 0; i < text.size(); ++i)
        {
            const uint32_t ch = text[i];
            if (i > 0 && (ContinuesCluster(ch) || (IsBlank(ch) && fonts[i - 1]->HasGlyph(ch))))
                fonts[i] = fonts[i - 1];
            else if (ch < 0x20 || IsDefaultIgnorable(ch))
                continue;
            else if (CPdfType0Font* font = FontForChar(ch))
                fonts[i] = font;
            else
                m_withoutFont.insert(ch);
        }

        // Stretches of one font and one level, laid out in visual order.
        const std::vector<uint8_t> levels = GetBidiLevels(text);
        struct Item
        {
            size_t start, end;
            CPdfType0Font* font;
            uint8_t level;
        };
        std::vector<Item> items;
        std::vector<uint8_t> itemLevels;
        for (size_t i = 0; i < text.size(); ++i)
            if (!items.empty() && items.back().font == fonts[i] && items.back().level == levels[i])
                items.back().end = i + 1;
            else
            {
                items.push_back({i, i + 1, fonts[i], levels[i]});
                itemLevels.push_back(levels[i]);
            }

        for (size_t index : GetVisualOrder(itemLevels))
        {
            const Item& item = items[index];
            CPdfCIDType2Font* descendant = item.font->m_descendant.get();
            CTextShaper* shaper = descendant ? descendant->GetShaper() : nullptr;
            if (!shaper)
                return 0;
            const double scale = 1000.0 / shaper->GetUnitsPerEm();
            const std::vector<ShapedGlyph> glyphs =
                shaper->Shape(text, item.start, item.end - item.start, (item.level & 1) != 0);
            std::set<uint32_t> clusters;
            for (const ShapedGlyph& glyph : glyphs)
                clusters.insert(glyph.cluster);
            if (runs.empty() || runs.back().font != item.font)
                runs.push_back({item.font, {}});
            const bool rightToLeft = (item.level & 1) != 0;
            for (size_t first = 0; first < glyphs.size();)
            {
                // The glyphs of one cluster stand together; each gets text of its own (see
                // GlyphTexts), which readers put together again.
                size_t last = first + 1;
                while (last < glyphs.size() && glyphs[last].cluster == glyphs[first].cluster)
                    ++last;
                auto next = clusters.upper_bound(glyphs[first].cluster);
                const size_t end = next == clusters.end() ? item.end : *next;
                const std::u32string clusterText =
                    text.substr(glyphs[first].cluster, end - glyphs[first].cluster);
                std::vector<std::u32string> texts = GlyphTexts(clusterText, last - first);
                if (rightToLeft)
                    std::reverse(texts.begin(), texts.end());
                std::u16string actualText;
                if (last - first == 1 && clusterText.size() > 1 &&
                    glyphs[first].glyph != shaper->GetGlyph(clusterText[0]))
                    if (const char32_t form = PresentationForm(clusterText))
                    {
                        texts[0] = std::u32string(1, form);
                        actualText = Utf16(clusterText);
                    }
                if (last - first > clusterText.size())
                    actualText = Utf16(clusterText);
                for (size_t g = first; g < last; ++g)
                {
                    const ShapedGlyph& glyph = glyphs[g];
                    const int width = static_cast<int>(std::lround(shaper->GetAdvance(glyph.glyph) * scale));
                    const int reach =
                        g + 1 < glyphs.size() ? ReachToMark(glyph, glyphs[g + 1], width, scale) : 0;
                    int codeWidth = width + reach;
                    int32_t code = -1;
                    const bool added =
                        reach > 0
                            ? descendant->AddWidenedGlyph(glyph.glyph, texts[g - first], codeWidth, &code)
                            : descendant->AddGlyph(glyph.glyph, texts[g - first], width, &code);
                    if (!added || code < 0 || code > 0xFFFF)
                    {
                        // No code is left in the font: the missing-glyph box, named as a
                        // character no font has.
                        codeWidth = width;
                        code = descendant->AddBox(width);
                        item.font->m_withoutFont.insert(clusterText.begin(), clusterText.end());
                        if (code < 0)
                            return 0;
                    }
                    PdfLaidOutGlyph laidOut;
                    laidOut.code = static_cast<uint16_t>(code);
                    laidOut.width = codeWidth;
                    laidOut.advance = glyph.xAdvance * scale;
                    laidOut.xOffset = glyph.xOffset * scale;
                    if (g == first && !actualText.empty())
                    {
                        laidOut.actualText = actualText;
                        laidOut.actualTextGlyphs = static_cast<uint32_t>(last - first);
                    }
                    runs.back().glyphs.push_back(std::move(laidOut));
                }
                first = last;
            }
        }
        return 1;
    }
    catch (...)
    {
        runs.clear();
        return 0;
    }
}

void CPdfType0Font::RemoveFromDocument(IPdfObjectDataBase* table)
{
    const std::string name = GetNameEntry(m_dictionary);
    if (CPdfDictionary* fonts = m_resources->GetSubDictionary("Font"); fonts && !name.empty())
        fonts->SetItemPtr(name, nullptr);
    PdfObjectMap& objects = table->GetObjects();
    if (CPdfDictionary* cid = m_descendant->GetDictionary())
        if (const CPdfObjectReference* descriptor = PdfItemAsReference(cid->GetItem("FontDescriptor")))
            objects.erase({descriptor->m_number, descriptor->m_generation});
    objects.erase({m_descendant->GetObjectNumber(), 0});
    objects.erase({m_number, 0});
    m_descendant->DetachDictionary();
    DetachDictionary();
}
} // namespace PDFExport
