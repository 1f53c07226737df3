#include "ui/controls/PanelLayout.h"

#include "ui/controls/BaseComboBox.h"

#include "framework/LWApp.h"
#include "framework/ProgramOptions.h"

#include "platform/com/ComUtil.h"
#include "platform/win32/KnownFolders.h"
#include "platform/win32/Path.h"

#include <wx/filefn.h>
#include <wx/panel.h>

namespace snap
{
std::wstring PageProgramFolder()
{
    CLWApp* app = GetLWApp();
    const std::wstring folder = app ? std::wstring(app->GetProgramFolder().str()) : GetProgramFolder();
    return folder.empty() ? folder : PathWithTrailingSlash(folder);
}

bool LoadPanelLayout(wxPanel& page, wxWindow* parent, wxWindowID id, const wchar_t* file,
                     const char* resource)
{
    const wxString path(JoinPath(JoinPath(PageProgramFolder(), L"wxWidgets"), file));
    wxXmlResource* resources = wxXmlResource::Get();
    // A page made again reads its file again, and the resource object keeps one copy of it.
    resources->Unload(path);
    if (wxFileExists(path) && resources->Load(path) && resources->LoadPanel(&page, parent, resource))
    {
        page.SetId(id);
        return true;
    }
    if (!page.GetHandle())
        page.Create(parent, id);
    return false;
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
