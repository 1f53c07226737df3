/*
 * Lets the user set up how captured images are laid out on sheets and shows the first resulting
 * page. m_layout holds the choices and m_pages the pages built from them: a control's event
 * changes m_layout, then UpdatePreview rebuilds m_pages through BuildPreviewPages and repaints the
 * preview, which borrows m_pages. Compression is the exception, as it is kept in m_pages itself
 * and carried across each rebuild. The choices reach the program options only when
 * SaveLayoutOptions is called. The XRC handler at the end creates the panel from a resource node.
 */
#include "ui/window/LayoutPreviewPanel.h"

#include "ui/controls/UiPictures.h"

#include "ui/window/Header_FooterDialog.h"

#include "ui/controls/SpinCtrlDbl.h"

#include "capture/CaptureToolOptions.h"
#include "capture/ImageCache.h"
#include "capture/SnapcrestLocaleManager.h"
#include "framework/MachineInfo.h"
#include "framework/ProgramOptions.h"

#include "platform/cximage/CxImage.h"
#include "platform/win32/display/MessageBox.h"
#include "platform/win32/display/WxWindowHandle.h"
#include "platform/win32/headless/CaughtException.h"
#include "platform/win32/headless/TextConv.h"

#include <wx/checkbox.h>
#include <wx/filefn.h>
#include <wx/image.h>
#include <wx/radiobut.h>
#include <wx/settings.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>

wxIMPLEMENT_DYNAMIC_CLASS(wxLayoutControlXmlHandler, wxXmlResourceHandler);

namespace
{
constexpr const wchar_t* kBuilderPath = L"//ToolOptions/HidedSection/LayoutBuilder";
constexpr const wchar_t* kSheetSizePath = L"//ToolOptions/HidedSection/LayoutBuilder/SheetSize";
constexpr const wchar_t* kSheetMarginPath = L"//ToolOptions/HidedSection/LayoutBuilder/SheetMargin";
// The position in this list is also the index into m_spins and kMarginOfSpin, so the lists must be
// reordered together.
constexpr const char* kSpinIds[] = {"ID_TOP_SPIN", "ID_BOTTOM_SPIN", "ID_LEFT_SPIN", "ID_RIGHT_SPIN"};
// Spin control order (top, bottom, left, right) to SheetMargins order (left, top, right,
// bottom).
constexpr size_t kMarginOfSpin[] = {1, 3, 0, 2};
constexpr double kMillimetresPerInch = 25.4;

wxString Translated(const wchar_t* text)
{
    return wxString(VarnelGetTranslation(text));
}

// Gives null both when no child has the id and when the child is of another type, so callers test
// the result and a resource file may omit controls.
template <typename T> T* Find(wxWindow* parent, const char* id)
{
    return dynamic_cast<T*>(parent->FindWindow(XRCID(id)));
}

// A picture of the program folder through the image library; an empty bitmap when missing.
wxBitmap LoadPicture(const wxString& path)
{
    CxImage image;
    if (!image.Load(path.wc_str(), CXIMAGE_FORMAT_BMP))
        return wxBitmap();
    const long width = static_cast<long>(image.GetWidth());
    const long height = static_cast<long>(image.GetHeight());
    wxImage out(width, height, false);
    for (long y = 0; y < height; ++y)
        for (long x = 0; x < width; ++x)
        {
            // CxImage counts rows from the bottom and wxImage from the top: in a picture 55 high,
            // output row 0 reads source row 54.
            const RGBQUAD c = image.GetPixelColor(x, height - 1 - y, false);
            out.SetRGB(x, y, c.rgbRed, c.rgbGreen, c.rgbBlue);
        }
    return wxBitmap(out);
}
} // namespace

