// The colour-capture page of the options dialog: the magnifier's zoom, the selector's border
// shape, the format a picked colour is written in, the selector's style (four option-bound
// combos whose option paths the layout gives) and whether the zoom window shows
// ("//ToolOptions/ProgramOptions/ColorPicker/ShowZoomWindow", written as 0 or 1).
//
// The dialog calls Load(false) each time it shows and on Cancel (each combo whose selection
// moved shows its committed entry again), Load(true) after the shipped defaults replaced the
// user's options (each combo shows its stored value again through its own LoadValue), and
// Save on OK. Each step runs under a guard of its own: one combo that fails leaves the
// others to run. GUI thread only.
#pragma once

#include "ui/controls/PanelLayout.h"

#include <wx/panel.h>
#include <wx/xrc/xmlres.h>

class CProgramOptions;
class wxDinamicComboBox;

class wxColorCapturePanel : public wxPanel, public snap::DelayedPage
{
public:
    wxColorCapturePanel() = default;
    // Loads "wxWidgets/OptionsColorCapturePanel.xrc" of the program folder and makes this
    // panel from "ID_COLOR_CAPTURE_PANEL"; without the file the panel stays empty. Made while
    // a snap::PageFillDelay is alive, the panel stays empty until its FillPage.
    wxColorCapturePanel(wxWindow* parent, wxWindowID id);

    void FindControls();
    void Load(bool reload);
    void Save();

    wxDinamicComboBox* GetZoomCombo() const { return zoomCombo; }
    wxDinamicComboBox* GetBorderShapeCombo() const { return borderShapeCombo; }
    wxDinamicComboBox* GetColorFormatCombo() const { return colorFormatCombo; }
    wxDinamicComboBox* GetSelectorStyleCombo() const { return selectorStyleCombo; }

private:
    void DoFillPage() override;

    CProgramOptions* options = nullptr;
    wxDinamicComboBox* zoomCombo = nullptr;
    wxDinamicComboBox* borderShapeCombo = nullptr;
    wxDinamicComboBox* colorFormatCombo = nullptr;
    wxDinamicComboBox* selectorStyleCombo = nullptr;
};

// XRC object class "wxColorCapturePanel": no properties.
class wxColorCapturePanelXmlHandler : public wxXmlResourceHandler
{
public:
    wxObject* DoCreateResource() override;
    bool CanHandle(wxXmlNode* node) override;
    wxDECLARE_DYNAMIC_CLASS(wxColorCapturePanelXmlHandler);
};
