// The control classes of the dialogs built from descriptions, one per "ui:" control element:
// what each writes into the template (class and style bits), how large it is at least
// (Measure, with the dialog's measurer, DialogMeasure.h) and how its value is exchanged.
// Sizes are dialog units; a pixel length w becomes w × 1024 ÷ scale, rounded or truncated
// as each class says.
//
// Texts given to the constructors as "text" are text items, translated through the
// application's language manager (the item itself without one). Statics, path messages,
// hyperlinks (all left without a name, "-1") and dividers (always) name themselves
// "0x%08lx" after their own address, so each can be found by name.
//
// Member windows: buttons, path messages, hyperlinks, dividers and check-list boxes take
// hold of their dialog item in Attach (SubclassDlgItem); a missing item leaves the member
// unattached and the dialog as it is.
#pragma once

#include "framework/ColorDivider.h"
#include "framework/FileEditCtrl.h"
#include "framework/FilePathMsg.h"
#include "framework/HookedHotKeyCtrl.h"
#include "framework/HyperLink.h"
#include "framework/InternationalControl.h"
#include "framework/TruncatedButton.h"
#include "platform/mfc/CheckListBox.h"
#include "platform/win32/gdi/GdiFont.h"

#include <string>

class CInternationalStatic : public CInternationalControl
{
public:
    // align: 0 left, 1 center, 2 right. color is used when hasColor is set (black otherwise).
    CInternationalStatic(int widthPeer, int heightPeer, LPCWSTR name, LPCWSTR text, int maxWidth,
                         bool singleLine, int align, int size, COLORREF color, bool bold, bool italic,
                         bool underline, int pointSize, LPCWSTR fontName,
                         const snap::Translator& translate = {});
    ~CInternationalStatic() override;
    void Measure(int scaleX, int scaleY, bool applyMinimum) override;
    void Attach(CInternationalDialog* dialog) override;
    COLORREF GetTextColor() const override { return m_color; }
    // The text font: the stock GUI font at the asked point size, scaled by (size + 1) / 2,
    // with the face, weight and flags of the description.
    const LOGFONTW& GetFont() const { return m_font; }
    bool IsSingleLine() const { return m_singleLine; }

protected:
    // The font handle made from the description on first use (the stock face when the
    // description's face cannot be made); owned.
    HFONT MakeFont();

    LOGFONTW m_font{};
    bool m_singleLine;
    COLORREF m_color;
    HFONT m_fontHandle = nullptr;
};

// A message with a path in it ("{1}" in the template stands for the path, set later as the
// window text): measured as a static, then as one unbroken line cut to maxWidth.
class CInternationalFilePathForm : public CInternationalStatic
{
public:
    CInternationalFilePathForm(int widthPeer, int heightPeer, LPCWSTR name, LPCWSTR text, int maxWidth,
                               bool singleLine, int align, int size, COLORREF color,
                               const snap::Translator& translate = {});
    void Measure(int scaleX, int scaleY, bool applyMinimum) override;
    void Attach(CInternationalDialog* dialog) override;
    CFilePathMsg& GetWindow() { return m_window; }

private:
    CFilePathMsg m_window;
};

// A link: single-line, wrapping limit 1024; the member link opens link (the visible text
// when link is empty) and is always underlined.
class CInternationalHyperLink : public CInternationalStatic
{
public:
    CInternationalHyperLink(int widthPeer, int heightPeer, LPCWSTR name, LPCWSTR text, LPCWSTR link,
                            int align, int size, COLORREF color, bool bold, bool italic, bool underline,
                            int pointSize, LPCWSTR fontName, const snap::Translator& translate = {});
    void Attach(CInternationalDialog* dialog) override;
    CHyperLink& GetWindow() { return m_window; }

private:
    CHyperLink m_window;
};

class CInternationalButton : public CInternationalControl
{
public:
    CInternationalButton(int widthPeer, int heightPeer, LPCWSTR name, LPCWSTR text, bool def,
                         const snap::Translator& translate = {});
    void Measure(int scaleX, int scaleY, bool applyMinimum) override;
    // The caption is shortened to the button's width, the whole caption in its tool tip.
    void Attach(CInternationalDialog* dialog) override;
    CTruncatedButton& GetWindow() { return m_window; }

protected:
    CTruncatedButton m_window;
};

