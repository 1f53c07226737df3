/*
 * Builds an options page from a layout file and moves values between its controls and the program
 * options. The constructor makes the bare panel; DoFillPage, run at once or later through
 * FillPageUnlessDelayed, fills it and calls FindControls. Until then the combo pointers are null,
 * and Load and Save step over them. The combos read and write their own options, while the check
 * box goes through kShowZoomPath with the shared options pointer.
 */
#include "ui/controls/ColorCapturePanel.h"

#include "ui/controls/DinamicComboBox.h"
#include "ui/controls/OptionBinding.h"
#include "ui/controls/PanelLayout.h"

#include "framework/ProgramOptions.h"

#include <wx/checkbox.h>

wxIMPLEMENT_DYNAMIC_CLASS(wxColorCapturePanelXmlHandler, wxXmlResourceHandler);

namespace
{
constexpr const wchar_t* kShowZoomPath = L"//ToolOptions/ProgramOptions/ColorPicker/ShowZoomWindow";
} // namespace

wxColorCapturePanel::wxColorCapturePanel(wxWindow* parent, wxWindowID id) : options(snap::BoundOptions())
{
    snap::CreateLayoutPanel(*this, parent, id, "ID_COLOR_CAPTURE_PANEL");
    FillPageUnlessDelayed();
}

void wxColorCapturePanel::DoFillPage()
{
    if (!snap::FillPanelFromLayout(*this, L"OptionsColorCapturePanel.xrc", "ID_COLOR_CAPTURE_PANEL"))
        return;
    FindControls();
    Layout();
}

// One guard spans all the lookups, so if one throws, the later ones do not run and their pointers
// keep the value they had.
void wxColorCapturePanel::FindControls()
{
    snap::Guarded(
        [this]
        {
            zoomCombo = snap::FindPageControl<wxDinamicComboBox>(this, "ID_ZOOM_COMBO");
            borderShapeCombo = snap::FindPageControl<wxDinamicComboBox>(this, "ID_BORDER_SHAPE_COMBO");
            colorFormatCombo = snap::FindPageControl<wxDinamicComboBox>(this, "ID_COLOR_FORMAT_COMBO");
            selectorStyleCombo = snap::FindPageControl<wxDinamicComboBox>(this, "ID_SELECTOR_STYLE_COMBO");
            // The check box has no member of its own. It is looked up by name at each use, and a
            // layout without it is simply passed over.
            if (auto* check = snap::FindPageControl<wxCheckBox>(this, "ID_SHOW_ZOOM_CHECK"))
                check->SetValue(snap::ReadOptionFlag(options, kShowZoomPath));
        });
}

void wxColorCapturePanel::Save()
{
    for (wxDinamicComboBox* combo : {zoomCombo, borderShapeCombo, colorFormatCombo, selectorStyleCombo})
        if (combo)
            snap::Guarded([combo] { combo->SaveValue(); });
    snap::Guarded(
        [this]
        {
            if (auto* check = snap::FindPageControl<wxCheckBox>(this, "ID_SHOW_ZOOM_CHECK"))
                snap::WriteOptionFlag(options, kShowZoomPath, check->GetValue());
        });
}

void wxColorCapturePanel::Load(bool reload)
{
    for (wxDinamicComboBox* combo : {zoomCombo, borderShapeCombo, colorFormatCombo, selectorStyleCombo})
    {
        if (!combo)
            continue;
        // The stored values are entry values, not list positions: each combo finds its own.
        if (reload)
            snap::Guarded([combo] { combo->LoadValue(); });
        else
            snap::Guarded([combo] { snap::RevertComboSelection(*combo); });
    }
    snap::Guarded(
        [this]
        {
            // Unlike the combos, the check box is read from its option again whatever reload says,
            // so an unsaved tick is dropped in both cases.
            if (auto* check = snap::FindPageControl<wxCheckBox>(this, "ID_SHOW_ZOOM_CHECK"))
                check->SetValue(snap::ReadOptionFlag(options, kShowZoomPath));
            Layout();
        });
}

wxObject* wxColorCapturePanelXmlHandler::DoCreateResource()
{
    return new wxColorCapturePanel(m_parentAsWindow, GetID());
}

bool wxColorCapturePanelXmlHandler::CanHandle(wxXmlNode* node)
{
    return IsOfClass(node, wxT("wxColorCapturePanel"));
}
