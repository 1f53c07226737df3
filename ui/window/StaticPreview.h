// wxStaticPreview: the print dialog's page preview, the template's static 1017 subclassed
// (an MFC static despite its name). It paints page 1 of its pages, the sheet fitted into its
// client area keeping the aspect ratio and centred, with the items' small preview pictures;
// without pages it paints nothing.
//
// The pages are borrowed and must outlive the control's window. GUI thread only.
#pragma once

#include "ui/window/LayoutPages.h"

#include "platform/mfc/Static.h"

class wxStaticPreview : public CStatic
{
public:
    // Repaints with the new pages (null: nothing).
    void SetLayout(const LayoutPages* pages);
    const LayoutPages* GetLayout() const { return m_pages; }

protected:
    void PreSubclassWindow() override;
    void OnPaint();

    DECLARE_MESSAGE_MAP()

private:
    const LayoutPages* m_pages = nullptr;
};
