/*
 * Moves header and footer settings between the options store and a HeaderFooterSettings record,
 * and works out the pixel boxes for their texts. Loading reads the default flag first, because it
 * decides whether a block is taken whole or just its font; a box is sized after font and text are
 * known, through FontPixelHeight and TextBoxHeight. Committing copies the check boxes into the
 * insert flags, then touches the store if the settings are, or were, the stored default. Header
 * and footer share the same code, chosen by a bool.
 */
#include "ui/window/HeaderFooterSettings.h"

#include "framework/ProgramOptions.h"

#include "platform/win32/display/DialogBox.h"
#include "platform/win32/gdi/Gdi.h"
#include "platform/win32/headless/TextConv.h"

#include <algorithm>
#include <cstdlib>

namespace
{
constexpr const wchar_t* kSettingsPath = L"//ToolOptions/HidedSection/Header_FooterSettings";
constexpr const wchar_t* kHeaderPath = L"//ToolOptions/HidedSection/Header_FooterSettings/Header";
constexpr const wchar_t* kFooterPath = L"//ToolOptions/HidedSection/Header_FooterSettings/Footer";
constexpr const wchar_t* kHeaderAlignmentPath =
    L"//ToolOptions/HidedSection/Header_FooterSettings/Header/Alignment";
constexpr const wchar_t* kFooterAlignmentPath =
    L"//ToolOptions/HidedSection/Header_FooterSettings/Footer/Alignment";

int CaptionFontHeight()
{
    LOGFONTW font{};
    if (!snap::GetDesktopGuiFont(font))
        return 0;
    // lfHeight is negative when it gives the character height and positive when it gives the cell
    // height, so the sign is dropped.
    return std::max<LONG>(0, std::abs(font.lfHeight));
}

std::string NarrowText(const _variant_t& value)
{
    return snap::Utf8FromWide(OptionText(value).GetString());
}
} // namespace

int AlignmentFromChoice(int choice)
{
    // A combo box with nothing selected reports -1, which ends at 1 just as 3 does.
    return choice >= 0 && choice <= 2 ? choice : 1;
}

namespace
{
int ScreenDpi(int index)
{
    // A memory context compatible with the screen needs no window. It is created here, so DeleteDC
    // frees it, and a failure at either call ends in the fallback of 96.
    HDC dc = CreateCompatibleDC(nullptr);
    const int dpi = dc ? GetDeviceCaps(dc, index) : 0;
    if (dc)
        DeleteDC(dc);
    return dpi > 0 ? dpi : 96;
}
} // namespace

int ScreenDpiX()
{
    return ScreenDpi(LOGPIXELSX);
}

int ScreenDpiY()
{
    return ScreenDpi(LOGPIXELSY);
}

int FontPixelHeight(const LayoutFont& font)
{
    // The absolute LOGFONT height of the point size, rounded as MulDiv rounds.
    const long long scaled = static_cast<long long>(font.pointSize) * ScreenDpiY();
    // Adding half of 72 rounds to the nearest pixel: 11 points at 96 dpi give (1056 + 36) / 72 =
    // 15, where 1056 / 72 alone would give 14.
    const long long magnitude = (std::llabs(scaled) + 36) / 72;
    return static_cast<int>(magnitude);
}

int TextBoxHeight(const std::string& text, int fontPixelHeight, int dpiY)
{
    // Empty text still counts as one line, so callers that want no box for it must test for empty
    // text first.
    const long long lines = std::count(text.begin(), text.end(), '\n') + 1;
    // Dividing last keeps the fractions of all lines: three lines of 16 at 96 dpi give 4608 / 72 =
    // 64, while three single lines of 21 would add up to 63.
    return static_cast<int>(static_cast<long long>(fontPixelHeight) * lines * dpiY / 72);
}

void HeaderFooterSettings::SetDefaults()
{
    const int h = CaptionFontHeight();
    m_pageNumberToken = "[PAGE_NUMBER]";
    m_saveAsDefault = false;
    m_headerInsert = m_headerChecked = false;
    m_headerRect = RECT{0, 0, 0, h};
    m_headerText.clear();
    m_headerAlignment = m_headerAlignmentChoice = 1;
    m_headerFont = LayoutFont{};
    m_headerColour = 0;
    m_footerInsert = m_footerChecked = false;
    // The footer box starts at the top like the header's. It reaches the bottom of the sheet when
    // a footer text is loaded or edited.
    m_footerRect = RECT{0, 0, 0, h};
    m_footerText.clear();
    m_footerAlignment = m_footerAlignmentChoice = 1;
    m_footerFont = LayoutFont{};
    m_footerColour = 0;
}

int HeaderFooterSettings::GetHeaderHeight() const
{
    return std::abs(m_headerRect.bottom - m_headerRect.top);
}

int HeaderFooterSettings::GetFooterHeight() const
{
    return std::abs(m_footerRect.bottom - m_footerRect.top);
}

int HeaderFooterSettings::GetFontPixelHeight(bool header) const
{
    return FontPixelHeight(header ? m_headerFont : m_footerFont);
}

