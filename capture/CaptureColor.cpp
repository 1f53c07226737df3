#include "capture/CaptureColor.h"

#include "capture/ClipboardText.h"

#include "platform/win32/display/Cursor.h"
#include "platform/win32/headless/Atom.h"

namespace
{
// Registered when the first picker is made: the message table may not exist before main.
UINT g_wheelRollMessage = 0;
} // namespace

UINT CCaptureColor::WheelRollMessage()
{
    static const UINT message = RegisterWindowMessageW(L"MSWHEEL_ROLLMSG");
    return message;
}

BEGIN_MESSAGE_MAP(CCaptureColor, BKImageCaptureWnd)
ON_MESSAGE(WM_MOUSEMOVE, &CCaptureColor::OnMouseMove)
ON_MESSAGE(WM_LBUTTONUP, &CCaptureColor::OnLButtonUp)
ON_MESSAGE(WM_RBUTTONUP, &CCaptureColor::OnRButtonUp)
ON_MESSAGE(WM_MOUSEWHEEL, &CCaptureColor::OnMouseWheel)
ON_REGISTERED_MESSAGE(g_wheelRollMessage, &CCaptureColor::OnMouseWheel)
ON_MESSAGE(WM_CHAR, &CCaptureColor::OnChar)
END_MESSAGE_MAP()

CCaptureColor::CCaptureColor(CProgramOptions* options) : BKImageCaptureWnd(options)
{
    g_wheelRollMessage = WheelRollMessage();
    ShowCursor(FALSE);
}

CCaptureColor::~CCaptureColor()
{
    ShowCursor(TRUE);
    if (m_lens.m_hWnd)
        m_lens.DestroyWindow();
}

LRESULT CCaptureColor::OnMouseMove(WPARAM, LPARAM)
{
    const LRESULT result = Default();
    // The pointer itself rather than the message's point: the lens moves under a pointer that
    // stands still, and a move reported for its old place would send it on.
    const POINT cursor = CursorInOwner();
    m_lens.MoveToCursor(cursor.x, cursor.y);
    return result;
}

LRESULT CCaptureColor::OnLButtonUp(WPARAM, LPARAM)
{
    EndModalLoop(1);
    Default();
    m_result = 1;
    CString name, text;
    GetColorUnderCursor(m_picked, name, text);
    PutTextOnClipboard(text);
    PutColorSwatchOnClipboard(m_picked);
    return 0;
}

LRESULT CCaptureColor::OnRButtonUp(WPARAM, LPARAM)
{
    EndModalLoop(2);
    return Default();
}

LRESULT CCaptureColor::OnMouseWheel(WPARAM wParam, LPARAM lParam)
{
    if (m_lens.m_hWnd)
        m_lens.SendMessage(WM_MOUSEWHEEL, wParam, lParam);
    return 0;
}

LRESULT CCaptureColor::OnChar(WPARAM character, LPARAM)
{
    // The wheel's delta in the high word, the character in the low one.
    if (character == '+')
        return OnMouseWheel(character + 0x780000, 0);
    if (character == '-')
        return OnMouseWheel(character - 0x780000, 0);
    return Default();
}
