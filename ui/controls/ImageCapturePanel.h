// The image-capture page of the options dialog and its four profile panels.
//
// wxImageCapturePanel loads "OptionsImageCapturePanel.xrc" into itself: a notebook whose
// pages are the profile panels ID_STANDARD_CONTROL, ID_WINDOW_CONTROL, ID_FULLSCREEN_CONTROL
// and ID_RECTANGLE_CONTROL, the profiles 0 to 3 ("DefaultProfile", "WindowProfile",
// "FullScreenProfile", "RectangleProfile"). Load and Save pass each panel its slot's index,
// so the layout gives the panel of slot n the type n.
//
// wxImageCaptureChildPanel loads "OptionsImageCaptureChildPanel.xrc" into itself and edits one
// profile under "//ToolOptions/Profiles/Profile[@Name = "<profile>"]/": the option-bound combos
// TargetFolder, FileNameTemplatePrefix, TargetType and ColorDepth, the border weight
// (wxBorderLinesCombo) and colour (wxColourPicker), made in code inside the layout's holder
// panels ID_BORDER_WEIGHT_HOLDER and ID_BORDER_COLOR_HOLDER (the weight with the id
// ID_BORDER_WEIGHT_COMBO), and the check boxes ScrollingWindowCapture and TextCapture (written
// as integers 0 or 1; the text-capture box is hidden when no OCR library is installed, and its
// option is then left as it is). A GIF target hides the colour depths "24 bit" and "32 bit".
//
// Border colour: the default profile's picker can be used unless its weight is "<None>";
// another profile's picker cannot be used when its weight is "<None>", or "<ByDefault>" while
// the default profile's weight is "<None>". The weight entries are found by their names in the
// options list, whatever their translations.
//
// The options dialog makes the page empty at start-up and fills it when it is first shown
// (snap::PageFillDelay); made anywhere else, the page is filled as it is made.
//
// Reload (after the defaults replaced the options) and Cancel bring every control back to the
// stored value through the control's own load, so a stored text such as "png" or a folder
// reads as itself. A missing layout leaves a panel empty; every operation runs under a guard
// that ends it alone on an exception. GUI thread only.
#pragma once

#include "ui/controls/PanelLayout.h"

#include <string>

#include <wx/panel.h>
#include <wx/xrc/xmlres.h>

class CProgramOptions;
class wxBorderLinesCombo;
class wxColourPicker;
class wxDinamicComboBox;
class wxImageCapturePanel;

namespace snap
{
// The profile of a panel type or slot; any other index is the default profile's.
const wchar_t* CaptureProfileName(int index);
// "//ToolOptions/Profiles/Profile[@Name = "<profile>"]/" + option.
std::wstring CaptureProfilePath(int index, const wchar_t* option);
} // namespace snap

class wxImageCaptureChildPanel : public wxPanel
{
public:
    wxImageCaptureChildPanel(wxWindow* parent, wxWindowID id, int panelType);
    ~wxImageCaptureChildPanel() override;

    void InitControls(int panelType);
    void LoadProfile(int index, bool reload);
    void SaveProfile(int index);
    // The weight shows the "<None>" entry.
    bool IsBorderNone() const;
    bool IsBorderByDefault() const;
    void EnableBorderColor(bool enable);
    void UpdateBorderColor(bool defaultIsNone);
    void OnBorderWeightChanged(wxCommandEvent& event);
    void OnImageTypeChanged(wxCommandEvent& event);

    int GetPanelType() const { return panelType; }
    void SetOwnerPage(wxImageCapturePanel* page) { ownerPage = page; }
    wxBorderLinesCombo* GetBorderWeightCombo() const { return borderWeightCombo; }
    wxColourPicker* GetBorderColorPicker() const { return borderColorPicker; }

private:
    wxDinamicComboBox* FindCombo(const char* name);
    // The holder panel of that name (this panel when the layout has none), and the control's
    // place in it.
    wxWindow* Holder(const char* name);
    void Hold(wxWindow* control);
    // The positions of the weight entries named "<None>" and "<ByDefault>" (-1: none).
    void FindWeightEntries(int index);
    void LoadChecks(int index);

    CProgramOptions* options = nullptr;
    wxImageCapturePanel* ownerPage = nullptr;
    wxDinamicComboBox* targetFolderCombo = nullptr;
    wxDinamicComboBox* namePrefixCombo = nullptr;
    wxDinamicComboBox* imageTypeCombo = nullptr;
    wxDinamicComboBox* colorDepthCombo = nullptr;
    wxColourPicker* borderColorPicker = nullptr;
    wxBorderLinesCombo* borderWeightCombo = nullptr;
    int panelType = 0;
    int m_noneEntry = -1;
    int m_byDefaultEntry = -1;
    // The colour depth chosen at the last load or save, shown again when a GIF target is undone.
    std::wstring m_rememberedDepth;
};

class wxImageCapturePanel : public wxPanel, public snap::DelayedPage
{
public:
    // Made while a snap::PageFillDelay is alive, the page stays empty until its FillPage.
    wxImageCapturePanel(wxWindow* parent, wxWindowID id);
    ~wxImageCapturePanel() override;

    void Load(bool reload);
    void Save();
    void FindChildPanels();
    bool IsDefaultBorderNone() const;
    void UpdateBorderColors(bool defaultIsNone);
    // The panel of slot index (0 to 3), or null.
    wxImageCaptureChildPanel* GetProfilePanel(int index) const;

private:
    void DoFillPage() override;

    wxImageCaptureChildPanel* m_panels[4] = {};
};

// XRC object class "wxImageCaptureChildPanel": "PanelType" (integer, 0 when missing).
class wxImageCaptureChildPanelXmlHandler : public wxXmlResourceHandler
{
public:
    wxObject* DoCreateResource() override;
    bool CanHandle(wxXmlNode* node) override;
    wxDECLARE_DYNAMIC_CLASS(wxImageCaptureChildPanelXmlHandler);
};

// XRC object class "wxImageCapturePanel": no properties.
class wxImageCapturePanelXmlHandler : public wxXmlResourceHandler
{
public:
    wxObject* DoCreateResource() override;
    bool CanHandle(wxXmlNode* node) override;
    wxDECLARE_DYNAMIC_CLASS(wxImageCapturePanelXmlHandler);
};
