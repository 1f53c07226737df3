// wxLayoutPreview: the picture control that shows page 1 of a set of laid-out pages (the
// layout panel's and the header/footer dialog's preview). It paints itself: the page is
// drawn by DrawLayoutPages into a memory DC of the client size, with the items' small
// preview pictures, and copied to the window in one step. When its parent is disabled, a
// 2 x 2 stipple of black and the background colour is ORed over it. Without pages it shows
// only its background.
//
// wxLayoutPreviewXmlHandler creates it from XRC (object class "wxLayoutPreview"; properties
// "pos" and "size"). The pages are borrowed and must outlive the control or be reset.
// GUI thread only.
#pragma once

#include "ui/window/LayoutPages.h"

#include <wx/generic/statbmpg.h>
#include <wx/image.h>
#include <wx/xrc/xmlres.h>

class wxLayoutPreview : public wxGenericStaticBitmap
{
public:
    wxLayoutPreview() = default;
    wxLayoutPreview(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size);

    void SetPages(const LayoutPages* pages) { m_pages = pages; }
    const LayoutPages* GetPages() const { return m_pages; }

    // What the control paints, at its client size; empty for an empty client area.
    wxImage Render() const;

    // ORs the 2 x 2 stipple (black at (0, 0) and (1, 1), background elsewhere) over image.
    static void Stipple(wxImage& image, const wxColour& background);

private:
    void OnPaint(wxPaintEvent& event);

    const LayoutPages* m_pages = nullptr;

    wxDECLARE_DYNAMIC_CLASS(wxLayoutPreview);
};

class wxLayoutPreviewXmlHandler : public wxXmlResourceHandler
{
public:
    wxObject* DoCreateResource() override;
    bool CanHandle(wxXmlNode* node) override;

private:
    wxDECLARE_DYNAMIC_CLASS(wxLayoutPreviewXmlHandler);
};
