/*
 * Offers capture modes in a menu and turns the choice into a click of the button. OnDropDown
 * builds the menu from the table that GetModes returns; the choice comes back as a menu event to
 * OnMenu, which recovers the item and passes it to ChooseItem. Subclasses supply the tables, and
 * two of them a second picture. The current item links these parts: it decides which entry is
 * ticked and which picture is shown.
 */
#include "ui/controls/CaptureDropDownControls.h"

#include "ui/controls/UiPictures.h"

#include "capture/SnapcrestLocaleManager.h"

#include "platform/win32/display/Monitor.h"

#include <wx/menu.h>

// Each macro names the direct base, matching the class declarations. The dynamic classes can be
// created by name through their default constructors; the abstract ones cannot.
wxIMPLEMENT_ABSTRACT_CLASS(wxCaptureModeDropDownControl, wxBitmapDropDownControl);
wxIMPLEMENT_DYNAMIC_CLASS(wxFullScreenBitmapDropDownControl, wxCaptureModeDropDownControl);
wxIMPLEMENT_ABSTRACT_CLASS(wxAlternateImageDropDownControl, wxCaptureModeDropDownControl);
wxIMPLEMENT_DYNAMIC_CLASS(wxWindowCaptureDropDownControl, wxAlternateImageDropDownControl);
wxIMPLEMENT_DYNAMIC_CLASS(wxRectangleCaptureDropDownControl, wxAlternateImageDropDownControl);
wxIMPLEMENT_DYNAMIC_CLASS(wxColorCaptureDropDownControl, wxCaptureModeDropDownControl);

wxCaptureModeDropDownControl::wxCaptureModeDropDownControl(const wxString& bitmapName, wxWindow* parent,
                                                           wxWindowID id, const wxString& label,
                                                           const wxSize& size, const wxBitmap& bitmap,
                                                           const wxPoint& position, long style)
    : wxBitmapDropDownControl(bitmapName, parent, id, label, false, size, bitmap, position, style)
{
    // Covers ids 7084 to 7116, that is items -16 to 16. The tables here use 0 to 2; an entry above
    // 16 would show in the menu, but choosing it would not reach OnMenu.
    Bind(wxEVT_MENU, &wxCaptureModeDropDownControl::OnMenu, this, kMenuIdBase - 16, kMenuIdBase + 16);
}

void wxCaptureModeDropDownControl::OnDropDown()
{
    wxMenu menu;
    for (const CaptureModeEntry& mode : GetModes())
        menu.AppendCheckItem(kMenuIdBase + mode.item, wxString(VarnelGetTranslation(mode.text)),
                             wxEmptyString);
    // FindItem gives null when the current item has no entry, as with the window control's text
    // mode 2 (id 7102); then nothing is ticked.
    if (wxMenuItem* current = menu.FindItem(kMenuIdBase + m_currentItem))
        current->Check(true);
    // Returns only once the menu has closed, so the menu can live on the stack.
    PopupMenu(&menu, 0, GetSize().y);
}

// The item is set before the command goes out, so a handler that asks the control finds the new
// mode.
void wxCaptureModeDropDownControl::ChooseItem(int item)
{
    SetCurrentItem(item);
    SendCommand(item);
}

void wxCaptureModeDropDownControl::OnMenu(wxCommandEvent& event)
{
    // Undoes the offset of OnDropDown: id 7101 gives item 1.
    ChooseItem(event.GetId() - kMenuIdBase);
}

namespace
{
// Enumeration callback: data carries the address of the caller's counter. A monitor counts only if
// its details can be read, and TRUE keeps the enumeration going past one that fails.
BOOL CountMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM data)
{
    MONITORINFOEXW info{};
    // Must be set before the call: GetMonitorInfoW tells the extended structure from the short one
    // by this size.
    info.cbSize = sizeof info;
    if (GetMonitorInfoW(monitor, &info))
        ++*reinterpret_cast<int*>(data);
    return TRUE;
}
} // namespace

