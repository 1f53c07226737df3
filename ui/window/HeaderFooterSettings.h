// HeaderFooterSettings: the text printed at the top (header) and bottom (footer) of every
// page made from captured images, and the text boxes that the page layout computes for it.
//
// Units: font sizes in points; boxes in device pixels of the pages they were computed for.
// A point is screen DPI / 72 device pixels on every device context, so a font's pixel
// height is its point size at the screen's vertical resolution (16 for 12 points at 96).
// Texts are narrow strings in the program's ANSI code page, which is UTF-8: a text is
// stored as it comes from the options or a text control, and lines are line feeds.
// Colours are COLORREF values 0x00BBGGRR (red in the low byte).
//
// The options side (LoadHeaderFooterSettings, WriteHeaderFooterBlock) reads and writes the
// element "//ToolOptions/HidedSection/Header_FooterSettings" and its "Header" and
// "Footer" blocks. Errors of the options store and of value conversions pass to the caller
// as _com_error; the fields changed before the error keep their new values.
//
// A plain value record; any thread, one at a time.
#pragma once

#include "platform/win32/headless/WinTypes.h"

#include <string>

class CProgramOptions;

// A font description as the page renderer and the font dialog use it.
struct LayoutFont
{
    int pointSize = 12;
    int family = 70; // the toolkit's default family
    int style = 90;  // normal
    int weight = 90; // normal
    bool underlined = false;
    std::wstring faceName; // empty: the toolkit's default face
    bool operator==(const LayoutFont&) const = default;
};

// From a stored alignment choice to the alignment used for drawing: 0 left, 1 centre,
// 2 right; any other choice draws centred.
int AlignmentFromChoice(int choice);

// The resolution of the screen in pixels per inch.
int ScreenDpiX();
int ScreenDpiY();

class HeaderFooterSettings
{
public:
    HeaderFooterSettings() { SetDefaults(); }

    // Every field back to its built-in default. The default boxes are (0, 0, 0, h), h the
    // pixel height of the desktop's caption font, or 0 when that is unknown.
    void SetDefaults();

    const std::string& GetPageNumberToken() const { return m_pageNumberToken; }
    void SetPageNumberToken(const std::string& token) { m_pageNumberToken = token; }
    bool IsSaveAsDefault() const { return m_saveAsDefault; }
    void SetSaveAsDefault(bool on) { m_saveAsDefault = on; }

    // Header.
    bool IsHeaderInsert() const { return m_headerInsert; }
    void SetHeaderInsert(bool on) { m_headerInsert = on; }
    bool IsHeaderChecked() const { return m_headerChecked; }
    void SetHeaderChecked(bool on) { m_headerChecked = on; }
    const RECT& GetHeaderRect() const { return m_headerRect; }
    void SetHeaderRect(const RECT& rect) { m_headerRect = rect; }
    const std::string& GetHeaderText() const { return m_headerText; }
    void SetHeaderText(const std::string& text) { m_headerText = text; }
    int GetHeaderAlignment() const { return m_headerAlignment; }
    void SetHeaderAlignment(int alignment) { m_headerAlignment = alignment; }
    int GetHeaderAlignmentChoice() const { return m_headerAlignmentChoice; }
    void SetHeaderAlignmentChoice(int choice) { m_headerAlignmentChoice = choice; }
    const LayoutFont& GetHeaderFont() const { return m_headerFont; }
    void SetHeaderFont(const LayoutFont& font) { m_headerFont = font; }
    int GetHeaderFontSize() const { return m_headerFont.pointSize; }
    void SetHeaderFontSize(int points) { m_headerFont.pointSize = points; }
    void SetHeaderFontFaceName(const std::wstring& face) { m_headerFont.faceName = face; }
    COLORREF GetHeaderColour() const { return m_headerColour; }
    void SetHeaderColour(COLORREF colour) { m_headerColour = colour & 0x00FFFFFF; }
    int GetHeaderHeight() const;

    // Footer.
    bool IsFooterInsert() const { return m_footerInsert; }
    void SetFooterInsert(bool on) { m_footerInsert = on; }
    bool IsFooterChecked() const { return m_footerChecked; }
    void SetFooterChecked(bool on) { m_footerChecked = on; }
    const RECT& GetFooterRect() const { return m_footerRect; }
    void SetFooterRect(const RECT& rect) { m_footerRect = rect; }
    const std::string& GetFooterText() const { return m_footerText; }
    void SetFooterText(const std::string& text) { m_footerText = text; }
    int GetFooterAlignment() const { return m_footerAlignment; }
    void SetFooterAlignment(int alignment) { m_footerAlignment = alignment; }
    int GetFooterAlignmentChoice() const { return m_footerAlignmentChoice; }
    void SetFooterAlignmentChoice(int choice) { m_footerAlignmentChoice = choice; }
    const LayoutFont& GetFooterFont() const { return m_footerFont; }
    void SetFooterFont(const LayoutFont& font) { m_footerFont = font; }
    int GetFooterFontSize() const { return m_footerFont.pointSize; }
    void SetFooterFontSize(int points) { m_footerFont.pointSize = points; }
    void SetFooterFontFaceName(const std::wstring& face) { m_footerFont.faceName = face; }
    COLORREF GetFooterColour() const { return m_footerColour; }
    void SetFooterColour(COLORREF colour) { m_footerColour = colour & 0x00FFFFFF; }
    int GetFooterHeight() const;

    // The pixel height of the header's (header true) or footer's font, never negative.
    int GetFontPixelHeight(bool header) const;

private:
    std::string m_pageNumberToken;
    bool m_saveAsDefault = false;
    bool m_headerInsert = false;
    bool m_headerChecked = false;
    RECT m_headerRect{};
    std::string m_headerText;
    int m_headerAlignment = 1;
    int m_headerAlignmentChoice = 1;
    LayoutFont m_headerFont;
    COLORREF m_headerColour = 0;
    bool m_footerInsert = false;
    bool m_footerChecked = false;
    RECT m_footerRect{};
    std::string m_footerText;
    int m_footerAlignment = 1;
    int m_footerAlignmentChoice = 1;
    LayoutFont m_footerFont;
    COLORREF m_footerColour = 0;
};

// The pixel height of a font of that many points on the screen.
int FontPixelHeight(const LayoutFont& font);

// The height of a text box for text in a font of fontPixelHeight at dpiY: one line per line
// feed plus one, (height × lines × dpiY) / 72 in integers.
int TextBoxHeight(const std::string& text, int fontPixelHeight, int dpiY);

// Reads the stored settings into settings (see the file comment for errors). With
// "SaveAsDefault" set, each block whose "IsInsert" is set is loaded whole, its box sized
// for its text at dpiY on a sheet sheetHeight pixels high; otherwise only the fonts take
// "DefaultFontFaceName" and "DefaultFontSize".
void LoadHeaderFooterSettings(CProgramOptions& options, HeaderFooterSettings& settings, int dpiY,
                              int sheetHeight);

// Writes one block (header true, or footer) of settings into the options: its stored values
// when the block's check box is set, the cleared values otherwise.
void WriteHeaderFooterBlock(CProgramOptions& options, const HeaderFooterSettings& settings, bool header);

// What the header/footer dialog's OK does to the settings and the options: takes the
// insert flags from the check boxes; when the settings are the stored default, or were when
// the dialog opened (wasDefault), writes "SaveAsDefault" (1 or 0), and with 1 both blocks,
// then saves the options file. Returns false when the file could not be saved.
bool CommitHeaderFooterSettings(CProgramOptions& options, HeaderFooterSettings& settings, bool wasDefault);
