// The control tree of the dialogs built from descriptions (CInternationalDialog): nodes that
// arrange their children (the containers below) and nodes that become one entry of the
// dialog template each (CInternationalControl, InternationalControl.h).
//
// Ownership: a node owns its first child and its next sibling; deleting a node deletes both,
// so deleting the root deletes the tree. AddChild takes ownership of the node it is given.
//
// Passing on: an operation is called on the next sibling (for one with a with-siblings
// argument only when it is set) and on the first child, in the order each operation's
// comment gives; a call on the first child always has with-siblings set, so one call
// reaches a whole subtree. The box operations (GetX, GetWidth, GetY, GetHeight) of a
// container look at its children only: a container without children answers an empty box
// at 0, 0 (the builder keeps such containers out of the tree).
//
// Units: dialog units of the dialog's font, 16-bit signed as in the template. Scale
// arguments are the pixels of 1024 dialog units (from the trial window's MapDialogRect).
// User-interface thread only.
#pragma once

#include "framework/Translator.h"

#include "platform/mfc/Object.h"
#include "platform/win32/headless/WinTypes.h"

#include <string>

class CDataExchange;
class CInternationalControl;
class CInternationalDialog;

class CInternationalControlContainer : public CObject
{
public:
    CInternationalControlContainer(int widthPeer, int heightPeer, int maxWidth);
    ~CInternationalControlContainer() override;
    CInternationalControlContainer(const CInternationalControlContainer&) = delete;
    CInternationalControlContainer& operator=(const CInternationalControlContainer&) = delete;

    // Appends the node (owned from now on) at the end of the child list.
    void AddChild(CInternationalControlContainer* node);
    // Unlinks and deletes the last child; for a container that turned out empty.
    void RemoveLastChild();
    CInternationalControlContainer* GetFirstChild() const { return m_firstChild; }
    CInternationalControlContainer* GetNextSibling() const { return m_nextSibling; }

    // Writes the entries of the controls at *cursor (none when cursor is null: counting),
    // adds each control to *counter and returns the bytes of all entries reached. Sibling,
    // then child.
    virtual int WriteTemplate(CInternationalDialog* dialog, BYTE** cursor, int* counter, bool withSiblings);
    // Sibling, then child, always with applyMinimum set.
    virtual void Measure(int scaleX, int scaleY, bool applyMinimum);
    // Child, then sibling.
    virtual void ApplyPeerSize(CInternationalControlContainer* root);
    // Sibling, then child; the largest width and height among the nodes with these peers.
    virtual void CollectPeerSize(int widthPeer, int heightPeer, int& largestWidth, int& largestHeight);
    virtual void Move(int dx, int dy, bool withSiblings);
    virtual void Layout();
    // Every container's first child is told that it starts a group.
    virtual void MarkGroupStarts(bool withSiblings);
    virtual void ResetWritten();
    virtual void Attach(CInternationalDialog* dialog);
    virtual void Paint(CInternationalDialog* dialog, HDC dc);
    virtual void SetGroupStart() {}
    virtual void DataExchange(CDataExchange* dx);
    // Every control whose name equals name without regard to case takes the text.
    virtual void SetControlText(LPCWSTR name, LPCWSTR text, bool translate);
    virtual short GetX();
    virtual short GetWidth();
    virtual short GetY();
    virtual short GetHeight();
    // The space that follows the node in its parent (and, for containers, inside it).
    virtual short GetMarginX() { return 0; }
    virtual short GetMarginY() { return 0; }
    // Exact, case-sensitive name; the sibling's answer first, then the child's.
    virtual CInternationalControl* FindByName(LPCWSTR name);
    virtual CInternationalControl* FindById(UINT id);

    int GetWidthPeer() const { return m_widthPeer; }
    int GetHeightPeer() const { return m_heightPeer; }
    int GetMaxWidth() const { return m_maxWidth; }
    void SetPadding(bool padding) { m_padding = padding; }
    bool GetPadding() const { return m_padding; }

protected:
    // Compares this node's box with the peers asked for (a node with a non-zero peer number
    // equal to the one asked for).
    void ComparePeerSize(int widthPeer, int heightPeer, int& largestWidth, int& largestHeight);

