/*
 * Converts the cursor's screen position into positions in the owner's image, and from there
 * magnifies, copies or reads pixels. Show configures the lens and creates it; the lens then calls
 * back for the magnified view, the picture behind it and the colour texts while it measures and
 * paints itself. The image and its origin are asked from the owner anew on each of these calls, so
 * only the lens and the format index are kept here.
 */
#include "capture/MagnificatorHelper.h"

#include "capture/CaptureWnd.h"
#include "capture/ColorFormat.h"

#include "platform/win32/display/Cursor.h"
#include "platform/win32/display/Paint.h"
#include "platform/win32/display/Window.h"

// The lens only stores this pointer during construction, so none of the virtual operations runs on
// the unfinished object.
MagnificatorHelper::MagnificatorHelper() : m_lens(this) {}

MagnificatorHelper::~MagnificatorHelper() = default;

POINT MagnificatorHelper::CursorInOwner()
{
    POINT cursor{};
    GetCursorPos(&cursor);
    RECT owner{};
    // Without a window the rectangle stays zero and the result is the plain screen position.
    if (CWnd* window = GetWindow(); window && window->m_hWnd)
        ::GetWindowRect(window->m_hWnd, &owner);
    return POINT{cursor.x - owner.left, cursor.y - owner.top};
}

void MagnificatorHelper::DrawMagnified(HDC dc, int w, int h, int level, int offsetX, int offsetY)
{
    const CxImage* image = GetImage();
    if (!image || !image->IsValid() || w <= 0 || h <= 0)
        return;
    const POINT cursor = CursorInOwner();
    const int factor = RatioAndColor::ZoomFactor(level);
    int originX = 0, originY = 0;
    GetOrigin(originX, originY);
    // Integer division: at factor 4 a width of 101 takes 25 source pixels, and an offset of -50
    // starts them 12 pixels left of the cursor.
    const int sourceW = w / factor, sourceH = h / factor;
    const int sourceX = cursor.x + offsetX / factor + originX;
    const int sourceY = cursor.y + offsetY / factor + originY;
    SetStretchBltMode(dc, COLORONCOLOR);
    snap::StretchImagePart(dc, 0, 0, w, h, *image, sourceX, sourceY, sourceW, sourceH);
}

void MagnificatorHelper::PaintOwnerPicture(HDC dc, POINT at, const RECT& part)
{
    const CxImage* image = GetImage();
    CWnd* owner = GetWindow();
    const int w = part.right - part.left, h = part.bottom - part.top;
    if (!image || !image->IsValid() || !owner || !owner->m_hWnd || !m_lens.m_hWnd || w <= 0 || h <= 0)
        return;
    RECT lens{}, window{};
    ::GetWindowRect(m_lens.m_hWnd, &lens);
    ::GetWindowRect(owner->m_hWnd, &window);
    int originX = 0, originY = 0;
    GetOrigin(originX, originY);
    // The lens's place in the owner plus the origin: a lens 300 pixels from the window's left edge
    // with origin 100 copies from image column 400 on.
    const int sourceX = lens.left - window.left + part.left + originX;
    const int sourceY = lens.top - window.top + part.top + originY;
    snap::StretchImagePart(dc, at.x, at.y, w, h, *image, sourceX, sourceY, w, h);
}

BOOL MagnificatorHelper::GetColorUnderCursor(DWORD& colour, CString& formatName, CString& text)
{
    colour = 0;
    BOOL inside = FALSE;
    const CxImage* image = GetImage();
    if (image && image->IsValid())
    {
        const POINT cursor = CursorInOwner();
        int originX = 0, originY = 0;
        GetOrigin(originX, originY);
        const long x = cursor.x + originX, y = cursor.y + originY;
        const long width = static_cast<long>(image->GetWidth()),
                   height = static_cast<long>(image->GetHeight());
        if (x >= 0 && y >= 0 && x < width && y < height)
        {
            // The row is counted from the bottom: y = 0 in an image of 1080 rows reads row 1079.
            const RGBQUAD pixel = image->GetPixelColor(x, height - y - 1, false);
            colour = DWORD(pixel.rgbRed) << 16 | DWORD(pixel.rgbGreen) << 8 | DWORD(pixel.rgbBlue);
            inside = TRUE;
        }
    }
    formatName = GetColorFormatName(m_colorFormat);
    text = FormatColorText(m_colorFormat, colour);
    return inside;
}

BOOL MagnificatorHelper::Show(int showZoom, int borderShape, int formatIndex, int scaleIndex)
{
    CWnd* owner = GetWindow();
    if (!owner || !owner->m_hWnd)
        return FALSE;
    const POINT cursor = CursorInOwner();
    m_lens.SetZoom(scaleIndex + 1);
    if (!showZoom)
    {
        // The size goes in before the flags, because SetFlags computes the placement from it: 0
        // gives offset 0, 101 gives -50.
        m_lens.SetZoomSize(0, 0);
        m_lens.SetFlags(0x8F);
    }
    else
    {
        m_lens.SetZoomSize(101, 101);
        m_lens.SetFlags(borderShape == 1 ? 0xFF : borderShape == 2 ? 0xEF : 0xCF);
    }
    // Before the lens is made: its size follows the texts of the format.
    m_colorFormat = formatIndex;
    if (!m_lens.Create(cursor.x, cursor.y, owner))
        return FALSE;
    UpdateWindow(m_lens.m_hWnd);
    return TRUE;
}
