/*
 * Holds one device context handle and forwards the document steps of a print job to the global
 * functions of the same names. CreateDC and Attach refuse to replace a held handle, so the old one
 * is not lost.
 */
#include "platform/mfc/DC.h"

CDC::~CDC()
{
    if (m_hDC)
        ::DeleteDC(m_hDC);
}

BOOL CDC::CreateDC(LPCWSTR driver, LPCWSTR device, LPCWSTR output, const void* initData)
{
    if (m_hDC)
        return FALSE;
    return Attach(::CreateDCW(driver, device, output, initData));
}

BOOL CDC::Attach(HDC dc)
{
    if (m_hDC || !dc)
        return FALSE;
    m_hDC = m_hAttribDC = dc;
    return TRUE;
}

HDC CDC::Detach()
{
    HDC dc = m_hDC;
    m_hDC = m_hAttribDC = nullptr;
    return dc;
}

int CDC::GetDeviceCaps(int index) const
{
    return ::GetDeviceCaps(m_hAttribDC, index);
}

int CDC::StartDoc(const DOCINFOW* info)
{
    return ::StartDocW(m_hDC, info);
}

int CDC::StartPage()
{
    return ::StartPage(m_hDC);
}

int CDC::EndPage()
{
    return ::EndPage(m_hDC);
}

int CDC::EndDoc()
{
    return ::EndDoc(m_hDC);
}

int CDC::AbortDoc()
{
    return ::AbortDoc(m_hDC);
}

BOOL CDC::DeleteDC()
{
    // Detaching first clears both members, so the destructor cannot delete this handle a second
    // time.
    HDC dc = Detach();
    return dc ? ::DeleteDC(dc) : FALSE;
}
