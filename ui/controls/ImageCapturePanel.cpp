/*
 * Edits the capture settings of four profiles, one child panel per profile, inside a page that
 * coordinates them. Each child loads its controls from option paths built from a profile index and
 * writes them back when the page saves. Two dependencies run between controls: the image type
 * limits the colour depths offered, and the border weight decides whether a border colour can be
 * chosen. The second crosses panels, because a profile may defer to the default one; the page
 * therefore passes the state of panel 0 to all children whenever it may have changed.
 */
#include "ui/controls/ImageCapturePanel.h"

#include "ui/controls/BorderLinesCombo.h"
#include "ui/controls/ColourPicker.h"
#include "ui/controls/DinamicComboBox.h"
#include "ui/controls/MultiLineNotebook.h"
#include "ui/controls/OptionBinding.h"
#include "ui/controls/PanelLayout.h"

#include "capture/SnapcrestLocaleManager.h"

#include "framework/ProgramInfo.h"
#include "framework/ProgramOptions.h"

#include <wx/checkbox.h>
#include <wx/notebook.h>
#include <wx/sizer.h>

wxIMPLEMENT_DYNAMIC_CLASS(wxImageCaptureChildPanelXmlHandler, wxXmlResourceHandler);
wxIMPLEMENT_DYNAMIC_CLASS(wxImageCapturePanelXmlHandler, wxXmlResourceHandler);

namespace
{
// Both arrays share one index: entry i of the second is the window that edits profile i of the
// first. A child takes its first values from the PanelType in the layout but is loaded and saved
// by its slot in the page, so the layout must give the panel in slot i the PanelType i.
constexpr const wchar_t* kProfiles[4] = {L"DefaultProfile", L"WindowProfile", L"FullScreenProfile",
                                         L"RectangleProfile"};
constexpr const char* kPanelIds[4] = {"ID_STANDARD_CONTROL", "ID_WINDOW_CONTROL", "ID_FULLSCREEN_CONTROL",
                                      "ID_RECTANGLE_CONTROL"};

// The layout names the notebook's class as a subclass, which wx finds only when the class is
// linked in.
[[gnu::used]] wxClassInfo* const g_notebookClass = wxCLASSINFO(CMultiLineNotebook);

// A page of a notebook leaves it before it is deleted, so the notebook keeps no pointer to it.
void DeletePage(wxWindow* page)
{
    if (!page)
        return;
    if (auto* book = wxDynamicCast(page->GetParent(), wxBookCtrlBase))
    {
        // RemovePage detaches the page without destroying it, which leaves the delete below as the
        // only one.
        const int index = book->FindPage(page);
        if (index != wxNOT_FOUND)
            book->RemovePage(size_t(index));
    }
    delete page;
}
} // namespace

namespace snap
{
const wchar_t* CaptureProfileName(int index)
{
    // An index out of range falls back to the default profile, so the result is never null.
    return index >= 0 && index < 4 ? kProfiles[index] : kProfiles[0];
}

std::wstring CaptureProfilePath(int index, const wchar_t* option)
{
    // Index 1 with "TargetType" gives //ToolOptions/Profiles/Profile[@Name =
    // "WindowProfile"]/TargetType.
    return std::wstring(L"//ToolOptions/Profiles/Profile[@Name = \"") + CaptureProfileName(index) + L"\"]/" +
           option;
}
} // namespace snap

wxImageCaptureChildPanel::wxImageCaptureChildPanel(wxWindow* parent, wxWindowID id, int type)
    : options(snap::BoundOptions()), panelType(type)
{
    // Without the layout the control pointers are not filled in, which is why the other methods
    // test them before use.
    if (!snap::LoadPanelLayout(*this, parent, id, L"OptionsImageCaptureChildPanel.xrc",
                               "ID_IMAGE_CAPTURE_CHILD_PANEL"))
        return;
    snap::Guarded(
        [&]
        {
            // Each drawn combo keeps its label as a sibling over it, so the combo is made
            // inside a holder panel of its own rather than moved into one afterwards.
            borderWeightCombo =
                new wxBorderLinesCombo(Holder("ID_BORDER_WEIGHT_HOLDER"), XRCID("ID_BORDER_WEIGHT_COMBO"));
            Hold(borderWeightCombo);
            borderColorPicker = new wxColourPicker(Holder("ID_BORDER_COLOR_HOLDER"), wxID_ANY);
            Hold(borderColorPicker);
            Bind(wxEVT_COMBOBOX, &wxImageCaptureChildPanel::OnBorderWeightChanged, this,
                 XRCID("ID_BORDER_WEIGHT_COMBO"));
            Bind(wxEVT_COMBOBOX, &wxImageCaptureChildPanel::OnImageTypeChanged, this,
                 XRCID("ID_IMAGE_TYPE_COMBO"));
            // This comes after both border controls are made, since it loads their entries too.
            InitControls(panelType);
        });
    Layout();
}

