// The progress dialogs of the long outputs: layout "ProgressDlg.xrc", dialog "ProgressDlg",
// with the status text "ID_PROGRESS_INFO", the gauge "ID_PROGRESS" and the button
// "ID_CLOSE_BUTTON" (created disabled).
//
// wxProgressDialogBase is what every such dialog shares (printing reuses it): the layout,
// a close box that does nothing (nor does Esc), and updates of the three controls that any
// thread may ask for: each is posted to the GUI thread and run there in the order asked, so
// a worker never touches a control. A dialog whose layout did not load has no window; its
// ShowModal says so (DialogLayout.h) and returns wxID_CANCEL without running anything.
//
// wxProgressDlg owns the images-to-PDF driver and is its progress sink. Its init-dialog
// handler starts the worker; Finish enables the button, labels it "Close" and shows the
// translated "Success" (then queues a click on the button, which ends the dialog with
// wxID_OK) or "Failure" with the driver's reason below it (the user's click ends it with
// wxID_CANCEL). A success whose texts hold characters no installed font has lists them
// below "Success" and waits for the user's click (wxID_OK). ShowModal returns
// only after the worker's thread has ended. The sink's operations may be called from any
// thread; they return the state, which is 0 until Finish stores the result.
#pragma once

#include "ui/window/ImagesToPDF.h"

#include "pdf/writer/Progress.h"

#include <wx/dialog.h>

#include <atomic>
#include <functional>
#include <string>

class LayoutPages;

class wxProgressDialogBase : public wxDialog
{
public:
    explicit wxProgressDialogBase(wxWindow* parent);

    bool IsLoaded() const { return m_loaded; }
    // The layout's name, for the box that tells it is missing.
    static const wchar_t* LayoutFileName();

    // Posted to the GUI thread, in order; safe from any thread.
    void PostInfoText(const std::wstring& text);
    void PostRange(int range);
    void PostPosition(int position);
    void PostStep();
    void PostCloseButton(bool enable, const std::wstring& label);
    void PostShowCloseButton(bool show);
    // A click on "ID_CLOSE_BUTTON", queued behind every update asked for before.
    void QueueCloseClick();

protected:
    void Post(std::function<void()> update);

private:
    bool m_loaded = false;
};

class wxProgressDlg : public wxProgressDialogBase, public PDFExport::IProgress
{
public:
    wxProgressDlg(wxWindow* parent, const std::wstring& outputPath, const LayoutPages* pages);
    ~wxProgressDlg() override;

    int ShowModal() override;
    VarnelImageToPDF::CImagesToPDF& GetDriver() { return m_driver; }

    int SetInfoText(const std::wstring& text, int32_t reserved) override;
    int SetRange(int32_t minimum, int32_t maximum) override;
    int SetStepSize(int32_t step) override;
    int SetPosition(int32_t position) override;
    int Step() override;
    int GetState() override;
    void Finish(int32_t result, int32_t reserved) override;

private:
    void OnInitDialog(wxInitDialogEvent& event);
    void OnCloseButton(wxCommandEvent& event);

    VarnelImageToPDF::CImagesToPDF m_driver;
    std::atomic<int> m_state{0};
};
