// What the options dialog's pages share: making a page from its layout file (at once, or
// when it is first needed), finding its controls, reading and writing an on/off option,
// guarding a step, putting a combo's committed entry back.
// GUI thread only.
#pragma once

#include "framework/NestedScope.h"
#include "platform/win32/headless/CaughtException.h"

#include <wx/window.h>
#include <wx/xrc/xmlres.h>

class CProgramOptions;
class wxBaseComboBox;
class wxPanel;

namespace snap
{
// The layout file of the program folder's "wxWidgets" folder (the layer's, as the
// application has it), loaded into the global resource object; then page is made from
// resource with parent and given id. False when the file is missing or holds no such panel:
// the page is then made empty, so the dialog still has a window there.
bool LoadPanelLayout(wxPanel& page, wxWindow* parent, wxWindowID id, const wchar_t* file,
                     const char* resource);
// Makes page (not made yet) as an empty panel with parent and id, named after resource, as
// the layout makes it.
void CreateLayoutPanel(wxPanel& page, wxWindow* parent, wxWindowID id, const char* resource);
// Gives page, made already, what the panel resource of that name in the layout file holds:
// its window settings and its children (the file is read as LoadPanelLayout reads it). False
// when the file is missing or holds no such panel: the page stays empty.
bool FillPanelFromLayout(wxPanel& page, const wchar_t* file, const char* resource);

// While one is alive, the pages that can wait (DelayedPage) are made empty and get their
// controls at their FillPage; otherwise a page fills itself as it is made. The options dialog
// holds one while its layout loads: the pages it does not need at start-up are filled when it
// is first shown. Scopes nest. GUI thread only.
using PageFillDelay = NestedScope<struct PageFillDelayTag>;

// A page whose controls can be made after the page itself (see PageFillDelay).
class DelayedPage
{
public:
    // Makes the page's controls from its layout and fills them from the options, once; later
    // calls do nothing.
    void FillPage()
    {
        if (m_filled)
            return;
        m_filled = true;
        DoFillPage();
    }
    bool IsPageFilled() const { return m_filled; }

protected:
    DelayedPage() = default;
    ~DelayedPage() = default;
    // The page's constructor calls it once the page's window exists.
    void FillPageUnlessDelayed()
    {
        if (!PageFillDelay::Active())
            FillPage();
    }
    virtual void DoFillPage() = 0;

private:
    bool m_filled = false;
};
// The program folder with a trailing "/".
std::wstring PageProgramFolder();

// The control of that XRC name inside page, when it is of class T.
template <typename T> T* FindPageControl(wxWindow* page, const char* name)
{
    return dynamic_cast<T*>(page->FindWindow(XRCID(name)));
}

// The option's Value as a number, not 0 = on; off when missing or not a number.
bool ReadOptionFlag(CProgramOptions* options, const wchar_t* path);
// Writes 1 or 0 as a 32-bit integer.
void WriteOptionFlag(CProgramOptions* options, const wchar_t* path, bool on);

// Runs one step of a page under a catch-all guard: a failure ends that step alone.
template <typename Step> void Guarded(Step step)
{
    try
    {
        step();
    }
    catch (...)
    {
        // A step of a page's load or save, run from the dialog's events: the other steps still run.
        snap::LogCaughtException(L"Options page step");
    }
}

// When the combo's selection moved since its last load or save, selects the committed entry.
void RevertComboSelection(wxBaseComboBox& combo);
} // namespace snap