wxWindow* wxImageCaptureChildPanel::Holder(const char* name)
{
    wxWindow* holder = FindWindow(XRCID(name));
    // Falling back to the panel itself still gives the control a parent; Hold recognises that case
    // and leaves the panel's own sizer alone.
    return holder ? holder : this;
}

void wxImageCaptureChildPanel::Hold(wxWindow* control)
{
    wxWindow* holder = control->GetParent();
    if (holder == this)
        return;
    holder->SetSizer(new wxBoxSizer(wxHORIZONTAL));
    holder->GetSizer()->Add(control, 1, wxALIGN_CENTER_VERTICAL);
    // The holder keeps its minimum width but takes the control's best height, so the row is tall
    // enough for the drawn control.
    holder->SetMinSize(wxSize(holder->GetMinSize().x, control->GetBestSize().y));
    holder->Layout();
}

wxImageCaptureChildPanel::~wxImageCaptureChildPanel()
{
    // Deleting a child window takes it out of its parent's list, so the base destructor does not
    // destroy it a second time. The remaining controls go with the panel as its children.
    delete targetFolderCombo;
    targetFolderCombo = nullptr;
}

wxDinamicComboBox* wxImageCaptureChildPanel::FindCombo(const char* name)
{
    return dynamic_cast<wxDinamicComboBox*>(FindWindow(XRCID(name)));
}

void wxImageCaptureChildPanel::FindWeightEntries(int index)
{
    // Both positions are -1 until found, so a list without such an entry cannot keep the position
    // from an earlier profile. The search uses the stored names, and the position found is later
    // compared with the combo's selection, so the combo must list its entries in the order of the
    // options. With "<None>" first and "<ByDefault>" second the results are 0 and 1.
    m_noneEntry = m_byDefaultEntry = -1;
    if (!options)
        return;
    int position = 0;
    for (const OptionEntryMap& entry :
         options->ReadChildValues(snap::CaptureProfilePath(index, L"BorderWeight").c_str()))
    {
        const auto name = entry.find(CString(L"Name"));
        const std::wstring text = name == entry.end() ? std::wstring() : std::wstring(name->second);
        if (text == L"<None>" && m_noneEntry < 0)
            m_noneEntry = position;
        if (text == L"<ByDefault>" && m_byDefaultEntry < 0)
            m_byDefaultEntry = position;
        // Entries without a name are counted too, or the later positions would shift against the
        // combo.
        ++position;
    }
}

void wxImageCaptureChildPanel::InitControls(int type)
{
    snap::Guarded(
        [&]
        {
            wxDinamicComboBox** members[4] = {&targetFolderCombo, &namePrefixCombo, &imageTypeCombo,
                                              &colorDepthCombo};
            const char* ids[4] = {"ID_TARGET_FOLDER_COMBO", "ID_NAME_PREFIX_COMBO", "ID_IMAGE_TYPE_COMBO",
                                  "ID_COLOR_DEPTH_COMBO"};
            const wchar_t* names[4] = {L"TargetFolder", L"FileNameTemplatePrefix", L"TargetType",
                                       L"ColorDepth"};
            for (int i = 0; i < 4; ++i)
            {
                *members[i] = FindCombo(ids[i]);
                if (!*members[i])
                    continue;
                (*members[i])->ControlXPath = snap::CaptureProfilePath(type, names[i]);
                (*members[i])->LoadItems(true);
            }
            if (colorDepthCombo)
                colorDepthCombo->SetFixedItems(true);
            FindWeightEntries(type);
            if (borderWeightCombo)
                borderWeightCombo->LoadItems(snap::CaptureProfilePath(type, L"BorderWeight"));
            if (borderColorPicker)
            {
                // Panel 0 holds the standard settings itself, so it gets no text for falling back
                // to them.
                borderColorPicker->automaticText =
                    type == 0 ? std::wstring() : std::wstring(VarnelGetTranslation(L"Use Standard Settings"));
                borderColorPicker->moreColoursText = VarnelGetTranslation(L"Custom");
                borderColorPicker->LoadItems(snap::CaptureProfilePath(type, L"BorderColor"));
            }
            // The depth has to be remembered before OnImageTypeChanged runs at the end, because
            // that rebuilds the list and selects by this value.
            if (colorDepthCombo)
                m_rememberedDepth = colorDepthCombo->GetSelectedValue();
            // A box hidden here is skipped by SaveProfile, so its stored option keeps its value.
            if (auto* text = dynamic_cast<wxCheckBox*>(FindWindow(XRCID("ID_WIN_INTERFACE_CHECK"))))
                text->Show(IsModiInstalled() != FALSE);
            LoadChecks(type);
            // The handler ignores its argument; an empty event is enough to bring the depth list
            // into line with the loaded image type.
            wxCommandEvent empty;
            OnImageTypeChanged(empty);
        });
}