void LoadHeaderFooterSettings(CProgramOptions& options, HeaderFooterSettings& s, int dpiY, int sheetHeight)
{
    s.SetSaveAsDefault(static_cast<bool>(options.GetAttribute(kSettingsPath, L"SaveAsDefault")));
    for (const bool header : {true, false})
    {
        const wchar_t* path = header ? kHeaderPath : kFooterPath;
        LayoutFont font = header ? s.GetHeaderFont() : s.GetFooterFont();
        if (!s.IsSaveAsDefault())
        {
            const CString face = OptionText(options.GetAttribute(path, L"DefaultFontFaceName"));
            if (!face.IsEmpty())
                font.faceName = face.GetString();
            // The face is stored before the size is read, so it is kept if converting the size
            // throws. The full load below uses the same order.
            header ? s.SetHeaderFont(font) : s.SetFooterFont(font);
            font.pointSize = static_cast<int>(options.GetAttribute(path, L"DefaultFontSize"));
            header ? s.SetHeaderFont(font) : s.SetFooterFont(font);
            continue;
        }
        // A skipped block is not reset: flags, text and box keep what the record held before the
        // call.
        if (!static_cast<bool>(options.GetAttribute(path, L"IsInsert")))
            continue;
        if (header)
            s.SetHeaderChecked(true), s.SetHeaderInsert(true);
        else
            s.SetFooterChecked(true), s.SetFooterInsert(true);
        const CString face = OptionText(options.GetAttribute(path, L"FontFaceName"));
        // An empty stored name leaves the face already in the record.
        if (!face.IsEmpty())
            font.faceName = face.GetString();
        header ? s.SetHeaderFont(font) : s.SetFooterFont(font);
        font.pointSize = static_cast<int>(options.GetAttribute(path, L"FontSize"));
        header ? s.SetHeaderFont(font) : s.SetFooterFont(font);
        // The raw choice is kept beside the drawn alignment, so a stored 5 draws centred but is
        // still 5 when the block is written back.
        const int choice = static_cast<int>(
            options.GetAttribute(header ? kHeaderAlignmentPath : kFooterAlignmentPath, L"Value"));
        const std::string text = NarrowText(options.GetAttribute(path, L"Text"));
        if (header)
        {
            s.SetHeaderAlignmentChoice(choice);
            s.SetHeaderAlignment(AlignmentFromChoice(choice));
            s.SetHeaderText(text);
        }
        else
        {
            s.SetFooterAlignmentChoice(choice);
            s.SetFooterAlignment(AlignmentFromChoice(choice));
            s.SetFooterText(text);
        }
        // The box needs the size just read into font. Empty text leaves the box as it was.
        if (!text.empty())
        {
            const int height = TextBoxHeight(text, FontPixelHeight(font), dpiY);
            if (header)
            {
                RECT box = s.GetHeaderRect();
                box.bottom = box.top + height;
                s.SetHeaderRect(box);
            }
            else
            {
                RECT box = s.GetFooterRect();
                // The footer grows upwards from the sheet's bottom edge: a height of 42 on a sheet
                // of 1000 gives top 958 and bottom 1000.
                box.top = sheetHeight - height;
                box.bottom = sheetHeight;
                s.SetFooterRect(box);
            }
        }
        const auto colour = static_cast<unsigned int>(options.GetAttribute(path, L"FontColor"));
        header ? s.SetHeaderColour(static_cast<COLORREF>(colour))
               : s.SetFooterColour(static_cast<COLORREF>(colour));
    }
}

void WriteHeaderFooterBlock(CProgramOptions& options, const HeaderFooterSettings& s, bool header)
{
    const wchar_t* path = header ? kHeaderPath : kFooterPath;
    const bool on = header ? s.IsHeaderChecked() : s.IsFooterChecked();
    const LayoutFont& font = header ? s.GetHeaderFont() : s.GetFooterFont();
    // Each attribute is written even when the block is off, so no text, font or colour of an
    // earlier save stays behind under an IsInsert of 0.
    options.SetAttribute(path, L"IsInsert", _variant_t(on ? 1 : 0, VT_I4));
    options.SetAttribute(path, L"FontFaceName", _variant_t(on ? font.faceName.c_str() : L""));
    options.SetAttribute(path, L"FontSize", _variant_t(on ? font.pointSize : 0, VT_I4));
    const int choice = header ? s.GetHeaderAlignmentChoice() : s.GetFooterAlignmentChoice();
    options.SetAttribute(header ? kHeaderAlignmentPath : kFooterAlignmentPath, L"Value",
                         _variant_t(on ? choice : 0, VT_I4));
    const std::wstring text = on ? snap::WideFromUtf8(header ? s.GetHeaderText() : s.GetFooterText()) : L"";
    options.SetAttribute(path, L"Text", _variant_t(text.c_str()));
    const COLORREF colour = on ? (header ? s.GetHeaderColour() : s.GetFooterColour()) : 0;
    options.SetAttribute(path, L"FontColor", _variant_t(static_cast<unsigned int>(colour), VT_UI4));
}

bool CommitHeaderFooterSettings(CProgramOptions& options, HeaderFooterSettings& s, bool wasDefault)
{
    // The flags are taken before the early return below, so the choice applies to the current
    // pages even when nothing is stored.
    s.SetHeaderInsert(s.IsHeaderChecked());
    s.SetFooterInsert(s.IsFooterChecked());
    if (!s.IsSaveAsDefault() && !wasDefault)
        return true;
    // When the user has just cleared the default, this 0 is all that is written: the stored blocks
    // stay, and the next load takes the default fonts instead.
    options.SetAttribute(kSettingsPath, L"SaveAsDefault", _variant_t(s.IsSaveAsDefault() ? 1 : 0, VT_I4));
    if (s.IsSaveAsDefault())
    {
        WriteHeaderFooterBlock(options, s, true);
        WriteHeaderFooterBlock(options, s, false);
    }
    // If saving fails, the insert flags and the attributes set above are not rolled back; calling
    // again writes them anew.
    return options.Save();
}