wxLayoutPreviewPanel::wxLayoutPreviewPanel(wxWindow* parent, wxWindowID id,
                                           const std::vector<CImageItem*>& images, CProgramOptions* options,
                                           const wxString& programFolder, const wxString& productName,
                                           const snap::Translator& translate)
    : m_images(images), m_options(options), m_programFolder(programFolder), m_productName(productName),
      m_translate(translate), m_layout(options)
{
    const wxString layoutFile = programFolder + wxT("wxWidgets/LayoutPanel.xrc");
    // The conditions run in order and stop at the first failure, so LoadPanel is tried only once
    // the resource file exists and has loaded.
    if (!wxFileExists(layoutFile) || !wxXmlResource::Get()->Load(layoutFile) ||
        !wxXmlResource::Get()->LoadPanel(this, parent, wxT("ID_PREVIEW_PANEL")))
    {
        // A failed load may leave this object without a native window. A bare panel is created
        // then, so the parent still gets a usable child, though no control is looked up or bound.
        if (!GetHandle())
            wxPanel::Create(parent, id);
        return;
    }
    // LoadPanel gives the panel the id from the resource, so the caller's id is set afterwards.
    SetId(id);
    try
    {
        // The preview borrows the address of m_pages. UpdatePreview later assigns new pages into
        // that same object, so the pointer need not be set again.
        m_preview = Find<wxLayoutPreview>(this, "ID_LAYOUT_PREVIEW");
        if (m_preview)
            m_preview->SetPages(&m_pages);
        for (size_t i = 0; i < 4; ++i)
        {
            m_spins[i] = Find<wxSpinCtrlDbl>(this, kSpinIds[i]);
            if (m_spins[i])
                m_spins[i]->Bind(wxEVT_SPINCTRL,
                                 [this, i](wxCommandEvent&) { OnMarginSpin(static_cast<int>(i)); });
        }
        m_list = Find<wxListCtrl>(this, "ID_LAYOUT_LISTCTR");
        if (m_list)
            m_list->Bind(wxEVT_LIST_ITEM_SELECTED, &wxLayoutPreviewPanel::OnLayoutSelected, this);
        BindControl("ID_RADIOBUTTON_SMART", wxEVT_RADIOBUTTON,
                    [this] { m_layout.SetSheetType(2), UpdatePreview(); });
        BindControl("ID_RADIOBUTTON_PORTRAIT", wxEVT_RADIOBUTTON,
                    [this] { m_layout.SetSheetType(0), UpdatePreview(); });
        BindControl("ID_RADIOBUTTON_LANDSCAPE", wxEVT_RADIOBUTTON,
                    [this] { m_layout.SetSheetType(1), UpdatePreview(); });
        BindControl("ID_RADIOBUTTON_ACTUAL", wxEVT_RADIOBUTTON,
                    [this] { m_layout.SetImageLayout(0), UpdatePreview(); });
        BindControl("ID_RADIOBUTTON_FIT", wxEVT_RADIOBUTTON,
                    [this] { m_layout.SetImageLayout(1), UpdatePreview(); });
        // Compression does not change the drawn page, so these two handlers skip the rebuild.
        BindControl("ID_RADIOBUTTON_LARGER", wxEVT_RADIOBUTTON, [this] { m_pages.SetCompression(0); });
        BindControl("ID_RADIOBUTTON_SMALLER", wxEVT_RADIOBUTTON, [this] { m_pages.SetCompression(1); });
        BindControl("ID_ADD_HEADER_FOOTER_BTN", wxEVT_BUTTON, [this] { OnHeaderFooterButton(); });
        if (auto* captions = Find<wxCheckBox>(this, "ID_DISPLAY_CAPTIONS_CHECKBOX"))
            captions->Bind(wxEVT_CHECKBOX,
                           [this, captions](wxCommandEvent&)
                           {
                               m_layout.SetDisplayCaptions(captions->GetValue());
                               UpdatePreview();
                           });

        // The list handler is bound before this call, so a selection event sent while the list is
        // filled already reaches OnLayoutSelected.
        FillLayoutList();
        ShowMarginValues();
        const char* orientation[] = {"ID_RADIOBUTTON_PORTRAIT", "ID_RADIOBUTTON_LANDSCAPE",
                                     "ID_RADIOBUTTON_SMART"};
        // The sheet type indexes the array above, so a value outside 0 to 2 leaves the radio
        // buttons as the resource set them.
        if (m_layout.GetSheetType() >= 0 && m_layout.GetSheetType() <= 2)
            if (auto* radio = Find<wxRadioButton>(this, orientation[m_layout.GetSheetType()]))
                radio->SetValue(true);
        const char* sizing[] = {"ID_RADIOBUTTON_ACTUAL", "ID_RADIOBUTTON_FIT"};
        if (m_layout.GetImageLayout() == 0 || m_layout.GetImageLayout() == 1)
            if (auto* radio = Find<wxRadioButton>(this, sizing[m_layout.GetImageLayout()]))
                radio->SetValue(true);
        // This has to precede the radio button choice below, which reads the value back from
        // m_pages; anything other than 0 selects the smaller output.
        if (m_options)
            m_pages.SetCompression(static_cast<int>(m_options->GetAttribute(kBuilderPath, L"Compression")));
        if (auto* radio = Find<wxRadioButton>(this, m_pages.GetCompression() == 0 ? "ID_RADIOBUTTON_LARGER"
                                                                                  : "ID_RADIOBUTTON_SMALLER"))
            radio->SetValue(true);
        if (auto* label = Find<wxStaticText>(this, "wxID_STATIC_MARGINS"))
            label->SetLabel(Translated(L"Margins (") +
                            wxString(GetMeasurementUnitName(m_translate).GetString()) + wxT("):"));
        if (auto* captions = Find<wxCheckBox>(this, "ID_DISPLAY_CAPTIONS_CHECKBOX"))
            captions->SetValue(m_layout.IsDisplayCaptions());
        if (m_options)
        {
            HeaderFooterSettings settings = m_pages.GetHeaderFooter();
            LoadHeaderFooterSettings(*m_options, settings, m_pages.GetDpiY(), m_pages.GetSheet().GetHeight());
            // Both objects need the settings: m_layout supplies them to each rebuild, while
            // m_pages is what the header/footer dialog is given and is not rebuilt when there are
            // no images.
            m_pages.SetHeaderFooter(settings);
            m_layout.SetHeaderFooter(settings);
        }
        UpdatePreview();
    }
    catch (const std::exception&)
    {
        // The panel keeps what was set up before the failing step.
        snap::LogCaughtException(L"Layout panel");
    }
}

