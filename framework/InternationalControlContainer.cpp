/*
 * Keeps the controls of a dialog as a tree linked by first child and next sibling, and runs the
 * dialog's passes over it by recursion. A container stores no position or size: its box is worked
 * out from its children on request, so sizing or moving a child changes the boxes around it at
 * once. Layout depends on this, arranging inner nodes before it places them in a column or row,
 * and therefore needs the children's sizes to be final. The group box adds a frame window, created
 * in Attach and fitted to the current box in Paint.
 */
#include "framework/InternationalControlContainer.h"

#include "framework/InternationalControl.h"
#include "framework/InternationalDialog.h"
#include "platform/win32/headless/DialogTemplate.h"

#include <algorithm>

CInternationalControlContainer::CInternationalControlContainer(int widthPeer, int heightPeer, int maxWidth)
    : m_widthPeer(widthPeer), m_heightPeer(heightPeer), m_maxWidth(maxWidth)
{
}

CInternationalControlContainer::~CInternationalControlContainer()
{
    // Deleting the first child takes its whole sibling chain with it. For the same reason,
    // deleting a node that is still linked to later siblings deletes those too.
    delete m_firstChild;
    // The siblings one after the other: deleting the next one from here would nest one
    // destructor per sibling, and a described dialog may list thousands.
    CInternationalControlContainer* next = m_nextSibling;
    while (next)
    {
        CInternationalControlContainer* after = next->m_nextSibling;
        // Unlinked before the delete; otherwise its destructor would free the rest of the chain
        // and leave the saved pointer dangling.
        next->m_nextSibling = nullptr;
        delete next;
        next = after;
    }
}

void CInternationalControlContainer::AddChild(CInternationalControlContainer* node)
{
    if (!node)
        return;
    // Walking the links rather than the nodes lets an empty list and a filled one share the same
    // append. The container owns the node from here on.
    CInternationalControlContainer** link = &m_firstChild;
    while (*link)
        link = &(*link)->m_nextSibling;
    *link = node;
}

void CInternationalControlContainer::RemoveLastChild()
{
    CInternationalControlContainer** link = &m_firstChild;
    if (!*link)
        return;
    while ((*link)->m_nextSibling)
        link = &(*link)->m_nextSibling;
    // The loop stopped at the node without a sibling, so only that node and its descendants go.
    // The link is then cleared so that the destructor doesn't delete it again.
    delete *link;
    *link = nullptr;
}

int CInternationalControlContainer::WriteTemplate(CInternationalDialog* dialog, BYTE** cursor, int* counter,
                                                  bool withSiblings)
{
    // A container has no entry of its own and returns just the bytes of the nodes it passed on to.
    // withSiblings matters only for the node where the call starts; below it, siblings are always
    // included.
    int bytes = 0;
    if (withSiblings && m_nextSibling)
        bytes += m_nextSibling->WriteTemplate(dialog, cursor, counter, true);
    if (m_firstChild)
        bytes += m_firstChild->WriteTemplate(dialog, cursor, counter, true);
    return bytes;
}

void CInternationalControlContainer::Measure(int scaleX, int scaleY, bool)
{
    if (m_nextSibling)
        m_nextSibling->Measure(scaleX, scaleY, true);
    if (m_firstChild)
        m_firstChild->Measure(scaleX, scaleY, true);
}

void CInternationalControlContainer::ApplyPeerSize(CInternationalControlContainer* root)
{
    // The root is handed on unchanged, so peers are sought from there and not just within this
    // branch.
    if (m_firstChild)
        m_firstChild->ApplyPeerSize(root);
    if (m_nextSibling)
        m_nextSibling->ApplyPeerSize(root);
}

void CInternationalControlContainer::CollectPeerSize(int widthPeer, int heightPeer, int& largestWidth,
                                                     int& largestHeight)
{
    if (m_nextSibling)
        m_nextSibling->CollectPeerSize(widthPeer, heightPeer, largestWidth, largestHeight);
    if (m_firstChild)
        m_firstChild->CollectPeerSize(widthPeer, heightPeer, largestWidth, largestHeight);
}

