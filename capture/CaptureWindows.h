// The windows of the program that live above the capture side (the toolbar of the output side,
// the options dialog of the controls side), as the application object drives them. The
// program hands CCaptureToolApp the factory that makes them, so the capture side names no
// class of the layers above it. GUI thread only.
#pragma once

#include "platform/win32/display/Window.h"
#include "platform/win32/headless/WinTypes.h"

#include <functional>
#include <string>

class CCaptureToolApp;

// The main toolbar window (wxSnapcrestToolBar). Deleted by its owner after Destroy.
class IToolBarWindow
{
public:
    virtual ~IToolBarWindow() = default;
    // True when the visibility changed (wxWindow::Show).
    virtual bool Show(bool show) = 0;
    // Erases and repaints the whole window; Update paints what is pending at once.
    virtual void Refresh() = 0;
    virtual void Update() = 0;
    // Stops the file watchers, then destroys the window.
    virtual bool Destroy() = 0;
    // Each path of the text is followed by ","; the images among them join the collection.
    virtual void OpenImageFiles(const wchar_t* text) = 0;
    virtual void UpdateButtons() = 0;
    virtual void EnableToolTips(bool enable) = 0;
    // wxID_OK (5100) with the colour written back, or wxID_CANCEL (5101).
    virtual int ShowColourDialog(COLORREF& colour) = 0;
    // Sees every message of the loop; TRUE. Never throws.
    virtual BOOL MessageHook(MSG* msg) = 0;
    virtual HWND GetHandle() = 0;
    // The window rectangle (screen coordinates) of the last capture frame, where the next
    // frame capture opens it; 400 by 300 in the middle of the screen before the first one.
    virtual RECT GetLastFrameRect() = 0;
    virtual void SetLastFrameRect(const RECT& rect) = 0;
};

// The options dialog (wxOptionsDlg); 1000 from ShowModal asks for a restart.
class IOptionsDialog
{
public:
    virtual ~IOptionsDialog() = default;
    virtual int ShowModal() = 0;
    // The path of a layout file the dialog could not load (it is then not shown); empty
    // when it has all of them.
    virtual std::wstring GetMissingLayout() const { return std::wstring(); }
};

struct CaptureWindowFactory
{
    // Made once at start-up by the application, whose commands, options and collection (of
    // which it becomes a listener) it serves; null: none.
    std::function<IToolBarWindow*(CCaptureToolApp& app)> createToolBar;
    // Made once at start-up for the application, with the toolbar as parent; null: there is no
    // options dialog.
    std::function<IOptionsDialog*(CCaptureToolApp& app, IToolBarWindow* parent)> createOptionsDialog;
};