// The child windows are destroyed by the base class destructor, after this class's members are
// gone. The preview's pointer to m_pages and the list's pointer to its image list are therefore
// cleared here, while both targets still exist.
wxLayoutPreviewPanel::~wxLayoutPreviewPanel()
{
    if (m_preview)
        m_preview->SetPages(nullptr);
    if (m_list)
    {
        m_list->SetImageList(nullptr, wxIMAGE_LIST_SMALL);
        m_list->Unbind(wxEVT_LIST_ITEM_SELECTED, &wxLayoutPreviewPanel::OnLayoutSelected, this);
    }
}

// Connects a plain callback to a control's command event. A control missing from the resource is
// skipped silently, and exceptions stop here instead of passing through the event loop.
void wxLayoutPreviewPanel::BindControl(const char* id, const wxEventTypeTag<wxCommandEvent>& type,
                                       std::function<void()> handler)
{
    if (wxWindow* control = FindWindow(XRCID(id)))
        control->Bind(type,
                      [handler](wxCommandEvent&)
                      {
                          try
                          {
                              handler();
                          }
                          catch (...)
                          {
                              // An event handler of the loop: one failing handler leaves the
                              // panel as it was.
                              snap::LogCaughtException(L"Layout panel");
                          }
                      });
}

// Greys a picture the same way the preview greys itself. The stipple is drawn on a converted
// image, so the bitmap passed in stays as it was.
wxBitmap wxLayoutPreviewPanel::MakeDisabledBitmap(const wxBitmap& bitmap, const wxColour& background)
{
    if (!bitmap.IsOk())
        return wxBitmap();
    wxImage image = bitmap.ConvertToImage();
    wxLayoutPreview::Stipple(image, background);
    return wxBitmap(image);
}

