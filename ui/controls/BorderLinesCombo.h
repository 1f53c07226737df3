// wxBorderLinesCombo: a read-only combo for a line width. Every entry shows its name and a
// black bar as thick as its value; a click anywhere on the combo opens a list of its own in
// a transient popup below it, never the native list.
//
// A native GTK combo keeps the clicks on its button, ignores a background colour and takes no
// child windows, so the label (wxComboLabel, a sibling kept on top of the combo at its
// place and size, shown, enabled and destroyed with it) covers the whole control: it draws the chosen entry,
// the drop arrow, takes the clicks and, holding the focus, the keys (Up and Down choose the previous or next
// entry, wrapping; while the list is open they move its row instead). The popup (DropDownPopup) is shown
// without the focus: an unfocused X window gets no keys, so the label hands them to the list
// (wxLineComboPopup), whose Up and Down stop at the ends and move the highlight with them, Return chooses and
// Esc closes. The list scrolls when the screen's work area cuts it short.
//
// The page fills the combo with LoadItems(path), shows a value with FindByValue and Select,
// and writes it with SaveValue(path) (an integer; 0 with no entry chosen); the binding slots
// of wxCustomControlBase do nothing. Select with notify sends a wxEVT_COMBOBOX of the combo's
// id at once. GUI thread only.
#pragma once

#include "ui/controls/BaseComboBox.h"

#include <vector>

#include <wx/popupwin.h>
#include <wx/scrolwin.h>

class CLanguageManager;
class wxBorderLinesCombo;

namespace snap
{
struct LineRecord
{
    int lineLength; // pixels: half the combo's client width when the entry was added
    int value;      // the thickness in pixels and the number stored
};
// The popup's height: -1 without items, else min((itemHeight + 2) x count, limit).
int LinePopupHeight(int itemHeight, size_t count, int limit);
// The best size with items: text width (+ 8 when not 0) + line length wide, max(text height,
// value) + extra high, at least 21.
wxSize LineComboBestSize(int maxTextWidth, int maxTextHeight, int maxLineLength, int maxValue,
                         int extraHeight);
// The first entry of that value; 0 when none has it.
int FindLineValue(const std::vector<LineRecord>& records, int value);
// The neighbour of selection, wrapping at both ends; from none (-1): the first forward, the
// last backward. -1 without items.
int AdjacentLine(int selection, size_t count, bool forward);
// The list's row after Up (-1) or Down (+1): one step, held at the first and last entry.
int StepListRow(int row, int step, size_t count);
} // namespace snap

// The label over the whole combo.
class wxComboLabel : public wxWindow
{
public:
    explicit wxComboLabel(wxBorderLinesCombo* combo);
    bool AcceptsFocus() const override { return true; }

private:
    void OnPaint(wxPaintEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    wxBorderLinesCombo* m_combo;
};

// The list inside the popup.
class wxLineComboPopup : public wxScrolledWindow
{
public:
    wxLineComboPopup(wxWindow* parent, wxBorderLinesCombo* combo);
    // Up, Down, Return, Esc; false for other keys.
    bool HandleKey(int keyCode);
    int GetKeyboardRow() const { return m_keyboardRow; }
    int GetPointerRow() const { return m_pointerRow; }
    // The row under a point of the list's client area (scrolled), held at the last entry.
    int RowAt(const wxPoint& point) const;

private:
    void OnPaint(wxPaintEvent& event);
    void OnMouse(wxMouseEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void ShowRow(int row);

    int m_keyboardRow = -1;
    int m_pointerRow = -1;
    wxBorderLinesCombo* m_combo;
};

// The transient window that holds the list: dismissed by a press outside it.
class DropDownPopup : public wxPopupTransientWindow
{
public:
    explicit DropDownPopup(wxWindow* parent);
    void SetChild(wxWindow* child) { m_child = child; }
    wxWindow* GetChild() const { return m_child; }

private:
    void OnDismiss() override;
    wxWindow* m_child = nullptr;
};

class wxBorderLinesCombo : public wxBaseComboBox
{
public:
    wxBorderLinesCombo() = default;
    wxBorderLinesCombo(wxWindow* parent, wxWindowID id, const wxString& value = wxEmptyString,
                       const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize, int n = 0,
                       const wxString choices[] = nullptr, long style = 0,
                       const wxValidator& validator = wxDefaultValidator,
                       const wxString& name = wxT("BorderLinesCombo"));
    ~wxBorderLinesCombo() override;

    void LoadItems(const std::wstring& path);
    void SaveValue(const std::wstring& path);
    void SaveValue() override {}
    void LoadValue() override {}

    void Append(const wxString& text, int value);
    void Clear() override;
    unsigned int GetCount() const override { return unsigned(m_records.size()); }
    wxString GetString(unsigned int index) const override;
    const snap::LineRecord* GetRecord(int index) const;
    int FindByValue(int value) const { return snap::FindLineValue(m_records, value); }
    void Select(int index, bool notify);
    void SelectAdjacent(bool forward, bool notify);
    int GetSelection() const override { return m_selection; }
    int GetItemHeight() const { return m_itemHeight; }
    bool Show(bool show = true) override;
    bool Enable(bool enable = true) override;

    void ShowPopup();
    void HidePopup();
    bool IsPopupShown() const { return m_popup != nullptr; }
    wxLineComboPopup* GetList() const { return m_list; }
    int GetPopupHeight(int limit) const
    {
        return snap::LinePopupHeight(m_itemHeight, m_records.size(), limit);
    }

    // Draws one entry with its bar; the origin is the top of the entry, W and H the combo's.
    void DrawItem(wxDC& dc, int index, int barTop, const wxColour& colour) const;
    // A popup dismissed from outside forgets itself here.
    void PopupGone();

    // The selection events of Select pass on to the parent.
    void OnSelectionChanged(wxCommandEvent& event) override { event.Skip(); }

protected:
    wxSize DoGetBestSize() const override;
    void DoSetSize(int x, int y, int width, int height, int sizeFlags) override;

private:
    void RecalcSizes();

    std::vector<snap::LineRecord> m_records;
    std::vector<wxString> m_names;
    wxComboLabel* m_label = nullptr;
    int m_maxTextWidth = 0;
    int m_maxTextHeight = 0;
    int m_maxLineLength = 0;
    int m_maxValue = 0;
    int m_itemWidth = 0;
    int m_itemHeight = 0;
    int m_selection = 0;
    int m_extraHeight = 5;
    DropDownPopup* m_popup = nullptr;
    wxLineComboPopup* m_list = nullptr;
    CLanguageManager* m_translator = nullptr;

    wxDECLARE_DYNAMIC_CLASS(wxBorderLinesCombo);
};