class CInternationalCheckBox : public CInternationalButton
{
public:
    CInternationalCheckBox(int widthPeer, int heightPeer, LPCWSTR name, LPCWSTR text, bool checked,
                           bool leftText, const snap::Translator& translate = {});
    void Measure(int scaleX, int scaleY, bool applyMinimum) override;
    void DataExchange(CDataExchange* dx) override;
    int GetChecked() const { return m_checked; }

private:
    int m_checked;
};

class CInternationalRadioButton : public CInternationalButton
{
public:
    CInternationalRadioButton(int widthPeer, int heightPeer, LPCWSTR name, LPCWSTR text, int value,
                              bool leftText, const snap::Translator& translate = {});
    void Measure(int scaleX, int scaleY, bool applyMinimum) override;
    // The first radio button of a container starts the group that exchanges Value.
    void SetGroupStart() override { m_style |= 0x00020000; } // WS_GROUP
    void DataExchange(CDataExchange* dx) override;
    int GetValue() const { return m_value; }

private:
    int m_value;
};

// A thin line (2 x 2 units, stretched by peers) of a colour, the dialog's face by default.
class CInternationalDivider : public CInternationalButton
{
public:
    CInternationalDivider(int widthPeer, int heightPeer, COLORREF color);
    void Measure(int scaleX, int scaleY, bool applyMinimum) override;
    void Attach(CInternationalDialog* dialog) override;
    COLORREF GetColor() const { return m_divider.GetColor(); }

private:
    CColorDivider m_divider;
};

class CInternationalEdit : public CInternationalControl
{
public:
    // minHeight: lines; above 1 the field is multi-line with both scroll bars.
    CInternationalEdit(int widthPeer, int heightPeer, LPCWSTR name, LPCWSTR value, int minWidth,
                       int minHeight, bool readOnly);
    void Measure(int scaleX, int scaleY, bool applyMinimum) override;
    void DataExchange(CDataExchange* dx) override;

protected:
    short m_minWidth;
    short m_minHeight;
};

class CInternationalPassword : public CInternationalEdit
{
public:
    CInternationalPassword(int widthPeer, int heightPeer, LPCWSTR name, LPCWSTR value, int minWidth,
                           int minHeight);
};

// The fields measured on "MMMM" of the screen's font with truncated units plus 4: minWidth
// is a width in units, minHeight a count of lines.
class CInternationalListLike : public CInternationalControl
{
public:
    void Measure(int scaleX, int scaleY, bool applyMinimum) override;
    short GetMinWidth() const { return m_minWidth; }
    short GetMinHeight() const { return m_minHeight; }

protected:
    CInternationalListLike(int widthPeer, int heightPeer, LPCWSTR name, int minWidth, int minHeight);
    // One line of "MMMM" (cx, cy) in units, truncated, plus 4.
    SIZE MeasureLine(int scaleX, int scaleY) const;
    // The window text exchanged with text.
    void ExchangeText(CDataExchange* dx);

    short m_minWidth;
    short m_minHeight;
};

// A rich text field; the rich-edit library is loaded with it and freed with it.
class CInternationalRichEdit : public CInternationalListLike
{
public:
    CInternationalRichEdit(int widthPeer, int heightPeer, LPCWSTR name, LPCWSTR value, int minWidth,
                           int minHeight, bool readOnly);
    ~CInternationalRichEdit() override;
    void DataExchange(CDataExchange* dx) override;
    bool IsLibraryLoaded() const { return m_library != nullptr; }

private:
    HMODULE m_library;
};

// A framed rectangle of a colour (white), 50 x 16 units, filled one pixel inside its frame.
class CInternationalColor : public CInternationalControl
{
public:
    CInternationalColor(int widthPeer, int heightPeer, LPCWSTR name);
    void Measure(int scaleX, int scaleY, bool applyMinimum) override;
    void Paint(CInternationalDialog* dialog, HDC dc) override;
    COLORREF GetColor() const { return m_color; }
    void SetColor(COLORREF color) { m_color = color; }

private:
    COLORREF m_color = RGB(255, 255, 255);
};

// A drop-down list: one line high (minHeight is a minimum height in units); its window is
// made five times as tall so that the list has room.
class CInternationalComboBox : public CInternationalListLike
{
public:
    CInternationalComboBox(int widthPeer, int heightPeer, LPCWSTR name, int minWidth, int minHeight);
    void Measure(int scaleX, int scaleY, bool applyMinimum) override;
    void Attach(CInternationalDialog* dialog) override;
    void DataExchange(CDataExchange* dx) override;
};

