// wxLayoutPreviewPanel: the page-layout panel that the PDF, print and e-mail dialogs embed.
// It shows a live preview of page 1 and lets the user choose the images per page (1, 2, 4,
// 8), the orientation, actual size or fit, the four sheet margins, captions and the PDF's
// output size. It owns a PageLayout (read from the options at construction) and the
// LayoutPages built at screen resolution for the preview.
//
// The layout comes from "LayoutPanel.xrc" in the program folder's "wxWidgets" folder (panel
// "ID_PREVIEW_PANEL") and the list's pictures from "IDB_BITMAP_IMAGES1/2/4/8.bmp" beside
// it; without the layout file the panel stays empty and keeps the default layout, and a
// missing picture leaves its list item without one. Errors while reading the options end
// the construction quietly; the panel keeps what was done.
//
// Margins are stored in inches; on a metric system the spin controls show millimetres
// (inches x 25.4, and back, fractions kept).
//
// The images and the options store are borrowed and must outlive the panel. The options
// change only through SaveLayoutOptions (the owner calls it when it ends with OK; the file
// is saved later with the other options). GUI thread only.
#pragma once

#include "ui/window/LayoutPreview.h"
#include "ui/window/PageLayout.h"

#include "framework/Translator.h"

#include <wx/imaglist.h>
#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/xrc/xmlres.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class CImageItem;
class CProgramOptions;
class wxSpinCtrlDbl;

class wxLayoutPreviewPanel : public wxPanel
{
public:
    // programFolder ends with a path separator; productName is the caption of its boxes;
    // translate names the unit of the margins.
    wxLayoutPreviewPanel(wxWindow* parent, wxWindowID id, const std::vector<CImageItem*>& images,
                         CProgramOptions* options, const wxString& programFolder, const wxString& productName,
                         const snap::Translator& translate = {});
    ~wxLayoutPreviewPanel() override;

    const LayoutPages& GetLayoutPages() const { return m_pages; }
    const std::vector<CImageItem*>& GetImages() const { return m_images; }
    PageLayout& GetPageLayout() { return m_layout; }

    // Writes the layout settings into the options.
    void SaveLayoutOptions();
    // False, after a message box naming the bounds and with the focus on the offending spin
    // control, when a margin is outside its control's range (top, bottom, left, right).
    bool ValidateMargins();
    void ShowOutputOptions(bool show);
    void UpdatePreview();
    // Pages for these header/footer settings; the panel's own pages stay as they are.
    LayoutPages BuildPreviewPages(const HeaderFooterSettings& headerFooter);

    bool Enable(bool enable = true) override;

    // A copy of bitmap with the 2 x 2 stipple of black and background ORed over it.
    static wxBitmap MakeDisabledBitmap(const wxBitmap& bitmap, const wxColour& background);

private:
    void FillLayoutList();
    void ShowMarginValues();
    bool ValidateMargin(int index);
    void OnMarginSpin(int index);
    void OnLayoutSelected(wxListEvent& event);
    void OnHeaderFooterButton();
    void BindControl(const char* id, const wxEventTypeTag<wxCommandEvent>& type,
                     std::function<void()> handler);

    std::vector<CImageItem*> m_images;
    CProgramOptions* m_options;
    wxString m_programFolder;
    wxString m_productName;
    snap::Translator m_translate;
    LayoutPages m_pages;
    PageLayout m_layout;
    wxLayoutPreview* m_preview = nullptr;
    std::array<wxSpinCtrlDbl*, 4> m_spins{}; // top, bottom, left, right
    wxListCtrl* m_list = nullptr;
    std::unique_ptr<wxImageList> m_images1;
    std::unique_ptr<wxImageList> m_disabledImages;
    int m_selectedLayout = 0;
};

// What a layout panel made from XRC is given, asked when it is made.
struct LayoutPanelSource
{
    // The captures chosen.
    std::vector<CImageItem*> images;
    CProgramOptions* options = nullptr;
    // Ends with a path separator.
    wxString programFolder;
    wxString productName;
    snap::Translator translate;
};

class wxLayoutControlXmlHandler : public wxXmlResourceHandler
{
public:
    // Without a source the panel has no images and no options and reads the layout from the
    // program folder.
    wxLayoutControlXmlHandler() = default;
    explicit wxLayoutControlXmlHandler(std::function<LayoutPanelSource()> source)
        : m_source(std::move(source))
    {
    }
    wxObject* DoCreateResource() override;
    bool CanHandle(wxXmlNode* node) override;

private:
    std::function<LayoutPanelSource()> m_source;
    wxDECLARE_DYNAMIC_CLASS(wxLayoutControlXmlHandler);
};
