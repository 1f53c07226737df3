// CResizeAppDlg: the dialog that asks for the new size of a window that the user picked to
// resize (the program's dialog resource 173), and CResizeAppComboBox, its size box.
//
// The size box offers "1024x768", "800x600" and "1280x1024" in this order, the first chosen;
// the user may type another size as width, "x" and height. Typed characters other than
// digits, "x", "X" and backspace are refused with a beep (pasted text is not filtered). The
// static text, OK and Cancel show the translations of their template texts; the caption (also
// of the error box) is the product name given.
//
// OK ends the dialog only for a valid size (ValidateSize): exactly one "x" (either case)
// between two decimal numbers above 0, at most the primary screen's size and at least the
// minimum tracking size the target window answers to WM_GETMINMAXINFO (preset 122 x 27).
// Otherwise an error box over the dialog says "InvalidWindowSizeLarge" (both numbers at least
// the minimum, but larger than the screen) or "InvalidWindowSizeSmall" with its first two
// "%d" replaced by the minimum width and height (a text that is not a size comes here too),
// and the dialog stays open. GetWidth and GetHeight give the size read last (0 at first; a
// text that cannot be read leaves them as they were).
//
// The target window is borrowed and must outlive the dialog. GUI thread only.
#pragma once

#include "platform/mfc/Dialog.h"

#include <string>
#include <vector>

class CLanguageManager;

class CResizeAppComboBox : public CWnd
{
protected:
    LRESULT OnChar(WPARAM character, LPARAM keyData);
    DECLARE_MESSAGE_MAP()
};

class CResizeAppDlg : public CDialog
{
public:
    static constexpr UINT kTemplateId = 173;
    static constexpr int kSizeBoxId = 1009;
    static constexpr int kTextId = 1010;

    // languages translates the dialog's texts and boxes; null leaves them as they are.
    CResizeAppDlg(CWnd* target, const CString& productName, CLanguageManager* languages,
                  CWnd* parent = nullptr);

    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    // 1 for a valid size in the size box, else 0 after the box that says why.
    int ValidateSize();

private:
    CString Translate(LPCWSTR item) const;

    std::vector<std::wstring> m_presets;
    CWnd* m_target;
    CString m_productName;
    CLanguageManager* m_languages;
    int m_width = 0;
    int m_height = 0;
    CResizeAppComboBox m_sizeBox;
};

namespace snap
{
// Reads "<width>x<height>" (lower case): exactly one "x", each side a whole decimal number;
// false (width and height untouched) otherwise.
bool ParseWindowSize(const std::wstring& text, int& width, int& height);
} // namespace snap