wxFullScreenBitmapDropDownControl::wxFullScreenBitmapDropDownControl(
    const wxString& bitmapName, wxWindow* parent, wxWindowID id, const wxString& label, const wxSize& size,
    const wxBitmap& bitmap, const wxPoint& position, long style)
    : wxCaptureModeDropDownControl(bitmapName, parent, id, label, size, bitmap, position, style)
{
    int monitors = 0;
    EnumDisplayMonitors(nullptr, nullptr, CountMonitor, reinterpret_cast<LPARAM>(&monitors));
    // A count of 0, when nothing could be enumerated, hides the arrow too. GetModes still returns
    // all three modes in that case.
    if (monitors <= 1)
        ShowDropDownArrow(false);
}

std::vector<CaptureModeEntry> wxFullScreenBitmapDropDownControl::GetModes() const
{
    return {{0, L"&Selected monitor"}, {1, L"&All screens"}, {2, L"&Current monitor"}};
}

wxAlternateImageDropDownControl::wxAlternateImageDropDownControl(const wxString& bitmapName, wxWindow* parent,
                                                                 wxWindowID id, const wxString& label,
                                                                 const wxSize& size, const wxBitmap& bitmap,
                                                                 const wxPoint& position, long style,
                                                                 const wchar_t* alternateName)
    : wxCaptureModeDropDownControl(bitmapName, parent, id, label, size, bitmap, position, style)
{
    // Loaded once, after the base part is built. If no valid image results, GetDisplayImage falls
    // back to the first picture.
    snap::LoadUiImage(m_alternateImage, alternateName);
}

// Returns a copy, so changes to the result leave the stored pictures alone. With neither picture
// valid the result is an empty image.
CxImage wxAlternateImageDropDownControl::GetDisplayImage()
{
    // Every other item (the window control's text mode among them) keeps the first picture:
    // a button without one would show nothing to press.
    CxImage copy;
    if (m_currentItem == 1 && m_alternateImage.IsValid())
        copy.Copy(m_alternateImage);
    else if (m_image.IsValid())
        copy.Copy(m_image);
    return copy;
}

wxWindowCaptureDropDownControl::wxWindowCaptureDropDownControl(const wxString& bitmapName, wxWindow* parent,
                                                               wxWindowID id, const wxString& label,
                                                               const wxSize& size, const wxBitmap& bitmap,
                                                               const wxPoint& position, long style)
    : wxAlternateImageDropDownControl(bitmapName, parent, id, label, size, bitmap, position, style,
                                      L"capture_scrolling_window.bmp")
{
}

std::vector<CaptureModeEntry> wxWindowCaptureDropDownControl::GetModes() const
{
    // The item value, not the place in the list, identifies a mode: the first entry here has id
    // 7101 and selects the second picture.
    return {{1, L"&Scrolling Window Capture"}, {0, L"&Window Capture"}};
}

wxRectangleCaptureDropDownControl::wxRectangleCaptureDropDownControl(
    const wxString& bitmapName, wxWindow* parent, wxWindowID id, const wxString& label, const wxSize& size,
    const wxBitmap& bitmap, const wxPoint& position, long style)
    : wxAlternateImageDropDownControl(bitmapName, parent, id, label, size, bitmap, position, style,
                                      L"capture_rect_with_frame.bmp")
{
}

std::vector<CaptureModeEntry> wxRectangleCaptureDropDownControl::GetModes() const
{
    return {{0, L"&Rectangle"}, {1, L"&Rectangle With Frame"}};
}

// Besides the base reset this returns to "&Rectangle", and with it to the first picture. Unlike
// ChooseItem it does not call SendCommand.
void wxRectangleCaptureDropDownControl::Reset()
{
    wxBitmapDropDownControl::Reset();
    SetCurrentItem(0);
}

wxColorCaptureDropDownControl::wxColorCaptureDropDownControl(const wxString& bitmapName, wxWindow* parent,
                                                             wxWindowID id, const wxString& label,
                                                             const wxSize& size, const wxBitmap& bitmap,
                                                             const wxPoint& position, long style)
    : wxCaptureModeDropDownControl(bitmapName, parent, id, label, size, bitmap, position, style)
{
}

std::vector<CaptureModeEntry> wxColorCaptureDropDownControl::GetModes() const
{
    return {{0, L"&From screen"}, {1, L"&From palette"}};
}

// Returns to "&From screen" after the base reset. This class has no second picture, so here the
// item matters for the menu's tick.
void wxColorCaptureDropDownControl::Reset()
{
    wxBitmapDropDownControl::Reset();
    SetCurrentItem(0);
}