void wxImageCaptureChildPanel::OnImageTypeChanged(wxCommandEvent&)
{
    snap::Guarded(
        [&]
        {
            if (!imageTypeCombo || !colorDepthCombo)
                return;
            const std::wstring type = imageTypeCombo->GetSelectedValue();
            // The full list comes back in the options' order with the remembered depth chosen.
            colorDepthCombo->LoadItems(false);
            // Entries are compared by their stored value, not by the text shown. Reducing the list
            // for gif does not touch m_rememberedDepth, so going from png to gif and back selects
            // the earlier depth again.
            for (unsigned i = 0; i < colorDepthCombo->GetCount(); ++i)
                if (colorDepthCombo->FindValueByText(colorDepthCombo->GetString(i).ToStdWstring()) ==
                    m_rememberedDepth)
                    colorDepthCombo->SetSelection(int(i));
            if (wxString(type).Lower() != wxT("gif"))
                return;
            std::vector<unsigned> deep;
            for (unsigned i = 0; i < colorDepthCombo->GetCount(); ++i)
            {
                const wxString text = colorDepthCombo->GetString(i);
                // The match is on the text shown in the list, so the entries must keep this
                // wording for the gif limit to work.
                if (text.Contains(wxT("24 bit")) || text.Contains(wxT("32 bit")))
                    deep.push_back(i);
            }
            // Deleting from the back keeps the collected positions valid: with 3 and 4 collected,
            // removing 3 first would move entry 4 to position 3.
            for (auto it = deep.rbegin(); it != deep.rend(); ++it)
                colorDepthCombo->Delete(*it);
            // The selected entry may have been among those deleted, so the last one left is
            // chosen.
            if (colorDepthCombo->GetCount() > 0)
                colorDepthCombo->SetSelection(int(colorDepthCombo->GetCount()) - 1);
        });
}

void wxImageCaptureChildPanel::SaveProfile(int index)
{
    snap::Guarded(
        [&]
        {
            targetFolderCombo = FindCombo("ID_TARGET_FOLDER_COMBO");
            if (targetFolderCombo)
            {
                // This combo's own path is changed and stays at the given profile, while the three
                // below write through SaveValueTo with a path for this call alone.
                targetFolderCombo->ControlXPath = snap::CaptureProfilePath(index, L"TargetFolder");
                targetFolderCombo->SaveValue();
            }
            const char* ids[3] = {"ID_NAME_PREFIX_COMBO", "ID_IMAGE_TYPE_COMBO", "ID_COLOR_DEPTH_COMBO"};
            const wchar_t* names[3] = {L"FileNameTemplatePrefix", L"TargetType", L"ColorDepth"};
            for (int i = 0; i < 3; ++i)
                if (wxDinamicComboBox* combo = FindCombo(ids[i]))
                    combo->SaveValueTo(snap::CaptureProfilePath(index, names[i]));
            // The saved depth becomes the one that a later change of image type restores.
            if (colorDepthCombo)
                m_rememberedDepth = colorDepthCombo->GetSelectedValue();
            if (borderWeightCombo)
                borderWeightCombo->SaveValue(snap::CaptureProfilePath(index, L"BorderWeight"));
            if (borderColorPicker)
                borderColorPicker->SaveValue(snap::CaptureProfilePath(index, L"BorderColor"));
            if (!options)
                return;
            const std::pair<const char*, const wchar_t*> checks[2] = {
                {"ID_SCROLLING_CAPTURE_CHECK", L"ScrollingWindowCapture"},
                {"ID_WIN_INTERFACE_CHECK", L"TextCapture"}};
            for (const auto& [id, option] : checks)
            {
                auto* box = dynamic_cast<wxCheckBox*>(FindWindow(XRCID(id)));
                if (!box || !box->IsShown())
                    continue;
                _variant_t value;
                // The variant starts out as VT_EMPTY and owns nothing, so its type and value can
                // be set directly.
                value.vt = VT_INT;
                value.intVal = box->GetValue() ? 1 : 0;
                options->SetAttribute(snap::CaptureProfilePath(index, option).c_str(), L"Value", value);
            }
        });
}