void CInternationalControlContainer::ComparePeerSize(int widthPeer, int heightPeer, int& largestWidth,
                                                     int& largestHeight)
{
    // Width and height groups are independent, and number 0 means no group. The virtual getters
    // are used, so a padded container is compared with its margins included.
    if (widthPeer != 0 && widthPeer == m_widthPeer)
        largestWidth = std::max<int>(largestWidth, GetWidth());
    if (heightPeer != 0 && heightPeer == m_heightPeer)
        largestHeight = std::max<int>(largestHeight, GetHeight());
}

void CInternationalControlContainer::Move(int dx, int dy, bool withSiblings)
{
    // Moving a container means moving everything in it. Without siblings the shift stays within
    // this branch, which is what the layouts need to place one child at a time.
    if (withSiblings && m_nextSibling)
        m_nextSibling->Move(dx, dy, true);
    if (m_firstChild)
        m_firstChild->Move(dx, dy, true);
}

void CInternationalControlContainer::Layout()
{
    if (m_nextSibling)
        m_nextSibling->Layout();
    if (m_firstChild)
        m_firstChild->Layout();
}

void CInternationalControlContainer::MarkGroupStarts(bool withSiblings)
{
    if (withSiblings && m_nextSibling)
        m_nextSibling->MarkGroupStarts(true);
    if (m_firstChild)
    {
        // The mark goes to the first child of this container and of each container below it; the
        // node where the call starts is not marked.
        m_firstChild->SetGroupStart();
        m_firstChild->MarkGroupStarts(true);
    }
}

void CInternationalControlContainer::ResetWritten()
{
    if (m_nextSibling)
        m_nextSibling->ResetWritten();
    if (m_firstChild)
        m_firstChild->ResetWritten();
}

void CInternationalControlContainer::Attach(CInternationalDialog* dialog)
{
    if (m_nextSibling)
        m_nextSibling->Attach(dialog);
    if (m_firstChild)
        m_firstChild->Attach(dialog);
}

void CInternationalControlContainer::Paint(CInternationalDialog* dialog, HDC dc)
{
    if (m_nextSibling)
        m_nextSibling->Paint(dialog, dc);
    if (m_firstChild)
        m_firstChild->Paint(dialog, dc);
}

void CInternationalControlContainer::DataExchange(CDataExchange* dx)
{
    if (m_nextSibling)
        m_nextSibling->DataExchange(dx);
    if (m_firstChild)
        m_firstChild->DataExchange(dx);
}

void CInternationalControlContainer::SetControlText(LPCWSTR name, LPCWSTR text, bool translate)
{
    if (m_nextSibling)
        m_nextSibling->SetControlText(name, text, translate);
    if (m_firstChild)
        m_firstChild->SetControlText(name, text, translate);
}

short CInternationalControlContainer::GetX()
{
    // A container without children reports 0 for position and size, and the boxes around it count
    // it as such.
    if (!m_firstChild)
        return 0;
    int x = m_firstChild->GetX();
    for (CInternationalControlContainer* c = m_firstChild->m_nextSibling; c; c = c->m_nextSibling)
        x = std::min<int>(x, c->GetX());
    return static_cast<short>(x);
}

short CInternationalControlContainer::GetWidth()
{
    if (!m_firstChild)
        return 0;
    int right = m_firstChild->GetX() + m_firstChild->GetWidth();
    for (CInternationalControlContainer* c = m_firstChild->m_nextSibling; c; c = c->m_nextSibling)
        right = std::max<int>(right, c->GetX() + c->GetWidth());
    // The base GetX is named on purpose: the padded override would take off a margin that GetWidth
    // there adds again. Children at x 10 (width 30) and x 50 (width 20) give 70 - 10 = 60.
    return static_cast<short>(right - CInternationalControlContainer::GetX());
}

short CInternationalControlContainer::GetY()
{
    if (!m_firstChild)
        return 0;
    int y = m_firstChild->GetY();
    for (CInternationalControlContainer* c = m_firstChild->m_nextSibling; c; c = c->m_nextSibling)
        y = std::min<int>(y, c->GetY());
    return static_cast<short>(y);
}

