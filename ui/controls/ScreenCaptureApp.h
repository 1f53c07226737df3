// wxScreenCaptureApp: the application object of the wxWidgets side. The program is MFC's; it
// starts wxWidgets itself, and this object's only work is to register the program's XRC
// handlers when OnInit runs (each handler before wxWidgets' own standard ones), in their
// table's order. The handlers of the window layer (the layout panel and its preview; the
// preview and the film strip) are not known here: the program hands them over with
// SetWindowHandlers, and OnInit calls it once for each group, in the group's place of the order.
//
// wxCreateApp makes it (after wxWidgets' check that the library has the build options the
// program was compiled with); the program installs it as wxWidgets' application initialiser
// during static initialisation, so that wxEntryStart creates the object. wxWidgets deletes it
// at its clean-up. GUI thread only.
#pragma once

#include <functional>
#include <wx/app.h>

class IHotKeyStore;
class wxXmlResource;

class wxScreenCaptureApp : public wxApp
{
public:
    // Always true.
    bool OnInit() override;

    // The window layer's handlers that come after the spin control's, and those that come
    // after the option panels' (before the capture drop-downs').
    enum class WindowHandlerGroup
    {
        PageLayout,
        ToolBar
    };
    // Adds the window layer's handlers of one group to the resource object.
    static void SetWindowHandlers(std::function<void(wxXmlResource&, WindowHandlerGroup)> add);
    // The hot-key store of the keyboard page, asked when a page is made (the program's own).
    // A setting for the reason the option bindings are one (OptionBinding.h): the page's
    // handler is made here, with nothing of the program at hand.
    static void SetHotKeyStore(std::function<IHotKeyStore*()> hotKeys);
    // The program's handlers, in order, then wxWidgets' standard ones.
    static void AddXmlHandlers(wxXmlResource& resources);
};

wxAppConsole* wxCreateApp();
