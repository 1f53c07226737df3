/*
 * Carries the passes over the control tree down to a single control: template writing, peer
 * sizing, moving, text setting and lookup. The passes that change or write something call the
 * container version first, so the nodes below and beside are done before the control itself, while
 * the two searches test the control first. Template writing also assigns the command id, which
 * lookup by id and the window handle depend on, and marks the entry as written until ResetWritten
 * clears it.
 */
#include "framework/InternationalControl.h"

#include "framework/InternationalDialog.h"
#include "framework/TemplateBytes.h"
#include "platform/win32/headless/CString.h"
#include "platform/win32/headless/TextConv.h"

#include <cstring>

namespace
{
using snap::templatebytes::Put16;
using snap::templatebytes::Put32;
using snap::templatebytes::PutText;
} // namespace

CInternationalControl::CInternationalControl(int widthPeer, int heightPeer, int maxWidth,
                                             const snap::Translator& translate)
    : CInternationalControlContainer(widthPeer, heightPeer, maxWidth), m_translate(translate)
{
}

int CInternationalControl::GetEntrySize() const
{
    // Lengths are counted in UTF-16 units because the template stores those; a character outside
    // the basic plane takes two.
    const size_t text = snap::Utf16FromWide(m_text).size();
    const size_t cls = m_classAtom ? 1 : snap::Utf16FromWide(m_className).size();
    // The 30 bytes are 24 of fixed fields and 2 each for 0xFFFF or the class name's end, the
    // text's end and the extra count. An atom with the text "OK" gives 30 + 4 + 2 = 36; one more
    // letter gives 38, padded to 40.
    size_t size = 30 + 2 * text + 2 * cls;
    if (size % 4)
        size += 2;
    return static_cast<int>(size);
}

int CInternationalControl::WriteTemplate(CInternationalDialog* dialog, BYTE** cursor, int* counter,
                                         bool withSiblings)
{
    const int passed = CInternationalControlContainer::WriteTemplate(dialog, cursor, counter, withSiblings);
    const int size = GetEntrySize();
    if (cursor && *cursor && !m_written)
    {
        // The id is kept after the first request, so later passes write the same one.
        if (m_commandId == 0 && dialog)
            m_commandId = static_cast<WORD>(dialog->GetControlId(m_name.c_str(), true));
        BYTE* p = *cursor;
        std::memset(p, 0, static_cast<size_t>(size));
        Put32(p, m_helpId);
        Put32(p, m_exStyle);
        Put32(p, m_style);
        Put16(p, static_cast<WORD>(m_x));
        Put16(p, static_cast<WORD>(m_y));
        Put16(p, static_cast<WORD>(m_cx));
        Put16(p, static_cast<WORD>(m_cy));
        Put32(p, m_commandId);
        if (m_classAtom)
        {
            Put16(p, 0xFFFF);
            Put16(p, m_classAtom);
        }
        else
            PutText(p, snap::Utf16FromWide(m_className));
        PutText(p, snap::Utf16FromWide(m_text));
        Put16(p, 0);
        *cursor += size;
        // Without a cursor this is never reached, so a sizing pass leaves the control free to be
        // written afterwards.
        m_written = true;
    }
    if (counter)
        ++*counter;
    return passed + size;
}

void CInternationalControl::ApplyPeerSize(CInternationalControlContainer* root)
{
    CInternationalControlContainer::ApplyPeerSize(root);
    if ((m_widthPeer == 0 && m_heightPeer == 0) || !root)
        return;
    int largestWidth = 0;
    int largestHeight = 0;
    // Peers already enlarged don't disturb the result: with widths 40 and 60 the first becomes 60,
    // and the second still finds 60.
    root->CollectPeerSize(m_widthPeer, m_heightPeer, largestWidth, largestHeight);
    if (m_widthPeer != 0)
        m_cx = static_cast<short>(largestWidth);
    if (m_heightPeer != 0)
        m_cy = static_cast<short>(largestHeight);
}

void CInternationalControl::CollectPeerSize(int widthPeer, int heightPeer, int& largestWidth,
                                            int& largestHeight)
{
    CInternationalControlContainer::CollectPeerSize(widthPeer, heightPeer, largestWidth, largestHeight);
    ComparePeerSize(widthPeer, heightPeer, largestWidth, largestHeight);
}

void CInternationalControl::Move(int dx, int dy, bool withSiblings)
{
    CInternationalControlContainer::Move(dx, dy, withSiblings);
    m_x = static_cast<short>(m_x + dx);
    m_y = static_cast<short>(m_y + dy);
}

void CInternationalControl::ResetWritten()
{
    CInternationalControlContainer::ResetWritten();
    m_written = false;
}

void CInternationalControl::SetControlText(LPCWSTR name, LPCWSTR text, bool translate)
{
    CInternationalControlContainer::SetControlText(name, text, translate);
    // Case is ignored here, unlike in FindByName, and every control with the name gets the text.
    if (name && snap::CompareNoCase(m_name, name) == 0)
        SetText(text, translate);
}

CInternationalControl* CInternationalControl::FindByName(LPCWSTR name)
{
    if (name && m_name == name)
        return this;
    return CInternationalControlContainer::FindByName(name);
}

CInternationalControl* CInternationalControl::FindById(UINT id)
{
    if (m_commandId == id)
        return this;
    return CInternationalControlContainer::FindById(id);
}

void CInternationalControl::SetText(LPCWSTR text, bool translate)
{
    const wchar_t* value = text ? text : L"";
    // Only the stored text changes, and with it the entry size, so a sizing pass made earlier no
    // longer holds.
    m_text = translate ? m_translate(value).str() : std::wstring(value);
}

void CInternationalControl::SetName(LPCWSTR name)
{
    m_name = name ? name : L"";
}

HWND CInternationalControl::GetItemWindow(CInternationalDialog* dialog) const
{
    return dialog && m_commandId ? dialog->GetDlgItemHandle(m_commandId) : nullptr;
}
