// The GDI stand-in's one object table: device contexts of every kind (memory, window,
// screen) and the objects selected into them. Shared by the headless drawing code and the
// display side (window and screen surfaces); only the layer includes it.
//
// Every function here and every field of the objects is used with Lock() held.
#pragma once

#include "platform/win32/gdi/GdiFont.h"
#include "platform/win32/gdi/detail/Raster.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct _FcConfig;
typedef struct _FcConfig FcConfig;

namespace snap::gdi
{
std::recursive_mutex& Lock();

enum class ObjectType
{
    Pen = 1,
    Brush = 2,
    Font = 6,
    Bitmap = 7,
    Region = 8,
    Icon = 100, // not a GDI object type: icons are freed with DestroyIcon
};

struct Object
{
    explicit Object(ObjectType t) : type(t) {}
    virtual ~Object() = default;
    ObjectType type;
    bool stock = false;
    // DCs (and their saved states) that hold the object; a held object is not deleted.
    int selectedInto = 0;
};

// What a device context draws on. A memory DC's surface is its bitmap; window and screen
// DCs have surfaces of the display side.
class Surface
{
public:
    virtual ~Surface() = default;
    virtual SIZE Size() const = 0;
    // Pixels of r (inside Size) as a view whose (0, 0) is r's top-left. With needOld the
    // view holds the surface's current pixels, else only what is written counts.
    virtual bool Begin(const RECT& r, bool needOld, PixelView& view) = 0;
    // Ends the access of Begin; written says whether the view was changed.
    virtual void End(const RECT& r, const PixelView& view, bool written) = 0;
    // Puts the 32-bit pixels of r (inside Size) into the rows at dest, stride bytes apart,
    // when the surface can write that memory itself (a screen read into memory the X server
    // shares); false when it cannot, which leaves the rows as they were for Begin and a copy.
    virtual bool ReadInto(const RECT&, BYTE*, size_t) { return false; }
    // 1 for a monochrome surface (pixels 0 or 0xFFFFFF), else 32.
    virtual int BitsPerPixel() const { return 32; }
};

struct BitmapObject : Object, Surface
{
    BitmapObject() : Object(ObjectType::Bitmap) {}
    ~BitmapObject() override;
    int width = 0;
    int height = 0;
    int bpp = 32; // 1 (monochrome), 24 or 32 as the caller sees it
    // Device-dependent and 32-bit top-down bitmaps: the pixels, top-down.
    std::vector<uint32_t> pixels;
    // DIB sections: the caller's bits, in the DIB's own layout.
    BYTE* dibBits = nullptr;
    bool ownsBits = true; // false: the caller's memory (snap::CreateDIBSectionOnBits)
    bool dib = false;
    bool topDown = false;
    size_t dibStride = 0; // bytes
    BITMAPINFOHEADER header{};

