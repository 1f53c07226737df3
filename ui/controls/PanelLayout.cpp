#include "ui/controls/PanelLayout.h"

#include "ui/controls/BaseComboBox.h"

#include "framework/ProgramOptions.h"

#include "platform/com/ComUtil.h"
#include "platform/win32/headless/KnownFolders.h"
#include "platform/win32/headless/Path.h"

#include <wx/filefn.h>
#include <wx/panel.h>
#include <wx/xml/xml.h>

namespace snap
{
std::wstring PageProgramFolder()
{
    const std::wstring folder = GetProgramFolder();
    return folder.empty() ? folder : PathWithTrailingSlash(folder);
}

bool LoadPanelLayout(wxPanel& page, wxWindow* parent, wxWindowID id, const wchar_t* file,
                     const char* resource)
{
    CreateLayoutPanel(page, parent, id, resource);
    return FillPanelFromLayout(page, file, resource);
}

void CreateLayoutPanel(wxPanel& page, wxWindow* parent, wxWindowID id, const char* resource)
{
    // The pages' panel resources give no position, size or style of their own.
    if (!page.GetHandle())
        page.Create(parent, id, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, resource);
}

namespace
{
// XRC's panel handler less the making of the panel: the window settings and the children of
// the resource go to the panel it is given.
class PanelFiller : public wxXmlResourceHandler
{
public:
    PanelFiller()
    {
        SetImpl(new wxXmlResourceHandlerImpl(this));
        SetParentResource(wxXmlResource::Get());
    }
    bool CanHandle(wxXmlNode*) override { return false; }
    wxObject* DoCreateResource() override
    {
        auto* panel = wxDynamicCast(m_instance, wxPanel);
        if (!panel)
            return nullptr;
        SetupWindow(panel);
        CreateChildren(panel);
        return panel;
    }
};
} // namespace

bool FillPanelFromLayout(wxPanel& page, const wchar_t* file, const char* resource)
{
    const wxString path(JoinPath(JoinPath(PageProgramFolder(), L"wxWidgets"), file));
    wxXmlResource* resources = wxXmlResource::Get();
    // A page made again reads its file again, and the resource object keeps one copy of it.
    resources->Unload(path);
    if (!page.GetHandle() || !wxFileExists(path) || !resources->Load(path))
        return false;
    const wxXmlNode* node = resources->GetResourceNode(resource);
    if (!node || node->GetAttribute(wxT("class")) != wxT("wxPanel"))
        return false;
    PanelFiller filler;
    return filler.CreateResource(const_cast<wxXmlNode*>(node), page.GetParent(), &page) == &page;
}

bool ReadOptionFlag(CProgramOptions* options, const wchar_t* path)
{
    if (!options)
        return false;
    try
    {
        const _variant_t value = options->GetAttribute(path, L"Value");
        return value.vt != VT_EMPTY && static_cast<int>(value) != 0;
    }
    catch (...)
    {
        return false;
    }
}

void WriteOptionFlag(CProgramOptions* options, const wchar_t* path, bool on)
{
    if (options)
        options->SetAttribute(path, L"Value", _variant_t(on ? 1 : 0, VT_I4));
}

void RevertComboSelection(wxBaseComboBox& combo)
{
    if (combo.IsSelectionChanged() || combo.GetSelection() != combo.GetCommittedSelection())
        combo.SetSelection(combo.GetCommittedSelection());
}
} // namespace snap