    int m_widthPeer;
    int m_heightPeer;
    int m_maxWidth;
    bool m_padding = true;
    CInternationalControlContainer* m_firstChild = nullptr;
    CInternationalControlContainer* m_nextSibling = nullptr;
};

// A node of the dialog's tab-order list; it owns the rest of the list, not the control.
class CInternationalControlList : public CObject
{
public:
    explicit CInternationalControlList(CInternationalControl* control) : m_control(control) {}
    ~CInternationalControlList() override
    {
        // One node after the other, as the siblings of the tree.
        for (CInternationalControlList* next = m_next; next;)
        {
            CInternationalControlList* after = next->m_next;
            next->m_next = nullptr;
            delete next;
            next = after;
        }
    }
    CInternationalControlList(const CInternationalControlList&) = delete;
    CInternationalControlList& operator=(const CInternationalControlList&) = delete;

    CInternationalControlList* m_next = nullptr;
    CInternationalControl* m_control;
};

// Its box is its children's box widened by its own margins on every side; it takes part in
// the peer sizes with that box. The dialog's root is one, with no margins.
class CInternationalPaddedContainer : public CInternationalControlContainer
{
public:
    CInternationalPaddedContainer(int widthPeer, int heightPeer)
        : CInternationalControlContainer(widthPeer, heightPeer, 1024)
    {
    }
    void CollectPeerSize(int widthPeer, int heightPeer, int& largestWidth, int& largestHeight) override;
    short GetX() override;
    short GetWidth() override;
    short GetY() override;
    short GetHeight() override;
};

// Children top to bottom; alignment across: 0 left, 1 center, 2 right. Margins 2 with the
// padding flag, else 0.
class CInternationalVerticalContainer : public CInternationalPaddedContainer
{
public:
    CInternationalVerticalContainer(int alignment, int widthPeer, int heightPeer)
        : CInternationalPaddedContainer(widthPeer, heightPeer), m_alignment(alignment)
    {
    }
    void Layout() override;
    short GetMarginX() override { return m_padding ? 2 : 0; }
    short GetMarginY() override { return m_padding ? 2 : 0; }
    int GetAlignment() const { return m_alignment; }

protected:
    int m_alignment;
};

// Children left to right; alignment across: 0 top, 1 center, 2 bottom.
class CInternationalHorizontalContainer : public CInternationalPaddedContainer
{
public:
    CInternationalHorizontalContainer(int alignment, int widthPeer, int heightPeer)
        : CInternationalPaddedContainer(widthPeer, heightPeer), m_alignment(alignment)
    {
    }
    void Layout() override;
    short GetMarginX() override { return m_padding ? 2 : 0; }
    short GetMarginY() override { return m_padding ? 2 : 0; }
    int GetAlignment() const { return m_alignment; }

private:
    int m_alignment;
};

// A vertical container framed by a group box with a caption (translated at construction with
// the translator given).
// Its margins are the gaps (4 and 10 when given as 0); the padding flag is not read. The
// frame is a button window made in Attach with id 1 after every template control, so that
// GetDlgItem(1) still finds an "ok" button made from the template first.
class CInternationalGroupBox : public CInternationalVerticalContainer
{
public:
    CInternationalGroupBox(int alignment, int widthPeer, int heightPeer, LPCWSTR groupText, int gapX,
                           int gapY, const snap::Translator& translate = {});
    ~CInternationalGroupBox() override;
    void Attach(CInternationalDialog* dialog) override;
    void Paint(CInternationalDialog* dialog, HDC dc) override;
    short GetMarginX() override { return static_cast<short>(m_gapX); }
    short GetMarginY() override { return static_cast<short>(m_gapY); }
    const std::wstring& GetCaption() const { return m_caption; }
    // The frame window, or null before Attach.
    HWND GetFrameWindow() const { return m_frame; }

private:
    std::wstring m_caption;
    int m_gapX;
    int m_gapY;
    HWND m_frame = nullptr;
    RECT m_frameRect{};
};
