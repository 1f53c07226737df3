// Screen DCs over the root window. Reads go through one MIT-SHM segment that grows to the
// largest read so far (a snapshot of the whole screen costs one XShmGetImage and no copy
// when the server's pixels are 32-bit BGRX, as they are on every TrueColor depth-24
// server); XGetImage serves when the server refuses shared memory. A read into memory of
// AllocateScreenMemory (whole rows of a top-down DIB section over it) goes straight into that
// memory, which is a segment of its own; the last one freed stays attached for the next
// picture, so that a snapshot's memory is neither made nor faulted in again each time.
// Writes put the changed rectangle back with XPutImage through a GC that draws over all
// windows.
#include "platform/win32/display/Monitor.h"
#include "platform/win32/display/Paint.h"
#include "platform/win32/display/SystemMetrics.h"
#include "platform/win32/display/detail/ScreenDc.h"
#include "platform/win32/gdi/Gdi.h"
#include "platform/win32/gdi/detail/GdiObjects.h"
#include "platform/win32/x11/detail/X11Display.h"
#include "platform/win32/x11/detail/X11Monitors.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <cwchar>
#include <map>
#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/shm.h>
#include <vector>

namespace snap::gdi
{
namespace
{
std::atomic<bool> g_useShm{true};

int g_shmError = 0;
int CatchShmError(Display*, XErrorEvent* event)
{
    g_shmError = event->error_code ? event->error_code : 1;
    return 0;
}

// A new segment of bytes, attached to the server; false (info cleared) when the server or
// the system refuses it.
bool AttachSegment(Display* d, XShmSegmentInfo& info, size_t bytes)
{
    info = XShmSegmentInfo{};
    info.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (info.shmid < 0)
        return false;
    void* at = shmat(info.shmid, nullptr, 0);
    // Marked for removal at once: the segment goes when the last user detaches, even if the
    // process dies.
    shmctl(info.shmid, IPC_RMID, nullptr);
    if (at == reinterpret_cast<void*>(-1))
    {
        info = XShmSegmentInfo{};
        return false;
    }
    // The pages made at once rather than one fault at a time at their first touch: a picture's
    // first read would otherwise pay hundreds of faults. A kernel that cannot leaves them to be
    // faulted in.
    madvise(at, bytes, MADV_POPULATE_WRITE);
    info.shmaddr = static_cast<char*>(at);
    info.readOnly = False;
    XSync(d, False);
    g_shmError = 0;
    XErrorHandler previous = XSetErrorHandler(CatchShmError);
    const bool attached = XShmAttach(d, &info);
    XSync(d, False);
    XSetErrorHandler(previous);
    if (!attached || g_shmError)
    {
        shmdt(info.shmaddr);
        info = XShmSegmentInfo{};
        return false;
    }
    return true;
}

void DetachSegment(Display* d, XShmSegmentInfo& info)
{
    if (info.shmaddr)
    {
        XShmDetach(d, &info);
        XSync(d, False);
        shmdt(info.shmaddr);
    }
    info = XShmSegmentInfo{};
}

// The segments of AllocateScreenMemory: those handed out, and the last one handed back.
struct ScreenMemory
{
    struct Block
    {
        XShmSegmentInfo info{};
        size_t size = 0;
    };
    std::vector<Block> lent;
    Block spare;

    ~ScreenMemory() = delete;
    // The lent block that holds bytes from at on; null for other memory.
    const Block* Holding(const BYTE* at, size_t bytes) const
    {
        for (const Block& b : lent)
        {
            const auto* start = reinterpret_cast<const BYTE*>(b.info.shmaddr);
            if (at >= start && bytes <= b.size && size_t(at - start) <= b.size - bytes)
                return &b;
        }
        return nullptr;
    }
};

ScreenMemory& Blocks()
{
    static ScreenMemory* blocks = new ScreenMemory;
    return *blocks;
}

// The process's one shared segment, attached to the server once.
struct SharedImage
{
    XShmSegmentInfo info{};
    XImage* image = nullptr;
    bool broken = false;