short CInternationalControlContainer::GetHeight()
{
    if (!m_firstChild)
        return 0;
    int bottom = m_firstChild->GetY() + m_firstChild->GetHeight();
    for (CInternationalControlContainer* c = m_firstChild->m_nextSibling; c; c = c->m_nextSibling)
        bottom = std::max<int>(bottom, c->GetY() + c->GetHeight());
    // As with the width, the unpadded top is subtracted, so that margins enter only in the padded
    // override.
    return static_cast<short>(bottom - CInternationalControlContainer::GetY());
}

CInternationalControl* CInternationalControlContainer::FindByName(LPCWSTR name)
{
    // Later siblings are searched before the children, so if a name occurs twice, a match further
    // along the chain wins over one inside this container.
    if (m_nextSibling)
        if (CInternationalControl* found = m_nextSibling->FindByName(name))
            return found;
    return m_firstChild ? m_firstChild->FindByName(name) : nullptr;
}

CInternationalControl* CInternationalControlContainer::FindById(UINT id)
{
    if (m_nextSibling)
        if (CInternationalControl* found = m_nextSibling->FindById(id))
            return found;
    return m_firstChild ? m_firstChild->FindById(id) : nullptr;
}

// Padded containers: the children's box widened by the container's own margins.

void CInternationalPaddedContainer::CollectPeerSize(int widthPeer, int heightPeer, int& largestWidth,
                                                    int& largestHeight)
{
    CInternationalControlContainer::CollectPeerSize(widthPeer, heightPeer, largestWidth, largestHeight);
    // Unlike the plain container, a padded one can itself be a peer, so it adds its own box after
    // passing the call on.
    ComparePeerSize(widthPeer, heightPeer, largestWidth, largestHeight);
}

short CInternationalPaddedContainer::GetX()
{
    return static_cast<short>(CInternationalControlContainer::GetX() - GetMarginX());
}

short CInternationalPaddedContainer::GetWidth()
{
    // Twice the margin, because GetX has moved the left edge out by one: a children's box at x 10,
    // 60 wide, with margin 4 becomes x 6, width 68.
    return static_cast<short>(CInternationalControlContainer::GetWidth() + 2 * GetMarginX());
}

short CInternationalPaddedContainer::GetY()
{
    return static_cast<short>(CInternationalControlContainer::GetY() - GetMarginY());
}

short CInternationalPaddedContainer::GetHeight()
{
    return static_cast<short>(CInternationalControlContainer::GetHeight() + 2 * GetMarginY());
}

void CInternationalVerticalContainer::Layout()
{
    // Inner nodes come first, since the heights and widths read below are those of their finished
    // boxes.
    CInternationalControlContainer::Layout();
    if (!m_firstChild)
        return;
    short widest = m_firstChild->GetWidth();
    short left = m_firstChild->GetX();
    for (CInternationalControlContainer *previous = m_firstChild, *child = m_firstChild->GetNextSibling();
         child; previous = child, child = child->GetNextSibling())
    {
        // Each child goes below the one before it, which has already been moved, with that one's
        // margin between. After a child at y 10, height 14, margin 2, the next belongs at 26; if
        // it stands at 0, dy is 26. The first child stays where it is and anchors the column.
        const short dy = static_cast<short>(previous->GetY() + previous->GetHeight() +
                                            previous->GetMarginY() - child->GetY());
        if (dy != 0)
            child->Move(0, dy, false);
        widest = std::max(widest, child->GetWidth());
        left = std::min(left, child->GetX());
    }
    // Alignment 0 leaves the x positions as they are.
    if (m_alignment == 0)
        return;
    for (CInternationalControlContainer* child = m_firstChild; child; child = child->GetNextSibling())
    {
        const short width = child->GetWidth();
        // A child as wide as the widest keeps its x.
        if (width == widest)
            continue;
        // With left 10, widest 60 and a child 40 wide, alignment 2 puts it at x 30, flush right,
        // and other nonzero values put it at 20, centred.
        const short dx = m_alignment == 2 ? static_cast<short>(left + widest - width - child->GetX())
                                          : static_cast<short>((widest - width) / 2 + left - child->GetX());
        if (dx != 0)
            child->Move(dx, 0, false);
    }
}

