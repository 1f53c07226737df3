#include "ui/window/StaticPreview.h"

#include "ui/window/DrawLayoutPages.h"

#include "capture/RectFit.h"

#include "platform/win32/display/Paint.h"
#include "platform/win32/display/SystemColors.h"

BEGIN_MESSAGE_MAP(wxStaticPreview, CStatic)
ON_WM_PAINT()
END_MESSAGE_MAP()

void wxStaticPreview::PreSubclassWindow()
{
    // The static's own drawing gives way to OnPaint.
    snap::PaintStaticByProcedure(m_hWnd);
}

void wxStaticPreview::SetLayout(const LayoutPages* pages)
{
    m_pages = pages;
    if (m_hWnd)
        InvalidateRect(m_hWnd, nullptr, TRUE);
}

void wxStaticPreview::OnPaint()
{
    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(m_hWnd, &paint);
    if (!dc)
        return;
    RECT client{};
    GetClientRect(&client);
    // Beside the sheet the control shows the dialog's face, as a static erases to it.
    HBRUSH face = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    FillRect(dc, &client, face);
    DeleteObject(face);
    if (m_pages)
    {
        const SheetSize& sheet = m_pages->GetSheet();
        const RECT fitted = ScaleRectToFit(client, RECT{0, 0, sheet.GetWidth(), sheet.GetHeight()}, 1);
        DrawLayoutPages(dc, fitted, m_pages, 1, false);
    }
    EndPaint(m_hWnd, &paint);
}
