// A printer for the print thread's tests: a CDC whose document steps are written down in
// order ("StartDoc untitled", "StartPage", "EndPage", "EndDoc", "AbortDoc", "DeleteDC") and
// whose drawing lands on a memory DC of the printable area. The geometry is a small sheet
// (600 x 800 pixels at 600 dpi, printable area 30 pixels in from the left and 40 from the
// top). One step can be made to fail: the failing'th call of that name answers SP_ERROR
// with ERROR_ACCESS_DENIED as the last error.
#pragma once

#include "platform/mfc/DC.h"
#include "platform/win32/gdi/Gdi.h"
#include "platform/win32/headless/TextConv.h"

#include <mutex>
#include <string>
#include <vector>

class RecordingPrinter : public CDC
{
public:
    static constexpr int kWidth = 600, kHeight = 800, kOffsetX = 30, kOffsetY = 40;

    RecordingPrinter()
    {
        HDC dc = CreateCompatibleDC(nullptr);
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = kWidth - 2 * kOffsetX;
        info.bmiHeader.biHeight = -(kHeight - 2 * kOffsetY);
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        m_bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        m_bits = static_cast<const BYTE*>(bits);
        m_old = SelectObject(dc, m_bitmap);
        Attach(dc);
    }
    ~RecordingPrinter() override
    {
        if (m_hDC)
            SelectObject(m_hDC, m_old);
        DeleteObject(m_bitmap);
    }

    // The count'th call of step (1 is the first) fails.
    void FailAt(const std::string& step, int count)
    {
        m_failStep = step;
        m_failCount = count;
    }
    std::vector<std::string> Calls() const
    {
        std::lock_guard guard(m_lock);
        return m_calls;
    }
    // A pixel of the printable area as the last page left it.
    COLORREF At(int x, int y) const
    {
        const BYTE* p = m_bits + (static_cast<size_t>(y) * (kWidth - 2 * kOffsetX) + x) * 4;
        return RGB(p[2], p[1], p[0]);
    }

    int GetDeviceCaps(int index) const override
    {
        switch (index)
        {
        case PHYSICALWIDTH:
            return kWidth;
        case PHYSICALHEIGHT:
            return kHeight;
        case PHYSICALOFFSETX:
            return kOffsetX;
        case PHYSICALOFFSETY:
            return kOffsetY;
        case HORZRES:
            return kWidth - 2 * kOffsetX;
        case VERTRES:
            return kHeight - 2 * kOffsetY;
        case LOGPIXELSX:
        case LOGPIXELSY:
            return 600;
        default:
            return 0;
        }
    }
    int StartDoc(const DOCINFOW* info) override
    {
        return Step("StartDoc " + snap::Utf8FromWide(info && info->lpszDocName ? info->lpszDocName : L""),
                    "StartDoc");
    }
    int StartPage() override { return Step("StartPage", "StartPage"); }
    int EndPage() override { return Step("EndPage", "EndPage"); }
    int EndDoc() override { return Step("EndDoc", "EndDoc"); }
    int AbortDoc() override { return Step("AbortDoc", "AbortDoc"); }
    BOOL DeleteDC() override
    {
        Step("DeleteDC", "DeleteDC");
        if (!m_hDC)
            return FALSE;
        SelectObject(m_hDC, m_old);
        return CDC::DeleteDC();
    }

private:
    int Step(const std::string& call, const std::string& name)
    {
        std::lock_guard guard(m_lock);
        m_calls.push_back(call);
        if (name == m_failStep && --m_failCount == 0)
        {
            SetLastError(ERROR_ACCESS_DENIED);
            return SP_ERROR;
        }
        return 1;
    }

    mutable std::mutex m_lock;
    std::vector<std::string> m_calls;
    std::string m_failStep;
    int m_failCount = 0;
    HBITMAP m_bitmap = nullptr;
    HGDIOBJ m_old = nullptr;
    const BYTE* m_bits = nullptr;
};
