// The XRC handlers of the toolbar window's controls: the four capture drop-downs, the plain
// drop-down (also the separator), the iconic button and the panel tool bar. Each creates its
// control with the parent and numeric id of the object being loaded and the properties read
// as texts ("Bitmap", "label" translated on the wxWidgets side, "IsSeparator", "size",
// "DefaultFrameBitmap", "PressedFrameBitmap", "SelectedFrameBitmap"); none fills an object
// made beforehand. Pictures come from the program's "wxWidgets" folder (UiPictures.h), never
// the current folder. The tool bar's handler also creates the objects inside it.
#pragma once

#include <wx/xrc/xmlres.h>

// What the handlers share: the capture drop-downs are all made alike.
class wxToolBarXmlHandlerBase : public wxXmlResourceHandler
{
protected:
    template <class Control> wxObject* MakeCaptureDropDown();
    wxString TranslatedLabel();
};

#define SNAP_DECLARE_XML_HANDLER(Name)                                                                       \
    class Name : public wxToolBarXmlHandlerBase                                                              \
    {                                                                                                        \
    public:                                                                                                  \
        wxObject* DoCreateResource() override;                                                               \
        bool CanHandle(wxXmlNode* node) override;                                                            \
    }

SNAP_DECLARE_XML_HANDLER(wxFullScreenBitmapDropDownControlXmlHandler);
SNAP_DECLARE_XML_HANDLER(wxRectangleCaptureDropDownControlXmlHandler);
SNAP_DECLARE_XML_HANDLER(wxWindowCaptureDropDownControlXmlHandler);
SNAP_DECLARE_XML_HANDLER(wxColorCaptureDropDownControlXmlHandler);
SNAP_DECLARE_XML_HANDLER(wxBitmapDropDownControlXmlHandler);
SNAP_DECLARE_XML_HANDLER(wxIconicButtonXmlHandler);
SNAP_DECLARE_XML_HANDLER(wxPanelToolBarXmlHandler);
