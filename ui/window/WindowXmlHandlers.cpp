/*
 * Lets XRC layouts create the toolbar window's controls by class name. AddWindowXmlHandlers
 * registers one group of handlers; while loading, the resource system asks CanHandle for each node
 * and calls DoCreateResource on the handler that accepts it.
 */
#include "ui/window/WindowXmlHandlers.h"

#include "ui/window/LayoutPreview.h"
#include "ui/window/LayoutPreviewPanel.h"
#include "ui/window/VarnelPreview.h"
#include "ui/window/VarnelThumbnails.h"

wxObject* wxVarnelPreviewXmlHandler::DoCreateResource()
{
    return new wxVarnelPreview(wxDynamicCast(GetParentAsWindow(), wxWindow), GetID(), wxNullBitmap,
                               GetPosition(), GetSize(), 0, "staticBitmap");
}

bool wxVarnelPreviewXmlHandler::CanHandle(wxXmlNode* node)
{
    return IsOfClass(node, "wxVarnelPreview");
}

wxObject* wxVarnelThumbnailsWithBorderXmlHandler::DoCreateResource()
{
    // The control looks up GetImageCache in its constructor, so the collection must be set before
    // the layout is loaded.
    return new wxVarnelThumbnailsWithBorder(wxDynamicCast(GetParentAsWindow(), wxWindow), GetID(),
                                            GetPosition(), GetSize(), wxCLIP_CHILDREN | wxCAPTION,
                                            "staticBitmap");
}

bool wxVarnelThumbnailsWithBorderXmlHandler::CanHandle(wxXmlNode* node)
{
    return IsOfClass(node, "wxVarnelThumbnailsWithBorder");
}

void AddWindowXmlHandlers(wxXmlResource& resources, wxScreenCaptureApp::WindowHandlerGroup group,
                          const std::function<LayoutPanelSource()>& layoutSource)
{
    // The groups exclude each other: page layout returns before the toolbar handlers are added.
    if (group == wxScreenCaptureApp::WindowHandlerGroup::PageLayout)
    {
        resources.AddHandler(new wxLayoutControlXmlHandler(layoutSource));
        resources.AddHandler(new wxLayoutPreviewXmlHandler);
        return;
    }
    // The resource object takes ownership of its handlers and deletes them, so they are created
    // with new and not kept here.
    resources.AddHandler(new wxVarnelPreviewXmlHandler);
    resources.AddHandler(new wxVarnelThumbnailsWithBorderXmlHandler);
}
