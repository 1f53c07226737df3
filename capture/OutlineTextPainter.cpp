/*
 * Draws and measures labels in a font made for each call: the font is selected into the caller's
 * DC, the text is handled, and the DC's own font is put back. Both fonts are held in members
 * between SelectFont and RestoreFont, so a selection has to be restored on its DC before another
 * DC is used. Measuring and multi-line drawing split the text into lines first, while DrawText
 * passes it on as one string.
 */
#include "capture/OutlineTextPainter.h"

#include <algorithm>

COutlineTextPainter g_OutlineTextPainter;

COutlineTextPainter::~COutlineTextPainter()
{
    if (m_font)
        DeleteObject(m_font);
}

void COutlineTextPainter::SelectFont(HDC dc, int height, int escapement)
{
    LOGFONTW lf{};
    lf.lfHeight = height;
    lf.lfEscapement = escapement;
    lf.lfOrientation = escapement;
    lf.lfWeight = 600;
    // Twelve characters: the eleven of the name and the terminating null.
    std::copy_n(L"Courier New", 12, lf.lfFaceName);
    HFONT font = CreateFontIndirectW(&lf);
    // On failure the DC keeps the font it has, and the text that follows is drawn with that one.
    if (!font)
        return;
    HGDIOBJ replaced = SelectObject(dc, font);
    if (!replaced)
    {
        DeleteObject(font);
        return;
    }
    // A second selection without a restore replaces the painter font and keeps the DC's own.
    if (!m_font || replaced != m_font)
        m_previousFont = replaced;
    // Deleted only now, after the selection above has taken the old painter font out of the DC.
    if (m_font)
        DeleteObject(m_font);
    m_font = font;
}

void COutlineTextPainter::RestoreFont(HDC dc)
{
    if (m_previousFont)
        SelectObject(dc, m_previousFont);
    m_previousFont = nullptr;
    if (m_font)
        DeleteObject(m_font);
    m_font = nullptr;
}

void COutlineTextPainter::DrawOutlined(HDC dc, int x, int y, const std::wstring& text, COLORREF halo)
{
    const int n = static_cast<int>(text.size());
    const COLORREF kept = GetTextColor(dc);
    SetTextColor(dc, halo);
    // Four copies shifted diagonally by one pixel form the halo, and the black text goes last to
    // lie on top. With an opaque background mode each copy's box would cover the copies before it.
    TextOutW(dc, x - 1, y - 1, text.c_str(), n);
    TextOutW(dc, x + 1, y - 1, text.c_str(), n);
    TextOutW(dc, x + 1, y + 1, text.c_str(), n);
    TextOutW(dc, x - 1, y + 1, text.c_str(), n);
    SetTextColor(dc, RGB(0, 0, 0));
    TextOutW(dc, x, y, text.c_str(), n);
    SetTextColor(dc, kept);
}

void COutlineTextPainter::DrawText(HDC dc, int x, int y, const std::wstring& text, int escapement, int height)
{
    SelectFont(dc, height, escapement);
    DrawOutlined(dc, x, y, text, RGB(255, 255, 255));
    RestoreFont(dc);
}

SIZE COutlineTextPainter::MeasureText(HDC dc, const std::wstring& text, int height, int escapement)
{
    std::vector<std::wstring> lines;
    SplitLines(text, lines);
    SIZE total{0, 0};
    if (lines.empty())
        return total;
    SelectFont(dc, height, escapement);
    for (const std::wstring& line : lines)
    {
        SIZE size{0, 0};
        if (GetTextExtentPoint32W(dc, line.c_str(), static_cast<int>(line.size()), &size))
        {
            total.cx = std::max(total.cx, size.cx);
            total.cy += size.cy;
        }
    }
    RestoreFont(dc);
    return total;
}

void COutlineTextPainter::DrawMultilineText(HDC dc, int x, int y, const std::wstring& text, int height)
{
    std::vector<std::wstring> lines;
    SplitLines(text, lines);
    if (lines.empty())
        return;
    SelectFont(dc, height, 0);
    for (const std::wstring& line : lines)
    {
        DrawOutlined(dc, x, y, line, RGB(255, 0, 0)); // COLORREF 0x0000FF
        SIZE size{0, 0};
        GetTextExtentPoint32W(dc, line.c_str(), static_cast<int>(line.size()), &size);
        y += size.cy;
    }
    RestoreFont(dc);
}

void COutlineTextPainter::SplitLines(const std::wstring& text, std::vector<std::wstring>& lines)
{
    lines.clear();
    std::wstring line;
    for (wchar_t c : text)
    {
        // The LF of a CR LF pair finds the line already empty, so the pair ends just one line.
        if (c == L'\r' || c == L'\n')
        {
            if (!line.empty())
                lines.push_back(line);
            line.clear();
        }
        else if (c != L'\t')
            line += c;
    }
    // The last line may have no line end and is stored here.
    if (!line.empty())
        lines.push_back(line);
    size_t longest = 0;
    for (const std::wstring& l : lines)
        longest = std::max(longest, l.size());
    // "ab" and "abcd" both end up four characters long, so in the monospaced font their background
    // and extent match.
    for (std::wstring& l : lines)
        l.resize(longest, L' ');
}