void wxImageCaptureChildPanel::LoadProfile(int index, bool)
{
    // Reload and Cancel alike bring every control back to the stored value through its own
    // load: a stored text ("png", a folder) is read as itself, never as a list position.
    snap::Guarded(
        [&]
        {
            // The combos read from the ControlXPath they already hold; index only serves the
            // border controls and the check boxes. The two agree as long as the panel is loaded
            // with the profile it was built for.
            for (wxDinamicComboBox* combo :
                 {targetFolderCombo, namePrefixCombo, imageTypeCombo, colorDepthCombo})
                if (combo)
                    snap::Guarded([&] { combo->LoadValue(); });
            // As in InitControls, this precedes OnImageTypeChanged, which would otherwise bring
            // back the depth from before the reload.
            if (colorDepthCombo)
                m_rememberedDepth = colorDepthCombo->GetSelectedValue();
            wxCommandEvent empty;
            OnImageTypeChanged(empty);
            if (borderWeightCombo && options)
                snap::Guarded(
                    [&]
                    {
                        FindWeightEntries(index);
                        const int stored = static_cast<int>(options->GetAttribute(
                            snap::CaptureProfilePath(index, L"BorderWeight").c_str(), L"Value"));
                        borderWeightCombo->Select(borderWeightCombo->FindByValue(stored), false);
                    });
            if (borderColorPicker)
                snap::Guarded(
                    [&]
                    {
                        // Unlike in InitControls, the picker already holds entries here, so it is
                        // emptied before it is filled again.
                        borderColorPicker->Clear();
                        borderColorPicker->LoadItems(snap::CaptureProfilePath(index, L"BorderColor"));
                    });
            LoadChecks(index);
        });
}

void wxImageCaptureChildPanel::LoadChecks(int index)
{
    const std::pair<const char*, const wchar_t*> checks[2] = {
        {"ID_SCROLLING_CAPTURE_CHECK", L"ScrollingWindowCapture"},
        {"ID_WIN_INTERFACE_CHECK", L"TextCapture"}};
    for (const auto& [id, option] : checks)
        if (auto* box = dynamic_cast<wxCheckBox*>(FindWindow(XRCID(id))); box && options)
            snap::Guarded(
                [&]
                {
                    box->SetValue(static_cast<bool>(
                        options->GetAttribute(snap::CaptureProfilePath(index, option).c_str(), L"Value")));
                });
}

bool wxImageCaptureChildPanel::IsBorderNone() const
{
    // The test for >= 0 matters when the entry is absent: its -1 would otherwise equal
    // wxNOT_FOUND, and a combo without a selection would count as "<None>".
    return borderWeightCombo && m_noneEntry >= 0 && borderWeightCombo->GetSelection() == m_noneEntry;
}

bool wxImageCaptureChildPanel::IsBorderByDefault() const
{
    return borderWeightCombo && m_byDefaultEntry >= 0 &&
           borderWeightCombo->GetSelection() == m_byDefaultEntry;
}

void wxImageCaptureChildPanel::EnableBorderColor(bool enable)
{
    if (borderColorPicker)
        borderColorPicker->Enable(enable);
}

void wxImageCaptureChildPanel::UpdateBorderColor(bool defaultIsNone)
{
    // Panel 0 is the default, so the argument describes its own border. Another panel loses its
    // colour when it has no border itself or when it defers to a default without one:
    // "<ByDefault>" with defaultIsNone true disables the picker, a weight of its own leaves it
    // enabled.
    if (panelType == 0)
        EnableBorderColor(!defaultIsNone);
    else
        EnableBorderColor(!IsBorderNone() && !(IsBorderByDefault() && defaultIsNone));
}

