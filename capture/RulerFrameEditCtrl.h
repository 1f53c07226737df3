// CRulerFrameEditCtrl: a size field of the capture frame (its own pair or the pair on the
// frame's toolbar): digits only, at most 4, and the frame follows what is typed at once.
//
// On every key release the field's number n (0 when the text is no number) becomes the
// frame's inner width (the width field) or height: the frame's window is sized to n + 60
// plus its non-client part, without moving or activating it, within the frame's minimum
// (an inner area of 1 by 1). Enter then accepts the frame (its loop ends with 1), Esc
// cancels it (2), and Tab moves between the width and the height field of the pair that is
// shown. GUI thread only.
#pragma once

#include "platform/mfc/Edit.h"

class CRulerFrame;

class CRulerFrameEditCtrl : public CEdit
{
public:
    // parent: the window the field lives in (the frame or its toolbar).
    CRulerFrameEditCtrl(CWnd* parent, CRulerFrame* frame, BOOL isWidth)
        : m_parent(parent), m_frame(frame), m_isWidth(isWidth)
    {
    }

    // The field's number as the frame's inner size.
    void ApplyValue();
    BOOL IsWidth() const { return m_isWidth; }

protected:
    LRESULT OnKeyUp(WPARAM key, LPARAM flags);

    DECLARE_MESSAGE_MAP()

private:
    CWnd* m_parent;
    CRulerFrame* m_frame;
    BOOL m_isWidth;
};
