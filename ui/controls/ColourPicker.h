// wxColourPicker: the read-only combo that edits a colour option. It shows its colour as
// its face with the colour's name on it, and a click anywhere opens CColourPopup below it.
// A native GTK combo ignores a background colour, keeps clicks on its button and takes no
// child windows, so the label (wxColoredComboLabel, a sibling kept over the whole combo)
// paints the colour, the name and the drop arrow, and takes the clicks and keys.
//
// The option at a path holds the colour as the decimal number of its COLORREF (0x00BBGGRR);
// its child entry named "<ByDefault>", when there is one, gives the Value that stands for
// "automatic" (in the shipped profiles "-1", which the capture side reads as "the default
// profile's"). LoadItems selects automatic when the stored Value is that entry's; SaveValue
// then writes that Value text back, and a colour otherwise (black as 0, which loads as black).
// An option without such an entry has no automatic state: its popup has no automatic cell.
// The binding slots of wxCustomControlBase do nothing: the page calls LoadItems, SaveValue
// and SetColour itself. GUI thread only.
#pragma once

#include "ui/controls/BaseComboBox.h"

#include "platform/win32/headless/WinTypes.h"

#include <string>
#include <vector>

class CColourPopup;
class CLanguageManager;
class CProgramOptions;
class wxColourPicker;

namespace snap
{
// The name of a colour given as 0x00RRGGBB: the first named colour of that value ("Aqua",
// not "Cyan"), else "#RRGGBB" in upper-case hexadecimal.
std::wstring ColourToText(DWORD rgb);
// Whether the name is drawn black (else white) on a face of that COLORREF.
bool PickerTextIsBlack(COLORREF face);
} // namespace snap

class wxColoredComboLabel : public wxWindow
{
public:
    explicit wxColoredComboLabel(wxColourPicker* picker);
    bool AcceptsFocus() const override { return true; }

private:
    void OnPaint(wxPaintEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    wxColourPicker* m_picker;
};

class wxColourPicker : public wxBaseComboBox
{
public:
    wxColourPicker() = default;
    wxColourPicker(wxWindow* parent, wxWindowID id, const wxString& value = wxEmptyString,
                   const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize, int n = 0,
                   const wxString choices[] = nullptr, long style = 0,
                   const wxValidator& validator = wxDefaultValidator,
                   const wxString& name = wxT("ColourPicker"));
    ~wxColourPicker() override;

    void LoadItems(const std::wstring& path);
    void SaveValue(const std::wstring& path);
    void SaveValue() override {}
    void LoadValue() override {}
    // Makes a colour current; an empty name is made from the colour.
    void SetColour(COLORREF colour, const std::wstring& name);
    void SetAutomatic(bool automatic) { m_automatic = automatic; }
    bool IsAutomatic() const { return m_automatic; }
    COLORREF GetColour() const { return m_colour; }
    // The name shown, translated.
    std::wstring GetDisplayName() const;
    bool Enable(bool enable = true) override;
    bool Show(bool show = true) override;

    // Opens the popup (a click on the picker).
    void OpenPopup();
    CColourPopup* GetPopup() const { return m_popup; }
    void PopupGone(CColourPopup* popup);
    wxColoredComboLabel* GetColourLabel() const { return m_label; }

    std::wstring automaticText;
    std::wstring moreColoursText;

protected:
    void DoSetSize(int x, int y, int width, int height, int sizeFlags) override;

private:
    COLORREF m_colour = 0x00FFFFFF;
    bool m_automatic = false;
    wxColoredComboLabel* m_label = nullptr;
    std::wstring m_colourName;
    CColourPopup* m_popup = nullptr;
    CProgramOptions* m_options = nullptr;
    CLanguageManager* m_languageManager = nullptr;
    std::vector<std::wstring> m_entryNames;
    // The Value of the "<ByDefault>" entry, when the option has one.
    bool m_hasAutomaticValue = false;
    std::wstring m_automaticValue;

    wxDECLARE_DYNAMIC_CLASS(wxColourPicker);
};