class CInternationalListBox : public CInternationalListLike
{
public:
    CInternationalListBox(int widthPeer, int heightPeer, LPCWSTR name, int minWidth, int minHeight);
    void DataExchange(CDataExchange* dx) override;
};

// A list box of check boxes; its items go through the member CCheckListBox.
class CInternationalCheckListBox : public CInternationalListBox
{
public:
    CInternationalCheckListBox(int widthPeer, int heightPeer, LPCWSTR name, int minWidth, int minHeight);
    void Attach(CInternationalDialog* dialog) override;
    // LB_ADDSTRING, LB_SETCURSEL and LB_GETCURSEL on the attached list; LB_ERR before Attach.
    virtual int AddString(LPCWSTR text);
    virtual int SetCurSel(int index);
    virtual int GetCurSel();
    CCheckListBox& GetWindow() { return m_window; }

private:
    CCheckListBox m_window;
};

class CInternationalListCtrl : public CInternationalListLike
{
public:
    CInternationalListCtrl(int widthPeer, int heightPeer, LPCWSTR name, int minWidth, int minHeight);
};

class CInternationalTabCtrl : public CInternationalListLike
{
public:
    CInternationalTabCtrl(int widthPeer, int heightPeer, LPCWSTR name, int minWidth, int minHeight);
};

// A progress bar of the size maxWidth x maxHeight units; minWidth and minHeight are kept.
class CInternationalProgress : public CInternationalControl
{
public:
    CInternationalProgress(int widthPeer, int heightPeer, LPCWSTR name, int minWidth, int maxWidth,
                           int minHeight, int maxHeight);
    short GetMinWidth() const { return m_minWidth; }
    short GetMinHeight() const { return m_minHeight; }

private:
    short m_minWidth;
    short m_minHeight;
};

// A hot-key field ("msctls_hotkey32" with a border) whose Value is a stored hot-key text
// ("Ctrl + Alt + 65"); attached, the member field shows and registers it. Its size is
// minWidth (at least 50) by 14 units: the field is one line of the dialog font.
class CInternationalHotKey : public CInternationalControl
{
public:
    // translate: what the field names keys with (HotKeyText.h).
    CInternationalHotKey(int widthPeer, int heightPeer, LPCWSTR name, LPCWSTR value, int minWidth,
                         const snap::Translator& translate = {});
    void Attach(CInternationalDialog* dialog) override;
    void DataExchange(CDataExchange* dx) override;
    // A stored text as the field's combination: MOD_CONTROL for "Ctrl", MOD_ALT for "Alt",
    // MOD_SHIFT for "Shift", the number after the last "+" (or at the start), the modifiers
    // as HOTKEYF_ flags; key 0 and no flags for a text without a number.
    static void ReadValue(LPCWSTR text, WORD& virtualKey, WORD& flags);
    WORD GetVirtualKey() const { return m_virtualKey; }
    WORD GetModifiers() const { return m_modifiers; }
    CHookedHotKeyCtrl& GetWindow() { return m_window; }

private:
    WORD m_virtualKey = 0;
    WORD m_modifiers = 0;
    CHookedHotKeyCtrl m_window;
};

// A path field ("ui:path"): an edit with a border whose member CFileEditCtrl browses for a
// folder (flags 0x624: folder, button tip, flat look; the folder dialog with an edit box
// and the new style) with a 50-pixel button. Measured as one line of "MMMM" at least
// minWidth wide.
class CInternationalPath : public CInternationalListLike
{
public:
    static constexpr DWORD kFlags = 0x624;
    static constexpr int kButtonWidth = 50;

    // translate: what the field's button tip and browse dialog are translated with.
    CInternationalPath(int widthPeer, int heightPeer, LPCWSTR name, LPCWSTR value, int minWidth,
                       const snap::Translator& translate = {});
    void Measure(int scaleX, int scaleY, bool applyMinimum) override;
    void Attach(CInternationalDialog* dialog) override;
    void DataExchange(CDataExchange* dx) override;
    CFileEditCtrl& GetWindow() { return m_window; }

private:
    void ApplySettings();

    CFileEditCtrl m_window;
};