void CInternationalHorizontalContainer::Layout()
{
    // Same scheme as the vertical layout with the axes exchanged; the inner boxes must be finished
    // first here too.
    CInternationalControlContainer::Layout();
    if (!m_firstChild)
        return;
    short tallest = m_firstChild->GetHeight();
    short top = m_firstChild->GetY();
    for (CInternationalControlContainer *previous = m_firstChild, *child = m_firstChild->GetNextSibling();
         child; previous = child, child = child->GetNextSibling())
    {
        // After a child at x 5, width 50, margin 2, the next one belongs at x 57.
        const short dx = static_cast<short>(previous->GetX() + previous->GetWidth() + previous->GetMarginX() -
                                            child->GetX());
        if (dx != 0)
            child->Move(dx, 0, false);
        tallest = std::max(tallest, child->GetHeight());
        // The moves above change x only, so top and tallest still hold for the alignment below.
        top = std::min(top, child->GetY());
    }
    if (m_alignment == 0)
        return;
    for (CInternationalControlContainer* child = m_firstChild; child; child = child->GetNextSibling())
    {
        const short height = child->GetHeight();
        if (height == tallest)
            continue;
        // With top 10, tallest 20 and a child 14 high, alignment 2 puts it at y 16, on the bottom
        // edge, and other nonzero values at 13, in the middle.
        const short dy = m_alignment == 2 ? static_cast<short>(top + tallest - height - child->GetY())
                                          : static_cast<short>((tallest - height) / 2 + top - child->GetY());
        if (dy != 0)
            child->Move(0, dy, false);
    }
}

// The caption is translated once, here. A gap of 0 selects the default, 4 across or 10 down, so a
// gap of zero can't be requested.
CInternationalGroupBox::CInternationalGroupBox(int alignment, int widthPeer, int heightPeer,
                                               LPCWSTR groupText, int gapX, int gapY,
                                               const snap::Translator& translate)
    : CInternationalVerticalContainer(alignment, widthPeer, heightPeer),
      m_caption(translate(groupText ? groupText : L"").str()), m_gapX(gapX ? gapX : 4),
      m_gapY(gapY ? gapY : 10)
{
}

CInternationalGroupBox::~CInternationalGroupBox()
{
    // Destroying a dialog window destroys its child windows as well, so the frame may already be
    // gone when the tree is deleted.
    if (m_frame && IsWindow(m_frame))
        DestroyWindow(m_frame);
}

void CInternationalGroupBox::Attach(CInternationalDialog* dialog)
{
    CInternationalVerticalContainer::Attach(dialog);
    // A second Attach keeps the existing frame. The new one starts with an empty rectangle and
    // gets its place in Paint.
    if (!dialog || m_frame)
        return;
    m_frame = dialog->CreateControlWindow(L"Button", m_caption.c_str(), WS_CHILD | WS_VISIBLE | BS_GROUPBOX,
                                          RECT{}, 1);
}

void CInternationalGroupBox::Paint(CInternationalDialog* dialog, HDC dc)
{
    CInternationalVerticalContainer::Paint(dialog, dc);
    if (!dialog || !m_frame)
        return;
    // The box is in dialog units; MapDialogRect turns it into pixels, which is what SetWindowPos
    // takes and what m_frameRect remembers.
    RECT r{GetX(), GetY(), GetX() + GetWidth(), GetY() + GetHeight()};
    dialog->MapDialogRect(&r);
    // The frame is moved only when its pixel rectangle differs from the last one, so repeated
    // paints don't reposition it and cause further painting.
    if (r.left != m_frameRect.left || r.top != m_frameRect.top || r.right != m_frameRect.right ||
        r.bottom != m_frameRect.bottom)
    {
        m_frameRect = r;
        SetWindowPos(m_frame, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
}
