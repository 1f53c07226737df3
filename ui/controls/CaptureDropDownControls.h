// The four capture buttons of the toolbar window with a menu of modes behind their arrow:
// full screen (0 "&Selected monitor", 1 "&All screens", 2 "&Current monitor"), window
// (1 "&Scrolling Window Capture" listed above 0 "&Window Capture"), rectangle (0 "&Rectangle",
// 1 "&Rectangle With Frame") and colour (0 "&From screen", 1 "&From palette"). Choosing an
// entry makes it the current item and queues the click event with it (BitmapDropDownControl.h),
// so one choice both selects the mode and starts the capture; dismissing the menu changes
// nothing. The controls keep no options: the toolbar stores each click's item.
//
// The full-screen control has no arrow on a desktop of one monitor (decided once, when it is
// made). The window and rectangle controls show "capture_scrolling_window.bmp" and
// "capture_rect_with_frame.bmp" while item 1 is current, stretched into the image box of
// their first picture; every other item (the window's text mode, 2) shows the first picture.
// The four classes share the menu code and differ in their tables, so they sit together
// here. GUI thread only.
#pragma once

#include "ui/controls/BitmapDropDownControl.h"

#include <vector>

// One entry of a mode menu: the item value and its (untranslated) text.
struct CaptureModeEntry
{
    int item;
    const wchar_t* text;
};

class wxCaptureModeDropDownControl : public wxBitmapDropDownControl
{
public:
    // The menu's entries start at this id: the menu id of item n is kMenuIdBase + n.
    static constexpr int kMenuIdBase = 7100;

    wxCaptureModeDropDownControl() = default;
    wxCaptureModeDropDownControl(const wxString& bitmapName, wxWindow* parent, wxWindowID id,
                                 const wxString& label, const wxSize& size, const wxBitmap& bitmap,
                                 const wxPoint& position, long style);

    // Pops the menu up at the bottom-left corner and returns when it closes.
    void OnDropDown() override;
    // The menu's entries, in the order shown.
    virtual std::vector<CaptureModeEntry> GetModes() const = 0;
    // Makes item current and queues the click event with it.
    void ChooseItem(int item);

private:
    void OnMenu(wxCommandEvent& event);

    wxDECLARE_ABSTRACT_CLASS(wxCaptureModeDropDownControl);
};

class wxFullScreenBitmapDropDownControl : public wxCaptureModeDropDownControl
{
public:
    wxFullScreenBitmapDropDownControl() = default;
    wxFullScreenBitmapDropDownControl(const wxString& bitmapName, wxWindow* parent, wxWindowID id,
                                      const wxString& label, const wxSize& size = wxDefaultSize,
                                      const wxBitmap& bitmap = wxNullBitmap,
                                      const wxPoint& position = wxDefaultPosition, long style = 0);
    std::vector<CaptureModeEntry> GetModes() const override;

private:
    wxDECLARE_DYNAMIC_CLASS(wxFullScreenBitmapDropDownControl);
};

// The window and rectangle controls: a second picture for item 1.
class wxAlternateImageDropDownControl : public wxCaptureModeDropDownControl
{
public:
    wxAlternateImageDropDownControl() = default;
    wxAlternateImageDropDownControl(const wxString& bitmapName, wxWindow* parent, wxWindowID id,
                                    const wxString& label, const wxSize& size, const wxBitmap& bitmap,
                                    const wxPoint& position, long style, const wchar_t* alternateName);
    CxImage GetDisplayImage() override;

protected:
    CxImage m_alternateImage;

private:
    wxDECLARE_ABSTRACT_CLASS(wxAlternateImageDropDownControl);
};

class wxWindowCaptureDropDownControl : public wxAlternateImageDropDownControl
{
public:
    wxWindowCaptureDropDownControl() = default;
    wxWindowCaptureDropDownControl(const wxString& bitmapName, wxWindow* parent, wxWindowID id,
                                   const wxString& label, const wxSize& size = wxDefaultSize,
                                   const wxBitmap& bitmap = wxNullBitmap,
                                   const wxPoint& position = wxDefaultPosition, long style = 0);
    std::vector<CaptureModeEntry> GetModes() const override;

private:
    wxDECLARE_DYNAMIC_CLASS(wxWindowCaptureDropDownControl);
};

class wxRectangleCaptureDropDownControl : public wxAlternateImageDropDownControl
{
public:
    wxRectangleCaptureDropDownControl() = default;
    wxRectangleCaptureDropDownControl(const wxString& bitmapName, wxWindow* parent, wxWindowID id,
                                      const wxString& label, const wxSize& size = wxDefaultSize,
                                      const wxBitmap& bitmap = wxNullBitmap,
                                      const wxPoint& position = wxDefaultPosition, long style = 0);
    std::vector<CaptureModeEntry> GetModes() const override;
    void Reset() override;

private:
    wxDECLARE_DYNAMIC_CLASS(wxRectangleCaptureDropDownControl);
};

class wxColorCaptureDropDownControl : public wxCaptureModeDropDownControl
{
public:
    wxColorCaptureDropDownControl() = default;
    wxColorCaptureDropDownControl(const wxString& bitmapName, wxWindow* parent, wxWindowID id,
                                  const wxString& label, const wxSize& size = wxDefaultSize,
                                  const wxBitmap& bitmap = wxNullBitmap,
                                  const wxPoint& position = wxDefaultPosition, long style = 0);
    std::vector<CaptureModeEntry> GetModes() const override;
    void Reset() override;

private:
    wxDECLARE_DYNAMIC_CLASS(wxColorCaptureDropDownControl);
};
