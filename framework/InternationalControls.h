// The control classes of the dialogs built from descriptions, one per "ui:" control element:
// what each writes into the template (class and style bits), how large it is at least
// (Measure, with the dialog's measurer, DialogMeasure.h) and how its value is exchanged.
// Sizes are dialog units; a pixel length w becomes w × 1024 ÷ scale, rounded or truncated
// as each class says.
//
// Texts given to the constructors as "text" are text items, translated through the
// application's language manager (the item itself without one). Statics (and the classes
// derived from them later) left without a name ("-1") name themselves "0x%08lx" after their
// own address, so each can be found by name.
#pragma once

#include "framework/InternationalControl.h"
#include "platform/win32/GdiFont.h"

#include <string>

class CInternationalStatic : public CInternationalControl
{
public:
    // align: 0 left, 1 center, 2 right. color is used when hasColor is set (black otherwise).
    CInternationalStatic(int widthPeer, int heightPeer, LPCWSTR name, LPCWSTR text, int maxWidth,
                         bool singleLine, int align, int size, COLORREF color, bool bold, bool italic,
                         bool underline, int pointSize, LPCWSTR fontName);
    ~CInternationalStatic() override;
    void Measure(int scaleX, int scaleY, bool applyMinimum) override;
    void Attach(CInternationalDialog* dialog) override;
    COLORREF GetTextColor() const override { return m_color; }
    // The text font: the stock GUI font at the asked point size, scaled by (size + 1) / 2,
    // with the face, weight and flags of the description.
    const LOGFONTW& GetFont() const { return m_font; }
    bool IsSingleLine() const { return m_singleLine; }

protected:
    LOGFONTW m_font{};
    bool m_singleLine;
    COLORREF m_color;
    HFONT m_fontHandle = nullptr;
};

class CInternationalButton : public CInternationalControl
{
public:
    CInternationalButton(int widthPeer, int heightPeer, LPCWSTR name, LPCWSTR text, bool def);
    void Measure(int scaleX, int scaleY, bool applyMinimum) override;
};

class CInternationalCheckBox : public CInternationalButton
{
public:
    CInternationalCheckBox(int widthPeer, int heightPeer, LPCWSTR name, LPCWSTR text, bool checked,
                           bool leftText);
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
                              bool leftText);
    void Measure(int scaleX, int scaleY, bool applyMinimum) override;
    // The first radio button of a container starts the group that exchanges Value.
    void SetGroupStart() override { m_style |= 0x00020000; } // WS_GROUP
    void DataExchange(CDataExchange* dx) override;
    int GetValue() const { return m_value; }

private:
    int m_value;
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