    ~SharedImage() = delete;
    // An image of at least w x h, or null when shared memory cannot be used.
    XImage* Get(Display* d, int w, int h)
    {
        if (broken || !XShmQueryExtension(d))
            return nullptr;
        if (image && image->width >= w && image->height >= h)
            return image;
        Release(d);
        const int screen = DefaultScreen(d);
        image = XShmCreateImage(d, DefaultVisual(d, screen), DefaultDepth(d, screen), ZPixmap, nullptr, &info,
                                w, h);
        if (!image)
            return Broken();
        if (!AttachSegment(d, info, size_t(image->bytes_per_line) * h))
            return Broken();
        image->data = info.shmaddr;
        return image;
    }
    void Release(Display* d)
    {
        if (!image)
            return;
        DetachSegment(d, info);
        image->data = nullptr;
        XDestroyImage(image);
        image = nullptr;
        info = XShmSegmentInfo{};
    }
    XImage* Broken()
    {
        if (image)
        {
            image->data = nullptr;
            XDestroyImage(image);
            image = nullptr;
        }
        broken = true;
        return nullptr;
    }
};

SharedImage& Shared()
{
    static SharedImage* shared = new SharedImage;
    return *shared;
}

bool IsBgrx(const XImage* image)
{
    return image->bits_per_pixel == 32 && image->byte_order == LSBFirst && image->red_mask == 0xFF0000 &&
           image->green_mask == 0xFF00 && image->blue_mask == 0xFF;
}

int Shift(unsigned long mask)
{
    int shift = 0;
    while (mask && !(mask & 1))
    {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

uint32_t Channel(unsigned long pixel, unsigned long mask)
{
    if (!mask)
        return 0;
    const unsigned long max = mask >> Shift(mask);
    return static_cast<uint32_t>(((pixel & mask) >> Shift(mask)) * 255 / max);
}

// Reads the root's rectangle r into the top-left sub-image of shared (XShmGetImage fills the
// whole image it is given, and the server writes rows of that image's width); line becomes
// the sub-image's row length in bytes.
bool ReadSharedSubImage(Display* d, XImage* shared, const RECT& r, int& line)
{
    const int w = r.right - r.left, h = r.bottom - r.top;
    const int fullW = shared->width, fullH = shared->height, fullLine = shared->bytes_per_line;
    shared->width = w;
    shared->height = h;
    shared->bytes_per_line =
        (w * shared->bits_per_pixel + shared->bitmap_pad - 1) / shared->bitmap_pad * (shared->bitmap_pad / 8);
    const bool ok = XShmGetImage(d, DefaultRootWindow(d), shared, r.left, r.top, AllPlanes);
    line = shared->bytes_per_line;
    shared->width = fullW;
    shared->height = fullH;
    shared->bytes_per_line = fullLine;
    return ok;
}

class RootSurface : public Surface
{
public:
    SIZE Size() const override
    {
        std::lock_guard lock(x11::ConnectionMutex());
        Display* d = x11::Connection();
        if (!d)
            return SIZE{0, 0};
        return SIZE{DisplayWidth(d, DefaultScreen(d)), DisplayHeight(d, DefaultScreen(d))};
    }

    bool Begin(const RECT& r, bool, PixelView& view) override
    {
        std::lock_guard lock(x11::ConnectionMutex());
        Display* d = x11::Connection();
        if (!d)
            return false;
        const int w = r.right - r.left, h = r.bottom - r.top;
        const Window root = DefaultRootWindow(d);
        view.width = w;
        view.height = h;
        if (XImage* shared = g_useShm ? Shared().Get(d, w, h) : nullptr)
        {
            int line = 0;
            if (ReadSharedSubImage(d, shared, r, line))
            {
                const int fullW = shared->width, fullH = shared->height, fullLine = shared->bytes_per_line;
                if (IsBgrx(shared))
                {
                    view.bits = reinterpret_cast<uint32_t*>(shared->data);
                    view.stride = line / 4;
                    m_shared = true;
                    return true;
                }
                shared->width = w;
                shared->height = h;
                shared->bytes_per_line = line;
                const bool converted = Convert(shared, view);
                shared->width = fullW;
                shared->height = fullH;
                shared->bytes_per_line = fullLine;
                return converted;
            }
        }
        XImage* image = XGetImage(d, root, r.left, r.top, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
        if (!image)
            return false;
        const bool ok = Convert(image, view);
        XDestroyImage(image);
        return ok;
    }

    void End(const RECT& r, const PixelView& view, bool written) override
    {
        m_shared = false;
        if (!written)
            return;
        std::lock_guard lock(x11::ConnectionMutex());
        Display* d = x11::Connection();
        if (!d)
            return;
        const int screen = DefaultScreen(d);
        if (DefaultDepth(d, screen) != 24 && DefaultDepth(d, screen) != 32)
            return;
        std::vector<uint32_t> rows(size_t(view.width) * view.height);
        for (int y = 0; y < view.height; ++y)
            std::memcpy(&rows[size_t(y) * view.width], view.Row(y), size_t(view.width) * 4);
        XImage* image = XCreateImage(d, DefaultVisual(d, screen), DefaultDepth(d, screen), ZPixmap, 0,
                                     reinterpret_cast<char*>(rows.data()), unsigned(view.width),
                                     unsigned(view.height), 32, view.width * 4);
        if (!image)
            return;
        XGCValues values{};
        values.subwindow_mode = IncludeInferiors;
        GC gc = XCreateGC(d, DefaultRootWindow(d), GCSubwindowMode, &values);
        XPutImage(d, DefaultRootWindow(d), gc, image, 0, 0, r.left, r.top, unsigned(view.width),
                  unsigned(view.height));
        XFreeGC(d, gc);
        XFlush(d);
        image->data = nullptr;
        XDestroyImage(image);
    }

    bool ReadInto(const RECT& r, BYTE* dest, size_t stride) override
    {
        std::lock_guard lock(x11::ConnectionMutex());
        Display* d = x11::Connection();
        const int w = r.right - r.left, h = r.bottom - r.top;
        // The server writes rows of exactly the width read, one after the other.
        if (!d || !g_useShm || w <= 0 || h <= 0 || stride != size_t(w) * 4)
            return false;
        const ScreenMemory::Block* block = Blocks().Holding(dest, stride * size_t(h));
        if (!block)
            return false;
        const int screen = DefaultScreen(d);
        auto info = block->info;
        XImage* image = XShmCreateImage(d, DefaultVisual(d, screen), DefaultDepth(d, screen), ZPixmap,
                                        reinterpret_cast<char*>(dest), &info, unsigned(w), unsigned(h));
        if (!image)
            return false;
        const bool ok = IsBgrx(image) && size_t(image->bytes_per_line) == stride &&
                        XShmGetImage(d, DefaultRootWindow(d), image, r.left, r.top, AllPlanes);
        image->data = nullptr;
        XDestroyImage(image);
        return ok;
    }

private:
    bool Convert(XImage* image, PixelView& view)
    {
        m_scratch.resize(size_t(view.width) * view.height);
        for (int y = 0; y < view.height; ++y)
            for (int x = 0; x < view.width; ++x)
            {
                const unsigned long p = XGetPixel(image, x, y);
                m_scratch[size_t(y) * view.width + x] = Channel(p, image->red_mask) << 16 |
                                                        Channel(p, image->green_mask) << 8 |
                                                        Channel(p, image->blue_mask);
            }
        view.bits = m_scratch.data();
        view.stride = view.width;
        return true;
    }

    std::vector<uint32_t> m_scratch;
    bool m_shared = false;
};

struct Found
{
    const wchar_t* device;
    RECT rect;
    bool found;
};

BOOL FindMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM data)
{
    auto* f = reinterpret_cast<Found*>(data);
    MONITORINFOEXW info{};
    info.cbSize = sizeof info;
    if (GetMonitorInfoW(monitor, &info) && std::wcscmp(info.szDevice, f->device) == 0)
    {
        f->rect = info.rcMonitor;
        f->found = true;
        return FALSE;
    }
    return TRUE;
}
} // namespace

bool PutScreenPixelsExactly(const RECT& r, const uint32_t* pixels)
{
    const int w = r.right - r.left, h = r.bottom - r.top;
    if (w <= 0 || h <= 0 || !pixels)
        return false;
    std::lock_guard lock(x11::ConnectionMutex());
    Display* d = x11::Connection();
    if (!d)
        return false;
    const int screen = DefaultScreen(d);
    if (DefaultDepth(d, screen) != 24 && DefaultDepth(d, screen) != 32)
        return false;
    XImage* image = XCreateImage(d, DefaultVisual(d, screen), DefaultDepth(d, screen), ZPixmap, 0,
                                 reinterpret_cast<char*>(const_cast<uint32_t*>(pixels)), unsigned(w),
                                 unsigned(h), 32, w * 4);
    if (!image)
        return false;
    const bool exact = IsBgrx(image);
    if (exact)
    {
        const POINT origin = x11::ScreenOrigin();
        XGCValues values{};
        values.subwindow_mode = IncludeInferiors;
        GC gc = XCreateGC(d, DefaultRootWindow(d), GCSubwindowMode, &values);
        XPutImage(d, DefaultRootWindow(d), gc, image, 0, 0, r.left + origin.x, r.top + origin.y, unsigned(w),
                  unsigned(h));
        XFreeGC(d, gc);
        // Other clients read the screen next (a test, the program being scrolled): the pixels
        // must be on it when this returns, not only sent.
        XSync(d, False);
    }
    image->data = nullptr;
    XDestroyImage(image);
    return exact;
}

HDC MakeScreenDc(const wchar_t* device)
{
    {
        std::lock_guard lock(x11::ConnectionMutex());
        if (!x11::Connection())
        {
            SetLastError(ERROR_NOT_READY);
            return nullptr;
        }
    }
    // Root-window pixel of Windows' (0, 0): the virtual screen's top-left is the root's.
    const POINT zero{-GetSystemMetrics(SM_XVIRTUALSCREEN), -GetSystemMetrics(SM_YVIRTUALSCREEN)};
    auto dc = std::make_unique<DcObject>();
    dc->kind = DcKind::Screen;
    dc->surface = std::make_shared<RootSurface>();
    dc->origin = zero;
    dc->resolution = SIZE{GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    if (device && std::wcscmp(device, L"DISPLAY") != 0)
    {
        Found f{device, {}, false};
        EnumDisplayMonitors(nullptr, nullptr, FindMonitor, reinterpret_cast<LPARAM>(&f));
        if (!f.found)
        {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        dc->origin = POINT{zero.x + f.rect.left, zero.y + f.rect.top};
        dc->resolution = SIZE{f.rect.right - f.rect.left, f.rect.bottom - f.rect.top};
        dc->limit = Region(RECT{0, 0, dc->resolution.cx, dc->resolution.cy});
    }
    std::lock_guard guard(Lock());
    return AddDc(std::move(dc));
}

namespace
{
// The segments of AllocateRootPixels, each attached to the connection that asked for it.
struct RootBlock
{
    Display* display;
    XShmSegmentInfo info;
    size_t bytes;
};
std::vector<RootBlock>& RootBlocks()
{
    static auto* blocks = new std::vector<RootBlock>;
    return *blocks;
}

std::vector<RootBlock>::iterator FindRootBlock(Display* d, const uint32_t* pixels)
{
    return std::find_if(RootBlocks().begin(), RootBlocks().end(),
                        [&](const RootBlock& b) {
                            return b.display == d && b.info.shmaddr == reinterpret_cast<const char*>(pixels);
                        });
}
} // namespace

bool ReadRootInPlace(Display* d, const RECT& root, uint32_t* pixels, unsigned long& readRequest)
{
    const auto block = FindRootBlock(d, pixels);
    const int w = root.right - root.left, h = root.bottom - root.top;
    if (!g_useShm || w <= 0 || h <= 0 || block == RootBlocks().end() ||
        block->bytes < size_t(w) * size_t(h) * 4)
        return false;
    const int screen = DefaultScreen(d);
    XShmSegmentInfo info = block->info;
    XImage* image = XShmCreateImage(d, DefaultVisual(d, screen), DefaultDepth(d, screen), ZPixmap,
                                    info.shmaddr, &info, unsigned(w), unsigned(h));
    if (!image)
        return false;
    // The server writes rows of exactly the width read, one after the other.
    readRequest = NextRequest(d);
    const bool read = IsBgrx(image) && size_t(image->bytes_per_line) == size_t(w) * 4 &&
                      XShmGetImage(d, DefaultRootWindow(d), image, root.left, root.top, AllPlanes);
    image->data = nullptr;
    XDestroyImage(image);
    return read;
}

uint32_t* AllocateRootPixels(Display* d, size_t count)
{
    XShmSegmentInfo info{};
    const size_t bytes = count * sizeof(uint32_t);
    if (!d || !g_useShm || count == 0 || !XShmQueryExtension(d) || !AttachSegment(d, info, bytes))
        return nullptr;
    RootBlocks().push_back(RootBlock{d, info, bytes});
    return reinterpret_cast<uint32_t*>(info.shmaddr);
}

bool FreeRootPixels(Display* d, uint32_t* pixels)
{
    const auto block = FindRootBlock(d, pixels);
    if (block == RootBlocks().end())
        return false;
    DetachSegment(d, block->info);
    RootBlocks().erase(block);
    return true;
}

bool ReadRootShared(Display* d, const RECT& root, uint32_t* pixels, unsigned long& readRequest)
{
    const int w = root.right - root.left, h = root.bottom - root.top;
    if (!d || !pixels || w <= 0 || h <= 0 || !g_useShm)
        return false;
    // One image for each connection that asks, for the life of the process.
    static auto* images = new std::map<Display*, SharedImage*>;
    SharedImage*& image = (*images)[d];
    if (!image)
        image = new SharedImage;
    XImage* shared = image->Get(d, w, h);
    if (!shared || !IsBgrx(shared))
        return false;
    readRequest = NextRequest(d);
    int line = 0;
    if (!ReadSharedSubImage(d, shared, root, line))
        return false;
    for (int y = 0; y < h; ++y)
        CopyWithoutFourthBytes(reinterpret_cast<const uint32_t*>(shared->data + size_t(y) * size_t(line)),
                               pixels + size_t(y) * size_t(w), size_t(w));
    return true;
}
} // namespace snap::gdi

namespace snap
{
void UseScreenSharedMemory(bool use)
{
    gdi::g_useShm = use;
}

BYTE* AllocateScreenMemory(size_t bytes)
{
    std::lock_guard lock(x11::ConnectionMutex());
    Display* d = x11::Connection();
    if (!d || !gdi::g_useShm || bytes == 0 || !XShmQueryExtension(d))
        return nullptr;
    gdi::ScreenMemory& blocks = gdi::Blocks();
    gdi::ScreenMemory::Block block = std::exchange(blocks.spare, gdi::ScreenMemory::Block{});
    if (block.info.shmaddr && block.size < bytes)
        gdi::DetachSegment(d, block.info);
    if (!block.info.shmaddr)
    {
        if (!gdi::AttachSegment(d, block.info, bytes))
            return nullptr;
        block.size = bytes;
    }
    blocks.lent.push_back(block);
    return reinterpret_cast<BYTE*>(block.info.shmaddr);
}

void FreeScreenMemory(BYTE* memory)
{
    if (!memory)
        return;
    std::lock_guard lock(x11::ConnectionMutex());
    gdi::ScreenMemory& blocks = gdi::Blocks();
    const auto it = std::find_if(blocks.lent.begin(), blocks.lent.end(),
                                 [&](const gdi::ScreenMemory::Block& b)
                                 { return reinterpret_cast<BYTE*>(b.info.shmaddr) == memory; });
    if (it == blocks.lent.end())
        return;
    gdi::ScreenMemory::Block block = *it;
    blocks.lent.erase(it);
    // The larger of the two stays for the next picture.
    if (blocks.spare.size > block.size)
        std::swap(block, blocks.spare);
    if (Display* d = x11::Connection())
        gdi::DetachSegment(d, blocks.spare.info);
    blocks.spare = block;
}
} // namespace snap

HDC CreateDCW(LPCWSTR driver, LPCWSTR device, LPCWSTR, const void* devMode)
{
    if (!driver)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (std::wcscmp(driver, L"DISPLAY") != 0)
        return snap::gdi::PrinterDc(device, devMode);
    return snap::gdi::MakeScreenDc(device);
}