void wxLayoutPreviewPanel::FillLayoutList()
{
    if (!m_list)
        return;
    // The starting row follows the number of images, not a stored count per page: a single image
    // selects row 0, anything else row 1, two images per page.
    int selection = m_images.size() == 1 ? 0 : 1;
    // An image list holds pictures of one size, here 40 x 55. The enabled and disabled lists are
    // filled in step, so an index means the same picture in both and Enable can swap them.
    m_images1 = std::make_unique<wxImageList>(40, 55, true);
    m_disabledImages = std::make_unique<wxImageList>(40, 55, true);
    int pictures = 0;
    for (const wchar_t* name :
         {L"IDB_BITMAP_IMAGES1", L"IDB_BITMAP_IMAGES2", L"IDB_BITMAP_IMAGES4", L"IDB_BITMAP_IMAGES8"})
    {
        // A build-tree run has the generated pictures beside its program folder (UiPictures.h).
        const wxString own = m_programFolder + wxT("wxWidgets/") + wxString(name) + wxT(".bmp");
        const wxBitmap picture =
            LoadPicture(wxFileExists(own) ? own : wxString(snap::UiFilePath(std::wstring(name) + L".bmp")));
        if (!picture.IsOk())
            continue;
        m_images1->Add(picture);
        m_disabledImages->Add(MakeDisabledBitmap(picture, GetBackgroundColour()));
        ++pictures;
    }
    // SetImageList does not pass ownership to the control; the lists stay with the panel and must
    // outlive their use there.
    m_list->SetImageList(m_images1.get(), wxIMAGE_LIST_SMALL);
    const wchar_t* labels[] = {L"1 image per page", L"2 images per page", L"4 images per page",
                               L"8 images per page"};
    // An image index of -1 leaves the row with text only. With two pictures loaded, rows 0 and 1
    // get one and rows 2 and 3 do not.
    for (int i = 0; i < 4; ++i)
        m_list->InsertItem(i, wxT("\n  ") + Translated(labels[i]), i < pictures ? i : -1);
    if (selection >= pictures)
        selection = 0;
    // The row is remembered apart from the control's own selection, because Enable clears the
    // selection while the panel is disabled.
    m_selectedLayout = selection;
    m_list->SetItemState(selection, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
}

// Margins are kept in inches and converted only for display, so 0.5 appears as 12.7 on a metric
// system and as 0.5 otherwise. OnMarginSpin does the reverse.
void wxLayoutPreviewPanel::ShowMarginValues()
{
    const bool metric = IsMetricSystem();
    const SheetMargins& margins = m_layout.GetSheetMargins();
    for (size_t i = 0; i < 4; ++i)
        if (m_spins[i])
        {
            const double inches = margins[kMarginOfSpin[i]];
            m_spins[i]->SetValue(metric ? inches * kMillimetresPerInch : inches, true);
        }
}

// Reads all the spin controls again, whichever one changed, and replaces the margins as a whole.
// It starts from the current margins, so a side whose control is missing keeps its value.
void wxLayoutPreviewPanel::OnMarginSpin(int index)
{
    try
    {
        (void)index;
        const bool metric = IsMetricSystem();
        SheetMargins margins = m_layout.GetSheetMargins();
        for (size_t i = 0; i < 4; ++i)
            if (m_spins[i])
            {
                const double shown = m_spins[i]->GetValue();
                // A metric 25.4 is stored as 1 inch. For i = 0, the top spin, the result goes to
                // margins[1].
                margins[kMarginOfSpin[i]] = metric ? shown / kMillimetresPerInch : shown;
            }
        m_layout.SetSheetMargins(margins);
        UpdatePreview();
    }
    catch (...)
    {
        // An event handler of the loop: the panel keeps its margins.
        snap::LogCaughtException(L"Layout margins");
    }
}

void wxLayoutPreviewPanel::OnLayoutSelected(wxListEvent& event)
{
    try
    {
        const int index = static_cast<int>(event.GetIndex());
        // Rows 0, 1, 2 and 3 mean 1, 2, 4 and 8 images, so the count is a power of two: row 3
        // gives 1 << 3 = 8.
        m_layout.SetImagesPerPage(index == 0 ? 1 : 1 << index);
        m_selectedLayout = index;
        UpdatePreview();
    }
    catch (...)
    {
        // An event handler of the loop: the panel keeps its layout.
        snap::LogCaughtException(L"Layout choice");
    }
}

void wxLayoutPreviewPanel::OnHeaderFooterButton()
{
    wxHeader_FooterDialog dialog(this, m_pages, m_options, m_programFolder);
    if (dialog.ShowModal() != wxID_OK)
        return;
    // The settings go into m_layout because UpdatePreview builds from there; in m_pages alone they
    // would be lost at the next rebuild.
    m_layout.SetHeaderFooter(dialog.GetSettings());
    UpdatePreview();
}

// Builds pages at screen resolution from the current choices without touching m_pages. The header
// and footer come in as an argument, and without images the result is a default LayoutPages.
LayoutPages wxLayoutPreviewPanel::BuildPreviewPages(const HeaderFooterSettings& headerFooter)
{
    if (m_images.empty())
        return LayoutPages();
    const int dpiX = ScreenDpiX();
    const int dpiY = ScreenDpiY();
    // The layout keeps its sheet in millimetres, while BuildPages is given device pixels. At 96
    // dpi a 210 x 297 sheet becomes 793 x 1122, with the fractions cut off.
    const SheetSize mm = m_layout.GetSheet();
    const SheetSize sheet(mm.GetName(), static_cast<int>(mm.GetWidth() * dpiX / kMillimetresPerInch),
                          static_cast<int>(mm.GetHeight() * dpiY / kMillimetresPerInch));
    return m_layout.BuildPages(m_images, sheet, m_layout.GetSheetMargins(), m_layout.GetSheetType(),
                               m_layout.GetImageLayout(), m_layout.GetImagesPerPage(), headerFooter, dpiX,
                               dpiY);
}

void wxLayoutPreviewPanel::UpdatePreview()
{
    if (!m_images.empty())
    {
        LayoutPages pages = BuildPreviewPages(m_layout.GetHeaderFooter());
        // Compression is not among the arguments of BuildPages, so the user's choice is copied
        // from the old pages before they are replaced.
        pages.SetCompression(m_pages.GetCompression());
        m_pages = pages;
    }
    // The repaint is requested even without images, so that the control redraws whatever m_pages
    // holds.
    if (m_preview)
        m_preview->Refresh(true);
}

// Both limits count as valid, and so does a missing control. The index follows kSpinIds and must
// be 0 to 3, as it is not checked.
bool wxLayoutPreviewPanel::ValidateMargin(int index)
{
    wxSpinCtrlDbl* spin = m_spins[static_cast<size_t>(index)];
    if (!spin)
        return true;
    const double value = spin->GetValue();
    if (value <= spin->GetMax() && value >= spin->GetMin())
        return true;
    // A translation must keep both number placeholders, with the maximum first, because the values
    // are passed in that order.
    const wxString text = wxString::Format(
        Translated(L"The value you have entered is out of acceptable bounds. The maximum value is "
                   L"%.2f, the minimum value is %.2f. \nPlease enter the valid margin."),
        spin->GetMax(), spin->GetMin());
    MessageBoxW(snap::GetWindowHandle(this), text.wc_str(), m_productName.wc_str(),
                MB_OK | MB_ICONEXCLAMATION);
    // Focus moves after the message box has closed, which puts the user straight back on the
    // offending field.
    spin->SetFocus();
    return false;
}

// Stops at the first bad margin, so the user sees one message at a time and the focus stays on
// that field.
bool wxLayoutPreviewPanel::ValidateMargins()
{
    for (int i = 0; i < 4; ++i)
        if (!ValidateMargin(i))
            return false;
    return true;
}

void wxLayoutPreviewPanel::ShowOutputOptions(bool show)
{
    for (const char* id : {"wxID_STATIC_OUTPUT", "ID_RADIOBUTTON_LARGER", "ID_RADIOBUTTON_SMALLER"})
        if (wxWindow* control = FindWindow(XRCID(id)))
            control->Show(show);
    // Hiding or showing controls does not move their neighbours by itself; the sizers have to run
    // again.
    Layout();
}

// Writes the sheet in millimetres and the margins in inches, the units m_layout holds, whatever
// unit the spin controls show. Without options it does nothing.
void wxLayoutPreviewPanel::SaveLayoutOptions()
{
    if (!m_options)
        return;
    CProgramOptions& o = *m_options;
    const auto integer = [](int value) { return _variant_t(value, VT_I4); };
    o.SetAttribute(kBuilderPath, L"ImageLayout", integer(m_layout.GetImageLayout()));
    o.SetAttribute(kBuilderPath, L"ImagesPerPage", integer(m_layout.GetImagesPerPage()));
    o.SetAttribute(kBuilderPath, L"SheetType", integer(m_layout.GetSheetType()));
    const SheetSize sheet = m_layout.GetSheet();
    o.SetAttribute(kSheetSizePath, L"Name", _variant_t(snap::WideFromUtf8(sheet.GetName()).c_str()));
    o.SetAttribute(kSheetSizePath, L"Width", integer(sheet.GetWidth()));
    o.SetAttribute(kSheetSizePath, L"Height", integer(sheet.GetHeight()));
    const SheetMargins& margins = m_layout.GetSheetMargins();
    // These names follow the SheetMargins order, not the spin order, so margins[i] is used
    // directly and kMarginOfSpin is not needed.
    const wchar_t* sides[] = {L"Left", L"Top", L"Right", L"Bottom"};
    for (size_t i = 0; i < 4; ++i)
        o.SetAttribute(kSheetMarginPath, sides[i], _variant_t(margins[i]));
    o.SetAttribute(kBuilderPath, L"Compression", integer(m_pages.GetCompression()));
    o.SetAttribute(kBuilderPath, L"IsDisplayCaptions", integer(m_layout.IsDisplayCaptions() ? 1 : 0));
}

// Adds to the base behaviour what the list and preview need to look disabled: no selected row,
// stippled pictures and grey text. Enabling again restores the row from m_selectedLayout.
bool wxLayoutPreviewPanel::Enable(bool enable)
{
    if (m_list)
    {
        // The range check covers a list that has no rows, or no row with the remembered index.
        if (m_selectedLayout >= 0 && m_selectedLayout < m_list->GetItemCount())
            m_list->SetItemState(m_selectedLayout, enable ? wxLIST_STATE_SELECTED : 0, wxLIST_STATE_SELECTED);
        m_list->SetImageList(enable ? m_images1.get() : m_disabledImages.get(), wxIMAGE_LIST_SMALL);
        m_list->SetTextColour(
            wxSystemSettings::GetColour(enable ? wxSYS_COLOUR_WINDOWTEXT : wxSYS_COLOUR_GRAYTEXT));
    }
    // The base call must come before the refresh, because the preview checks whether its parent is
    // enabled when it paints.
    const bool changed = wxPanel::Enable(enable);
    if (m_preview)
        m_preview->Refresh(true);
    return changed;
}

// The images, options and texts come from the m_source callback when one is set. Otherwise only
// the program folder and product name are filled in, and the rest of the source keeps its
// defaults.
wxObject* wxLayoutControlXmlHandler::DoCreateResource()
{
    LayoutPanelSource source;
    if (m_source)
        source = m_source();
    else
    {
        source.programFolder = snap::UiProgramFolder();
        source.productName = wxT("Snapcrest");
    }
    return new wxLayoutPreviewPanel(m_parentAsWindow, GetID(), source.images, source.options,
                                    source.programFolder, source.productName, source.translate);
}

bool wxLayoutControlXmlHandler::CanHandle(wxXmlNode* node)
{
    return IsOfClass(node, wxT("wxLayoutPreviewPanel"));
}
