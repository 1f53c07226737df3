/*
 * Turns XRC nodes into the controls of a tool bar. For a node, the resource object asks CanHandle,
 * which compares the class name, and then calls DoCreateResource, which makes the control as a
 * child of the window being loaded. The panel tool bar is the one container: its handler sends the
 * child nodes back through the resource object, so the other handlers here are reached from inside
 * it, and lays out the row afterwards.
 */
#include "ui/controls/ToolBarXmlHandlers.h"

#include "ui/controls/CaptureDropDownControls.h"
#include "ui/controls/IconicButton.h"
#include "ui/controls/PanelToolBar.h"
#include "ui/controls/UiPictures.h"

#include "capture/SnapcrestLocaleManager.h"

#include "platform/cximage/CxImage.h"

// Defined in the source file, so it can be instantiated only here, by the macro lines below. A
// Control has to offer a constructor taking exactly these arguments.
template <class Control> wxObject* wxToolBarXmlHandlerBase::MakeCaptureDropDown()
{
    return new Control(GetParamValue("Bitmap"), wxDynamicCast(GetParentAsWindow(), wxWindow), GetID(),
                       TranslatedLabel(), wxDefaultSize, wxNullBitmap, wxDefaultPosition, 0);
}

wxString wxToolBarXmlHandlerBase::TranslatedLabel()
{
    // GetParamValue returns the raw text of the node, without the escape and mnemonic conversion
    // of GetText. The temporary string lives until the end of the statement, so the pointer stays
    // valid during the call.
    return wxString(VarnelGetTranslation(GetParamValue("label").wc_str()));
}

// Writes both methods of one handler. Another capture drop-down needs its class declared in the
// header, a line below, and an AddHandler call in wxScreenCaptureApp::AddXmlHandlers; without the
// last, its nodes never reach the handler.
#define SNAP_CAPTURE_HANDLER(Handler, Control, ClassName)                                                    \
    wxObject* Handler::DoCreateResource()                                                                    \
    {                                                                                                        \
        return MakeCaptureDropDown<Control>();                                                               \
    }                                                                                                        \
    bool Handler::CanHandle(wxXmlNode* node)                                                                 \
    {                                                                                                        \
        return IsOfClass(node, ClassName);                                                                   \
    }

SNAP_CAPTURE_HANDLER(wxFullScreenBitmapDropDownControlXmlHandler, wxFullScreenBitmapDropDownControl,
                     "wxFullScreenBitmapDropDownControl")
SNAP_CAPTURE_HANDLER(wxRectangleCaptureDropDownControlXmlHandler, wxRectangleCaptureDropDownControl,
                     "wxRectangleCaptureDropDownControl")
SNAP_CAPTURE_HANDLER(wxWindowCaptureDropDownControlXmlHandler, wxWindowCaptureDropDownControl,
                     "wxWindowCaptureDropDownControl")
SNAP_CAPTURE_HANDLER(wxColorCaptureDropDownControlXmlHandler, wxColorCaptureDropDownControl,
                     "wxColorCaptureDropDownControl")

wxObject* wxBitmapDropDownControlXmlHandler::DoCreateResource()
{
    // Unlike the capture drop-downs, this one takes its size from the node, and a missing
    // "IsSeparator" means false.
    return new wxBitmapDropDownControl(GetParamValue("Bitmap"), wxDynamicCast(GetParentAsWindow(), wxWindow),
                                       GetID(), TranslatedLabel(), GetBool("IsSeparator", false), GetSize(),
                                       wxNullBitmap, wxDefaultPosition, 0);
}

bool wxBitmapDropDownControlXmlHandler::CanHandle(wxXmlNode* node)
{
    return IsOfClass(node, "wxBitmapDropDownControl");
}

wxObject* wxIconicButtonXmlHandler::DoCreateResource()
{
    const wxString name = GetParamValue("Bitmap");
    CxImage picture;
    wxBitmap bitmap;
    // If the picture cannot be loaded the bitmap stays empty, and the button is still created with
    // the picture's name.
    if (snap::LoadUiImage(picture, name.ToStdWstring(), true))
        bitmap = snap::ToBitmap(picture);
    return new wxIconicButton(wxDynamicCast(GetParentAsWindow(), wxWindow), GetID(), bitmap, name,
                              GetParamValue("DefaultFrameBitmap"), GetParamValue("PressedFrameBitmap"),
                              GetParamValue("SelectedFrameBitmap"), TranslatedLabel(), wxDefaultPosition,
                              wxDefaultSize, 0, wxDefaultValidator, "button");
}

bool wxIconicButtonXmlHandler::CanHandle(wxXmlNode* node)
{
    return IsOfClass(node, "wxIconicButton");
}

wxObject* wxPanelToolBarXmlHandler::DoCreateResource()
{
    auto* bar = new wxPanelToolBar(wxDynamicCast(GetParentAsWindow(), wxWindow), GetID(), GetPosition(),
                                   GetSize(), GetStyle(), GetName());
    // The order matters: the window's own attributes are set first, then the children are created,
    // and only then can Realize measure them. Realize uses the default margins here, so a caller
    // that changes them has to call it again.
    SetupWindow(bar);
    CreateChildren(bar);
    bar->Realize();
    return bar;
}

bool wxPanelToolBarXmlHandler::CanHandle(wxXmlNode* node)
{
    return IsOfClass(node, "wxPanelToolBar");
}
