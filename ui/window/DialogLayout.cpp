#include "ui/window/DialogLayout.h"

#include "ui/controls/UiPictures.h"

#include "capture/SnapcrestLocaleManager.h"

#include "capture/ProductName.h"

#include "platform/win32/display/DialogBox.h"
#include "platform/win32/display/MessageBox.h"
#include "platform/win32/display/WxWindowHandle.h"

#include <wx/filefn.h>
#include <wx/log.h>
#include <wx/xrc/xmlres.h>

namespace snap
{
bool LoadDialogLayout(wxDialog& dialog, wxWindow* parent, const wchar_t* file, const char* resource)
{
    const wxString path(UiFilePath(file));
    if (!wxFileExists(path))
        return false;
    wxXmlResource* resources = wxXmlResource::Get();
    // A broken file is this dialog's failure, said by its ShowModal: no log box on top.
    wxLogNull quiet;
    resources->Unload(path);
    const bool loaded = resources->Load(path) && resources->LoadDialog(&dialog, parent, resource);
    // The dialog is built; a record left behind would be checked again on every later load.
    resources->Unload(path);
    if (loaded)
        PresentWhenShown(dialog);
    return loaded;
}

int ReportMissingLayout(wxWindow* parent, const wchar_t* file)
{
    const wxString path(UiFilePath(file));
    const wxString text =
        wxString::Format(wxString(VarnelGetTranslation(L"The layout file \"%s\" cannot be loaded.")), path);
    MessageBoxW(parent ? GetWindowHandle(parent) : nullptr, text.wc_str(), ProductDisplayName().wc_str(),
                MB_OK | MB_ICONWARNING);
    return wxID_CANCEL;
}

wxString ProductDisplayName()
{
    return wxString(kSnapcrestProductName);
}
} // namespace snap
