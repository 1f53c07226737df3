// The XRC handlers of the toolbar window's film strip ("wxVarnelThumbnailsWithBorder") and
// preview ("wxVarnelPreview"): each creates its control with the parent and numeric id of the
// object being loaded, its "pos" and "size", an empty bitmap and the window name
// "staticBitmap" (the film strip with wxCLIP_CHILDREN | wxCAPTION). Both show the collection
// of GetImageCache (VarnelThumbnails.h).
#pragma once

#include "ui/controls/ScreenCaptureApp.h"
#include "ui/window/LayoutPreviewPanel.h"

#include <wx/xrc/xmlres.h>

class wxVarnelPreviewXmlHandler : public wxXmlResourceHandler
{
public:
    wxObject* DoCreateResource() override;
    bool CanHandle(wxXmlNode* node) override;
};

class wxVarnelThumbnailsWithBorderXmlHandler : public wxXmlResourceHandler
{
public:
    wxObject* DoCreateResource() override;
    bool CanHandle(wxXmlNode* node) override;
};

// The handlers of one group, in their order: the layout panel's, given layoutSource, and its
// preview's (LayoutPreviewPanel.h, LayoutPreview.h), or the two above.
void AddWindowXmlHandlers(wxXmlResource& resources, wxScreenCaptureApp::WindowHandlerGroup group,
                          const std::function<LayoutPanelSource()>& layoutSource);