void wxImageCaptureChildPanel::OnBorderWeightChanged(wxCommandEvent&)
{
    if (panelType == 0)
    {
        // A change of the default can affect panels that defer to it, so it goes through the page,
        // which updates all of them including this one. A change in another panel concerns that
        // panel alone.
        if (ownerPage)
            ownerPage->UpdateBorderColors(IsBorderNone());
        else
            UpdateBorderColor(IsBorderNone());
        return;
    }
    bool enabled = true;
    // Without an owner page the default's state is unknown here and is taken as having a border.
    if (IsBorderByDefault())
        enabled = !(ownerPage && ownerPage->IsDefaultBorderNone());
    if (IsBorderNone())
        enabled = false;
    EnableBorderColor(enabled);
}

wxImageCapturePanel::wxImageCapturePanel(wxWindow* parent, wxWindowID id)
{
    snap::CreateLayoutPanel(*this, parent, id, "ID_IMAGE_CAPTURE_PANEL");
    // The content may be filled in later through DoFillPage; until then the entries of m_panels
    // are null, and the methods using them check for that.
    FillPageUnlessDelayed();
}

void wxImageCapturePanel::DoFillPage()
{
    if (!snap::FillPanelFromLayout(*this, L"OptionsImageCapturePanel.xrc", "ID_IMAGE_CAPTURE_PANEL"))
        return;
    snap::Guarded([&] { FindChildPanels(); });
    Layout();
}

wxImageCapturePanel::~wxImageCapturePanel()
{
    // Iterating by reference lets the loop clear the array entries themselves once the panels are
    // gone.
    for (wxImageCaptureChildPanel*& panel : m_panels)
    {
        DeletePage(panel);
        panel = nullptr;
    }
}

void wxImageCapturePanel::FindChildPanels()
{
    snap::Guarded(
        [&]
        {
            for (int i = 0; i < 4; ++i)
            {
                // Slots already found are kept on a repeated call, except slot 0, which is looked
                // up each time.
                if (i > 0 && m_panels[i])
                    continue;
                m_panels[i] = dynamic_cast<wxImageCaptureChildPanel*>(FindWindow(XRCID(kPanelIds[i])));
                if (m_panels[i])
                    m_panels[i]->SetOwnerPage(this);
            }
            // This waits until all slots are filled, because the state of panel 0 decides for the
            // others and each child needs its owner page by then.
            UpdateBorderColors(IsDefaultBorderNone());
        });
}

wxImageCaptureChildPanel* wxImageCapturePanel::GetProfilePanel(int index) const
{
    return index >= 0 && index < 4 ? m_panels[index] : nullptr;
}

bool wxImageCapturePanel::IsDefaultBorderNone() const
{
    // False until panel 0 has been found, so the other panels then behave as if the default had a
    // border.
    return m_panels[0] && m_panels[0]->IsBorderNone();
}

void wxImageCapturePanel::UpdateBorderColors(bool defaultIsNone)
{
    for (wxImageCaptureChildPanel* panel : m_panels)
        if (panel)
            panel->UpdateBorderColor(defaultIsNone);
}

void wxImageCapturePanel::Load(bool reload)
{
    snap::Guarded(
        [&]
        {
            for (int i = 0; i < 4; ++i)
                if (m_panels[i])
                    m_panels[i]->LoadProfile(i, reload);
            // LoadProfile does not set the colour pickers' enabled state, so that follows here,
            // once the weight of panel 0 is loaded as well.
            UpdateBorderColors(IsDefaultBorderNone());
        });
}

void wxImageCapturePanel::Save()
{
    snap::Guarded(
        [&]
        {
            for (int i = 0; i < 4; ++i)
                if (m_panels[i])
                    m_panels[i]->SaveProfile(i);
        });
}

bool wxImageCaptureChildPanelXmlHandler::CanHandle(wxXmlNode* node)
{
    return IsOfClass(node, wxT("wxImageCaptureChildPanel"));
}

wxObject* wxImageCaptureChildPanelXmlHandler::DoCreateResource()
{
    // A layout without PanelType gives 0, the default profile.
    return new wxImageCaptureChildPanel(m_parentAsWindow, GetID(), int(GetLong(wxT("PanelType"), 0)));
}

bool wxImageCapturePanelXmlHandler::CanHandle(wxXmlNode* node)
{
    return IsOfClass(node, wxT("wxImageCapturePanel"));
}

wxObject* wxImageCapturePanelXmlHandler::DoCreateResource()
{
    return new wxImageCapturePanel(m_parentAsWindow, GetID());
}