    SIZE Size() const override { return SIZE{width, height}; }
    bool Begin(const RECT& r, bool needOld, PixelView& view) override;
    void End(const RECT& r, const PixelView& view, bool written) override;
    int BitsPerPixel() const override { return bpp == 1 ? 1 : 32; }

private:
    std::vector<uint32_t> m_scratch;
};

struct PenObject : Object
{
    PenObject() : Object(ObjectType::Pen) {}
    int style = 0; // PS_*
    int width = 1;
    COLORREF color = 0;
};

struct BrushObject : Object
{
    BrushObject() : Object(ObjectType::Brush) {}
    UINT style = 0; // BS_*
    COLORREF color = 0;
    int hatch = 0;
    // Pattern brushes: 8x8 pixels, and for a monochrome bitmap its bits.
    bool monochrome = false;
    uint32_t pattern[64] = {};
    uint8_t bits[8] = {};
};

struct RegionObject : Object
{
    RegionObject() : Object(ObjectType::Region) {}
    Region region;
};

struct FontFace; // FreeType state of a font, made on first drawing or measuring
void DestroyFontFace(FontFace* face);

struct FontObject : Object
{
    FontObject() : Object(ObjectType::Font) {}
    ~FontObject() override { DestroyFontFace(face); }
    LOGFONTW request{};
    std::string path;
    int faceIndex = 0;
    std::string family; // the matched face's family: where the line's layout starts
    bool loaded = false;
    bool readable = false;
    GdiFontBytes file;     // the whole file (FontFiles.h)
    GdiFontBytes faceFile; // the selected face as a font file: the file, or cut out of it
    bool collection = false;
    std::map<uint32_t, std::pair<size_t, size_t>> tables; // tag (big-endian) -> offset, length
    FontFace* face = nullptr;
};

struct IconObject : Object
{
    IconObject() : Object(ObjectType::Icon) {}
    bool isIcon = true;
    POINT hotSpot{};
    int width = 0;
    int height = 0;
    std::vector<uint32_t> color; // top-down, alpha in the top byte
    std::vector<uint8_t> mask;   // 1 where the screen shows through (AND mask), per pixel
    bool hasAlpha = false;
};

struct DcState
{
    FontObject* font = nullptr; // null: the stock font
    PenObject* pen = nullptr;
    BrushObject* brush = nullptr;
    BitmapObject* bitmap = nullptr; // memory DCs only
    std::optional<Region> clip;     // device coordinates
    int rop2 = 13;                  // R2_COPYPEN
    COLORREF text = 0;
    COLORREF background = 0xFFFFFF;
    int bkMode = 2; // OPAQUE
    POINT position{};
    int stretchMode = 1;
};

enum class DcKind
{
    Memory,
    Window,
    Screen,
    Printer,
};

// One line of text for a printer: glyphs of one face at em pixels per em, each at its pen
// offset (device pixels) along the baseline from (x, y), the line turned angle radians
// counter-clockwise about that point. Underlines are boxes of the unturned line.
// The glyphs of one face in a laid-out line, in the order they stand from left to right,
// with the characters they stand for: clusters are (bytes of text, glyphs) pairs in the
// text's order, their glyphs taken from the end when the run is right to left.
struct GlyphRun
{
    std::string fontPath;
    int faceIndex = 0;
    double em = 0;
    struct Glyph
    {
        unsigned index = 0;
        double x = 0; // from the line's origin on the baseline, pixels
        double y = 0; // below the baseline
    };
    std::vector<Glyph> glyphs;
    std::string text; // UTF-8
    std::vector<std::pair<int, int>> clusters;
    bool rightToLeft = false;
};

// One line as the printer draws it: its runs with their origin on the baseline at (x, y),
// turned by angle (radians, anticlockwise), and underlines (device boxes).
struct PrintedLine
{
    std::vector<GlyphRun> runs;
    double x = 0;
    double y = 0;
    double angle = 0;
    std::vector<RECT> underlines;
    COLORREF color = 0;
};

// What a printer DC draws on: the pages of a document, kept by the display side. Areas and
// boxes are in device pixels of the printable area; clip is what the DC may change. Calls
// come with Lock() held. Each answers false when nothing was drawn (no page is open, or the
// document failed).
class PrinterCanvas
{
public:
    virtual ~PrinterCanvas() = default;
    virtual bool FillArea(const Region& area, COLORREF color) = 0;
    // A picture of width x height pixels scaled into dest. row(y, out) writes its row y
    // (top-down) as width pixels 0x00RRGGBB into out, straight into the canvas's own copy.
    using ImageRows = std::function<void(int y, uint32_t* out)>;
    virtual bool PaintImage(const RECT& dest, int width, int height, const ImageRows& row,
                            const Region& clip) = 0;
    virtual bool ShowLine(const PrintedLine& line, const Region& clip) = 0;
    // The document steps (StartDocW ... AbortDoc of Print.h), called without Lock().
    virtual int Start(const std::wstring& title, const std::wstring& output) = 0;
    virtual int BeginPage() = 0;
    virtual int FinishPage() = 0;
    virtual int Finish() = 0;
    virtual void Abort() = 0;
};

struct DcObject
{
    DcKind kind = DcKind::Memory;
    // Window and screen DCs: the surface, and where the DC's (0, 0) lies on it.
    std::shared_ptr<Surface> surface;
    POINT origin{};
    // The part of the surface that the DC may draw on (device coordinates); none: all.
    std::optional<Region> limit;
    HWND window = nullptr;
    SIZE resolution{}; // HORZRES / VERTRES; 0: the surface's size
    // Printer DCs: the pages drawn on, the device's resolution, the paper's size and the
    // printable area's offset on it (device pixels).
    std::shared_ptr<PrinterCanvas> printer;
    SIZE logPixels{96, 96};
    SIZE physicalSize{};
    POINT physicalOffset{};
    DcState state;
    std::vector<DcState> saved;

    Surface* Target() const { return surface ? surface.get() : static_cast<Surface*>(state.bitmap); }
};

// A printer DC for the printer device with the settings devMode (a DEVMODEW, or null),
// as CreateDCW makes it (printing library, Print.h).
HDC MakePrinterDc(const wchar_t* device, const void* devMode);
// MakePrinterDc where the program links the printing library; otherwise null with
// ERROR_INVALID_PRINTER_NAME (display library).
HDC PrinterDc(const wchar_t* device, const void* devMode);

// Lookups that refuse unknown and freed handles.
DcObject* LiveDc(HDC hdc);
Object* LiveObject(HGDIOBJ object);
template <class T> T* Live(HGDIOBJ object, ObjectType type)
{
    Object* o = LiveObject(object);
    return o && o->type == type ? static_cast<T*>(o) : nullptr;
}
// Adds an object or a DC to the table; the handle.
HGDIOBJ AddObject(std::unique_ptr<Object> object);
HDC AddDc(std::unique_ptr<DcObject> dc);

// The stock font of a fresh DC: selectable, never deleted, without data.
Object* StockFont();
// Resolves a font request through fontconfig (GdiFont_posix.cpp).
bool ResolveFont(const LOGFONTW& request, FontObject& font);
// The fontconfig configuration the requests are resolved in; null before the first.
FcConfig* FontConfig();
// Reads the font file and the face's tables; false when they cannot be read.
bool LoadFontFile(FontObject& font);
// The font a DC draws with: its selected font, or the stock font resolved once.
FontObject* FontOf(DcObject& dc);

// The part of area (device coordinates) that the DC may change: inside its surface, its
// limit and its clip.
Region Visible(const DcObject& dc, const Region& area);
// Runs fn over a view of the visible region's box (box in device coordinates, the view's
// (0, 0) at its top-left), then hands the pixels back to the surface. False when the
// surface refused the access.
bool Access(DcObject& dc, const Region& visible,
            const std::function<void(const PixelView&, const RECT&)>& fn);

// The ROP2 fill of region (DC logical coordinates) with paint, through the DC's clip. A
// printer DC takes solid copies only; false when nothing could be drawn.
bool FillLogical(DcObject& dc, const Region& region, const Paint& paint, int rop2);
// The brush of a DC as the raster paints it.
Paint PaintOf(const DcObject& dc, const BrushObject* brush);
} // namespace snap::gdi
