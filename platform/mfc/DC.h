// CDC: the MFC object of a device context, as the print command and its print thread use a
// printer DC: made with CreateDC, read with GetDeviceCaps, its document steps, deleted with
// DeleteDC. m_hDC and m_hAttribDC are the same handle (null when there is none).
//
// The object owns its handle: DeleteDC deletes it (and leaves both members null), so does
// the destructor when it is still there; Detach gives it up without deleting it. The
// document steps, GetDeviceCaps and DeleteDC are virtual so that a test can stand in a
// recording printer. One thread at a time, as the handle it holds.
#pragma once

#include "platform/mfc/Object.h"
#include "platform/win32/print/Print.h"

class CDC : public CObject
{
public:
    CDC() = default;
    ~CDC() override;
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    // FALSE when a handle is already held or CreateDCW fails (its last error stays).
    BOOL CreateDC(LPCWSTR driver, LPCWSTR device, LPCWSTR output, const void* initData);
    BOOL Attach(HDC dc);
    HDC Detach();
    HDC GetSafeHdc() const { return m_hDC; }

    virtual int GetDeviceCaps(int index) const;
    virtual int StartDoc(const DOCINFOW* info);
    virtual int StartPage();
    virtual int EndPage();
    virtual int EndDoc();
    virtual int AbortDoc();
    // FALSE when there is no handle.
    virtual BOOL DeleteDC();

    HDC m_hDC = nullptr;
    HDC m_hAttribDC = nullptr;
};
