// The resource compiler of the build: turns a resource list and its text sources into a C++
// source holding the resource table of a program (platform/win32/headless/detail/ResourceTable.h).
//
//   snap_resource_compiler <resources.txt> <output.cpp> <output.d>
//
// The list, one resource a line ("#" starts a comment; sources relative to the list's folder):
//   ICON <name> <file.draw> [language <id>]      pictures drawn from instructions
//   CURSOR <name> <file.draw> [language <id>]
//   BITMAP <name> <file.draw> [language <id>]
//   MENU <name> <file.menu> [language <id>]
//   DIALOG <name> <file.dialog> [language <id>]  an extended dialog template (DLGTEMPLATEEX)
//   WAVE <name> <file.wave> [language <id>]      a sound made from a description
//   STRINGTABLE <file.strings> [language <id>]
// A name is a number 1-65535 or a word of letters, digits and "_" (kept in upper case). The
// language defaults to 1033.
//
// Drawing instructions (.draw), painted in order, each over what is there:
//   canvas <w> <h>                 the coordinate space (required, first)
//   size <w> <h>                   an image to render, in pixels; several for an icon, one
//                                  for a cursor or bitmap; none: the canvas size
//   hotspot <x> <y>                a cursor's hot spot, in canvas units
//   fill <colour>
//   rect <x> <y> <w> <h> <colour>
//   ellipse <cx> <cy> <rx> <ry> <colour>
//   polygon <colour> <x1> <y1> <x2> <y2> <x3> <y3> ...   (even-odd rule)
// Colours are #RRGGBB, #RRGGBBAA or "transparent"; coordinates may have decimals. Each
// pixel averages 4 x 4 samples, so edges are smoothed the same on every build.
//
// Menus (.menu): POPUP "<text>" ... END, ITEM <id> "<text>", SEPARATOR; any nesting.
// Dialogs (.dialog), one word a line, in this order:
//   caption "<text>"
//   size <cx> <cy>                 in dialog units
//   style <style>                  optional; WS_POPUP|WS_CAPTION|WS_SYSMENU|DS_MODALFRAME if not
//   font <points> "<face>"         optional; adds DS_SETFONT (weight 400, not italic)
//   control <class> <id> "<text>" <x> <y> <cx> <cy> [<style>]   any number, in creation order
// A class is Button, Edit, Static, ListBox, ScrollBar or ComboBox (the predefined atoms) or a
// quoted class name; ids are 0-65535 (-1 is 65535, as for statics). A style is numbers
// (decimal or 0x hex) and names of WS_, DS_, BS_, ES_, SS_, LBS_ and CBS_ styles joined with
// "|"; controls always get WS_CHILD | WS_VISIBLE. A name after "~" takes its bits away
// ("~WS_VISIBLE": a control made hidden).
// Strings (.strings): <id> "<text>". Texts are UTF-8 with the escapes \" \\ \n \t.
// Sounds (.wave): rate <Hz>, bits <8|16>, then in order: noise <ms> <amplitude 0-1000>
// <seed> (a burst of noise fading linearly to silence), silence <ms>. Integer arithmetic
// only, so the bytes never depend on the machine.
//
// Errors name the file and line and end the compiler with status 1. The depfile lists every
// source read, so the build recompiles when one changes.
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
struct Failure : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

[[noreturn]] void Fail(const std::string& where, const std::string& what)
{
    throw Failure(where + ": " + what);
}

using Bytes = std::vector<uint8_t>;

void Put16(Bytes& b, uint32_t v)
{
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}

void Put32(Bytes& b, uint32_t v)
{
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

// UTF-8 to UTF-16LE, no terminator.
Bytes Utf16(const std::string& text, const std::string& where)
{
    Bytes out;
    for (size_t i = 0; i < text.size();)
    {
        const auto c = static_cast<unsigned char>(text[i]);
        uint32_t cp;
        size_t n;
        if (c < 0x80)
            cp = c, n = 1;
        else if ((c & 0xE0) == 0xC0)
            cp = c & 0x1F, n = 2;
        else if ((c & 0xF0) == 0xE0)
            cp = c & 0x0F, n = 3;
        else if ((c & 0xF8) == 0xF0)
            cp = c & 0x07, n = 4;
        else
            Fail(where, "text is not UTF-8");
        if (i + n > text.size())
            Fail(where, "text is not UTF-8");
        for (size_t k = 1; k < n; ++k)
        {
            const auto cc = static_cast<unsigned char>(text[i + k]);
            if ((cc & 0xC0) != 0x80)
                Fail(where, "text is not UTF-8");
            cp = (cp << 6) | (cc & 0x3F);
        }
        i += n;
        if (cp >= 0x10000)
        {
            cp -= 0x10000;
            Put16(out, 0xD800 + (cp >> 10));
            Put16(out, 0xDC00 + (cp & 0x3FF));
        }
        else
            Put16(out, cp);
    }
    return out;
}

// A source file read as lines, with words split at blanks and quoted texts kept whole. "#"
// starts a comment, except where it begins a colour (#RRGGBB) after the first word.
struct Line
{
    std::string where;
    std::vector<std::string> words;
    std::vector<bool> quoted;
};

std::vector<Line> ReadLines(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        Fail(path, "cannot be read");
    std::vector<Line> lines;
    std::string text;
    for (int number = 1; std::getline(in, text); ++number)
    {
        Line line;
        line.where = path + ":" + std::to_string(number);
        for (size_t i = 0; i < text.size();)
        {
            const char c = text[i];
            if (c == ' ' || c == '\t' || c == '\r')
                ++i;
            else if (c == '#' && (line.words.empty() || i + 1 == text.size() ||
                                  !std::isxdigit(static_cast<unsigned char>(text[i + 1]))))
                break; // a comment; "#" followed by a hex digit after the first word is a colour
            else if (c == '"')
            {
                std::string word;
                ++i;
                bool closed = false;
                while (i < text.size())
                {
                    const char d = text[i++];
                    if (d == '"')
                    {
                        closed = true;
                        break;
                    }
                    if (d == '\\' && i < text.size())
                    {
                        const char e = text[i++];
                        word += e == 'n' ? '\n' : e == 't' ? '\t' : e;
                        if (e != 'n' && e != 't' && e != '"' && e != '\\')
                            Fail(line.where, std::string("unknown escape \\") + e);
                    }
                    else
                        word += d;
                }
                if (!closed)
                    Fail(line.where, "text without its closing quote");
                line.words.push_back(word);
                line.quoted.push_back(true);
            }
            else
            {
                size_t end = text.find_first_of(" \t\r\"", i);
                if (end == std::string::npos)
                    end = text.size();
                line.words.push_back(text.substr(i, end - i));
                line.quoted.push_back(false);
                i = end;
            }
        }
        if (!line.words.empty())
            lines.push_back(std::move(line));
    }
    return lines;
}

long Integer(const Line& line, size_t index, long low, long high)
{
    if (index >= line.words.size())
        Fail(line.where, "a number is missing");
    const std::string& w = line.words[index];
    char* end = nullptr;
    const long v = std::strtol(w.c_str(), &end, 10);
    if (w.empty() || *end || v < low || v > high)
        Fail(line.where,
             "'" + w + "' is not a number from " + std::to_string(low) + " to " + std::to_string(high));
    return v;
}

double Number(const Line& line, size_t index)
{
    if (index >= line.words.size())
        Fail(line.where, "a coordinate is missing");
    const std::string& w = line.words[index];
    char* end = nullptr;
    const double v = std::strtod(w.c_str(), &end);
    if (w.empty() || *end || !std::isfinite(v) || std::fabs(v) > 1e6)
        Fail(line.where, "'" + w + "' is not a coordinate");
    return v;
}

// ---- pictures ----

struct Rgba
{
    double r = 0, g = 0, b = 0, a = 0; // straight colour, 0-1
};

Rgba Colour(const Line& line, size_t index)
{
    if (index >= line.words.size())
        Fail(line.where, "a colour is missing");
    const std::string& w = line.words[index];
    if (w == "transparent")
        return Rgba{};
    if ((w.size() != 7 && w.size() != 9) || w[0] != '#' ||
        w.find_first_not_of("0123456789abcdefABCDEF", 1) != std::string::npos)
        Fail(line.where, "'" + w + "' is not a colour (#RRGGBB, #RRGGBBAA or transparent)");
    auto byte = [&](size_t at) { return std::stoi(w.substr(at, 2), nullptr, 16) / 255.0; };
    return Rgba{byte(1), byte(3), byte(5), w.size() == 9 ? byte(7) : 1.0};
}

struct Shape
{
    enum Kind
    {
        Fill,
        Rect,
        Ellipse,
        Polygon
    } kind;
    Rgba colour;
    std::vector<double> v;

    bool Covers(double x, double y) const
    {
        switch (kind)
        {
        case Fill:
            return true;
        case Rect:
            return x >= v[0] && x < v[0] + v[2] && y >= v[1] && y < v[1] + v[3];
        case Ellipse:
        {
            const double dx = (x - v[0]) / v[2], dy = (y - v[1]) / v[3];
            return dx * dx + dy * dy <= 1.0;
        }
        case Polygon:
        {
            bool inside = false;
            const size_t n = v.size() / 2;
            for (size_t i = 0, j = n - 1; i < n; j = i++)
            {
                const double xi = v[2 * i], yi = v[2 * i + 1], xj = v[2 * j], yj = v[2 * j + 1];
                if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi)
                    inside = !inside;
            }
            return inside;
        }
        }
        return false;
    }
};

struct Image
{
    int width = 0, height = 0, hotX = 0, hotY = 0;
    Bytes rgba; // straight, top-down
};

struct Drawing
{
    double canvasW = 0, canvasH = 0;
    std::vector<std::pair<int, int>> sizes;
    bool hasHotspot = false;
    double hotX = 0, hotY = 0;
    std::vector<Shape> shapes;
};

Drawing ReadDrawing(const std::string& path)
{
    Drawing d;
    for (const Line& line : ReadLines(path))
    {
        const std::string& op = line.words[0];
        auto count = [&](size_t n)
        {
            if (line.words.size() != n)
                Fail(line.where, "'" + op + "' takes " + std::to_string(n - 1) + " values");
        };
        if (op != "canvas" && d.canvasW == 0)
            Fail(line.where, "the drawing must start with 'canvas <width> <height>'");
        if (op == "canvas")
        {
            count(3);
            d.canvasW = double(Integer(line, 1, 1, 1024));
            d.canvasH = double(Integer(line, 2, 1, 1024));
        }
        else if (op == "size")
        {
            count(3);
            d.sizes.emplace_back(int(Integer(line, 1, 1, 256)), int(Integer(line, 2, 1, 256)));
        }
        else if (op == "hotspot")
        {
            count(3);
            d.hasHotspot = true;
            d.hotX = Number(line, 1);
            d.hotY = Number(line, 2);
            if (d.hotX < 0 || d.hotY < 0 || d.hotX >= d.canvasW || d.hotY >= d.canvasH)
                Fail(line.where, "the hot spot lies outside the canvas");
        }
        else if (op == "fill")
        {
            count(2);
            d.shapes.push_back({Shape::Fill, Colour(line, 1), {}});
        }
        else if (op == "rect" || op == "ellipse")
        {
            count(6);
            Shape s{op == "rect" ? Shape::Rect : Shape::Ellipse, Colour(line, 5), {}};
            for (size_t i = 1; i <= 4; ++i)
                s.v.push_back(Number(line, i));
            if (s.v[2] <= 0 || s.v[3] <= 0)
                Fail(line.where, "width and height (or radii) must be above 0");
            d.shapes.push_back(s);
        }
        else if (op == "polygon")
        {
            if (line.words.size() < 8 || line.words.size() % 2 != 0)
                Fail(line.where, "a polygon takes a colour and at least three points");
            Shape s{Shape::Polygon, Colour(line, 1), {}};
            for (size_t i = 2; i < line.words.size(); ++i)
                s.v.push_back(Number(line, i));
            d.shapes.push_back(s);
        }
        else
            Fail(line.where, "unknown instruction '" + op + "'");
    }
    if (d.canvasW == 0)
        Fail(path, "the drawing is empty");
    if (d.sizes.empty())
        d.sizes.emplace_back(int(d.canvasW), int(d.canvasH));
    return d;
}

long Round(double v)
{
    return std::lround(v);
}

Image Render(const Drawing& d, int width, int height)
{
    constexpr int kSamples = 4;
    Image img;
    img.width = width;
    img.height = height;
    if (d.hasHotspot)
    {
        img.hotX = int(d.hotX * width / d.canvasW);
        img.hotY = int(d.hotY * height / d.canvasH);
    }
    img.rgba.reserve(size_t(width) * height * 4);
    for (int py = 0; py < height; ++py)
        for (int px = 0; px < width; ++px)
        {
            double r = 0, g = 0, b = 0, a = 0; // premultiplied sums
            for (int sy = 0; sy < kSamples; ++sy)
                for (int sx = 0; sx < kSamples; ++sx)
                {
                    const double x = (px + (sx + 0.5) / kSamples) * d.canvasW / width;
                    const double y = (py + (sy + 0.5) / kSamples) * d.canvasH / height;
                    Rgba c; // premultiplied during compositing
                    for (const Shape& s : d.shapes)
                        if (s.Covers(x, y))
                        {
                            const double k = 1 - s.colour.a;
                            c.r = s.colour.r * s.colour.a + c.r * k;
                            c.g = s.colour.g * s.colour.a + c.g * k;
                            c.b = s.colour.b * s.colour.a + c.b * k;
                            c.a = s.colour.a + c.a * k;
                        }
                    r += c.r, g += c.g, b += c.b, a += c.a;
                }
            const double n = kSamples * kSamples;
            const long alpha = Round(a / n * 255);
            auto channel = [&](double sum)
            { return uint8_t(alpha ? std::clamp(Round(sum / a * 255), 0L, 255L) : 0); };
            img.rgba.push_back(channel(r));
            img.rgba.push_back(channel(g));
            img.rgba.push_back(channel(b));
            img.rgba.push_back(uint8_t(alpha));
        }
    return img;
}

// BITMAPINFOHEADER of a 32-bit icon or cursor image (height doubled for the mask).
Bytes IconImage(const Image& img)
{
    const uint32_t maskStride = ((uint32_t(img.width) + 31) / 32) * 4;
    Bytes b;
    Put32(b, 40);
    Put32(b, uint32_t(img.width));
    Put32(b, uint32_t(img.height) * 2);
    Put16(b, 1);
    Put16(b, 32);
    Put32(b, 0);
    Put32(b, uint32_t(img.width) * img.height * 4 + maskStride * img.height);
    for (int i = 0; i < 4; ++i)
        Put32(b, 0);
    for (int y = img.height - 1; y >= 0; --y)
        for (int x = 0; x < img.width; ++x)
        {
            const uint8_t* p = &img.rgba[(size_t(y) * img.width + x) * 4];
            b.insert(b.end(), {p[2], p[1], p[0], p[3]});
        }
    // AND mask: a set bit where the pixel is fully transparent.
    for (int y = img.height - 1; y >= 0; --y)
    {
        Bytes row(maskStride, 0);
        for (int x = 0; x < img.width; ++x)
            if (img.rgba[(size_t(y) * img.width + x) * 4 + 3] == 0)
                row[size_t(x) / 8] |= uint8_t(0x80 >> (x % 8));
        b.insert(b.end(), row.begin(), row.end());
    }
    return b;
}

// An .ico (type 1) or .cur (type 2) file of the images.
Bytes IconFile(const std::vector<Image>& images, bool cursor)
{
    Bytes b;
    Put16(b, 0);
    Put16(b, cursor ? 2 : 1);
    Put16(b, uint32_t(images.size()));
    std::vector<Bytes> bodies;
    for (const Image& img : images)
        bodies.push_back(IconImage(img));
    uint32_t offset = 6 + 16 * uint32_t(images.size());
    for (size_t i = 0; i < images.size(); ++i)
    {
        const Image& img = images[i];
        b.push_back(uint8_t(img.width == 256 ? 0 : img.width));
        b.push_back(uint8_t(img.height == 256 ? 0 : img.height));
        b.push_back(0); // colour count
        b.push_back(0);
        Put16(b, cursor ? uint32_t(img.hotX) : 1);  // planes, or the hot spot's x
        Put16(b, cursor ? uint32_t(img.hotY) : 32); // bits, or the hot spot's y
        Put32(b, uint32_t(bodies[i].size()));
        Put32(b, offset);
        offset += uint32_t(bodies[i].size());
    }
    for (const Bytes& body : bodies)
        b.insert(b.end(), body.begin(), body.end());
    return b;
}

// A packed DIB: BITMAPINFOHEADER, then 24-bit rows bottom-up, each padded to 4 bytes.
Bytes PackedDib(const Image& img, const std::string& where)
{
    const uint32_t stride = (uint32_t(img.width) * 3 + 3) & ~3u;
    Bytes b;
    Put32(b, 40);
    Put32(b, uint32_t(img.width));
    Put32(b, uint32_t(img.height));
    Put16(b, 1);
    Put16(b, 24);
    Put32(b, 0);
    Put32(b, stride * img.height);
    for (int i = 0; i < 4; ++i)
        Put32(b, 0);
    for (int y = img.height - 1; y >= 0; --y)
    {
        for (int x = 0; x < img.width; ++x)
        {
            const uint8_t* p = &img.rgba[(size_t(y) * img.width + x) * 4];
            if (p[3] != 255)
                Fail(where, "a bitmap must be opaque everywhere");
            b.insert(b.end(), {p[2], p[1], p[0]});
        }
        b.resize(b.size() + stride - uint32_t(img.width) * 3, 0);
    }
    return b;
}

// ---- menus, strings, sounds ----

void MenuLevel(const std::vector<Line>& lines, size_t& i, bool top, Bytes& out, const std::string& path)
{
    struct Item
    {
        Bytes head; // option placeholder filled below
        Bytes rest;
        bool popup;
    };
    std::vector<Item> items;
    while (i < lines.size())
    {
        const Line& line = lines[i++];
        const std::string& op = line.words[0];
        if (op == "END")
        {
            if (top)
                Fail(line.where, "END without its POPUP");
            if (line.words.size() != 1)
                Fail(line.where, "END takes nothing");
            break;
        }
        Item item{{}, {}, false};
        if (op == "ITEM")
        {
            if (line.words.size() != 3 || !line.quoted[2])
                Fail(line.where, "ITEM takes an id and a quoted text");
            Put16(item.rest, uint32_t(Integer(line, 1, 1, 65535)));
            const Bytes text = Utf16(line.words[2], line.where);
            item.rest.insert(item.rest.end(), text.begin(), text.end());
            Put16(item.rest, 0);
        }
        else if (op == "SEPARATOR")
        {
            if (line.words.size() != 1)
                Fail(line.where, "SEPARATOR takes nothing");
            Put16(item.rest, 0);
            Put16(item.rest, 0);
        }
        else if (op == "POPUP")
        {
            if (line.words.size() != 2 || !line.quoted[1])
                Fail(line.where, "POPUP takes a quoted text");
            item.popup = true;
            const Bytes text = Utf16(line.words[1], line.where);
            item.rest.insert(item.rest.end(), text.begin(), text.end());
            Put16(item.rest, 0);
            const size_t start = i;
            MenuLevel(lines, i, false, item.rest, path);
            if (i == start || lines[i - 1].words[0] != "END")
                Fail(line.where, "POPUP without its END");
        }
        else
            Fail(line.where, "unknown menu word '" + op + "' (POPUP, ITEM, SEPARATOR, END)");
        items.push_back(std::move(item));
    }
    if (items.empty())
        Fail(path, "a menu level without items");
    for (size_t k = 0; k < items.size(); ++k)
    {
        const uint32_t option = (items[k].popup ? 0x10u : 0u) | (k + 1 == items.size() ? 0x80u : 0u);
        Put16(out, option);
        out.insert(out.end(), items[k].rest.begin(), items[k].rest.end());
    }
}

Bytes MenuTemplate(const std::string& path)
{
    const std::vector<Line> lines = ReadLines(path);
    Bytes out;
    Put16(out, 0); // version
    Put16(out, 0); // offset of the items after the header
    size_t i = 0;
    MenuLevel(lines, i, true, out, path);
    return out;
}

// ---- dialogs ----

uint32_t StyleWord(const Line& line, size_t index, uint32_t* removed = nullptr)
{
    static const std::map<std::string, uint32_t> names = {
        {"WS_POPUP", 0x80000000},      {"WS_CHILD", 0x40000000},
        {"WS_VISIBLE", 0x10000000},    {"WS_DISABLED", 0x08000000},
        {"WS_CAPTION", 0x00C00000},    {"WS_BORDER", 0x00800000},
        {"WS_DLGFRAME", 0x00400000},   {"WS_VSCROLL", 0x00200000},
        {"WS_HSCROLL", 0x00100000},    {"WS_SYSMENU", 0x00080000},
        {"WS_THICKFRAME", 0x00040000}, {"WS_GROUP", 0x00020000},
        {"WS_TABSTOP", 0x00010000},    {"DS_FIXEDSYS", 0x0008},
        {"DS_SETFONT", 0x0040},        {"DS_MODALFRAME", 0x0080},
        {"DS_CENTER", 0x0800},         {"BS_PUSHBUTTON", 0x0000},
        {"BS_DEFPUSHBUTTON", 0x0001},  {"BS_CHECKBOX", 0x0002},
        {"BS_AUTOCHECKBOX", 0x0003},   {"BS_RADIOBUTTON", 0x0004},
        {"BS_3STATE", 0x0005},         {"BS_AUTO3STATE", 0x0006},
        {"BS_GROUPBOX", 0x0007},       {"BS_AUTORADIOBUTTON", 0x0009},
        {"BS_LEFTTEXT", 0x0020},       {"ES_LEFT", 0x0000},
        {"ES_MULTILINE", 0x0004},      {"ES_PASSWORD", 0x0020},
        {"ES_AUTOVSCROLL", 0x0040},    {"ES_AUTOHSCROLL", 0x0080},
        {"ES_READONLY", 0x0800},       {"ES_WANTRETURN", 0x1000},
        {"ES_NUMBER", 0x2000},         {"SS_ICON", 0x0003},
        {"SS_ETCHEDHORZ", 0x0010},     {"SS_CENTERIMAGE", 0x0200},
        {"SS_LEFT", 0x0000},           {"SS_CENTER", 0x0001},
        {"SS_RIGHT", 0x0002},          {"SS_BLACKFRAME", 0x0007},
        {"SS_GRAYFRAME", 0x0008},      {"SS_WHITEFRAME", 0x0009},
        {"SS_BITMAP", 0x000E},         {"SS_ETCHEDFRAME", 0x0012},
        {"SS_NOPREFIX", 0x0080},       {"LBS_NOTIFY", 0x0001},
        {"LBS_HASSTRINGS", 0x0040},    {"LBS_NOINTEGRALHEIGHT", 0x0100},
        {"CBS_DROPDOWN", 0x0002},      {"CBS_DROPDOWNLIST", 0x0003},
        {"CBS_SORT", 0x0100},
    };
    if (index >= line.words.size() || line.quoted[index])
        Fail(line.where, "a style is missing");
    const std::string& w = line.words[index];
    uint32_t style = 0;
    size_t at = 0;
    for (;;)
    {
        const size_t bar = w.find('|', at);
        const std::string part = w.substr(at, bar == std::string::npos ? std::string::npos : bar - at);
        const bool taken = removed && !part.empty() && part[0] == '~';
        if (const auto known = names.find(taken ? part.substr(1) : part); known != names.end())
            (taken ? *removed : style) |= known->second;
        else
        {
            char* end = nullptr;
            const unsigned long v = std::strtoul(part.c_str(), &end, 0);
            if (part.empty() || !std::isdigit(static_cast<unsigned char>(part[0])) || *end ||
                v > 0xFFFFFFFFul)
                Fail(line.where, "'" + part +
                                     "' is not a style (a number or a WS_, DS_, BS_, ES_, SS_, LBS_ or "
                                     "CBS_ name)");
            style |= uint32_t(v);
        }
        if (bar == std::string::npos)
            return style;
        at = bar + 1;
    }
}

void PutText(Bytes& out, const std::string& text, const std::string& where)
{
    const Bytes units = Utf16(text, where);
    out.insert(out.end(), units.begin(), units.end());
    Put16(out, 0);
}

Bytes DialogTemplate(const std::string& path)
{
    const std::vector<Line> lines = ReadLines(path);
    std::string caption, face;
    bool hasCaption = false, hasSize = false, hasFont = false;
    long cx = 0, cy = 0, points = 0;
    uint32_t style = 0x80000000 | 0x00C00000 | 0x00080000 | 0x0080;
    Bytes entries;
    uint32_t count = 0;
    auto expect = [](const Line& line, bool ok, const std::string& form)
    {
        if (!ok)
            Fail(line.where, form);
    };
    for (const Line& line : lines)
    {
        const std::string& op = line.words[0];
        const size_t n = line.words.size();
        if (op != "control" && count)
            Fail(line.where, "'" + op + "' must come before the controls");
        if (op == "caption")
        {
            expect(line, n == 2 && line.quoted[1], "caption takes a quoted text");
            caption = line.words[1];
            hasCaption = true;
        }
        else if (op == "size")
        {
            expect(line, n == 3, "size takes <cx> <cy>");
            cx = Integer(line, 1, 1, 32767);
            cy = Integer(line, 2, 1, 32767);
            hasSize = true;
        }
        else if (op == "style")
        {
            expect(line, n == 2, "style takes one style");
            style = StyleWord(line, 1);
        }
        else if (op == "font")
        {
            expect(line, n == 3 && line.quoted[2], "font takes <points> \"<face>\"");
            points = Integer(line, 1, 1, 72);
            face = line.words[2];
            hasFont = true;
        }
        else if (op == "control")
        {
            expect(line, (n == 8 || n == 9) && line.quoted[3],
                   "control takes <class> <id> \"<text>\" <x> <y> <cx> <cy> [<style>]");
            if (count == 65535)
                Fail(line.where, "too many controls");
            static const std::map<std::string, uint32_t> atoms = {{"Button", 0x80},    {"Edit", 0x81},
                                                                  {"Static", 0x82},    {"ListBox", 0x83},
                                                                  {"ScrollBar", 0x84}, {"ComboBox", 0x85}};
            const auto atom = atoms.find(line.words[1]);
            if (!line.quoted[1] && atom == atoms.end())
                Fail(line.where,
                     "'" + line.words[1] +
                         "' is not a class (Button, Edit, Static, ListBox, ScrollBar, ComboBox or "
                         "a quoted name)");
            if (line.quoted[1] && line.words[1].empty())
                Fail(line.where, "a class name is empty");
            const long id = line.words[2] == "-1" ? 65535 : Integer(line, 2, 0, 65535);
            while (entries.size() % 4)
                entries.push_back(0);
            Put32(entries, 0); // help id
            Put32(entries, 0); // extended style
            uint32_t removed = 0;
            const uint32_t given = n == 9 ? StyleWord(line, 8, &removed) : 0;
            Put32(entries, (0x40000000 | 0x10000000 | given) & ~removed);
            for (size_t k = 4; k < 8; ++k)
                Put16(entries, uint32_t(uint16_t(int16_t(Integer(line, k, -32768, 32767)))));
            Put32(entries, uint32_t(id));
            if (line.quoted[1])
                PutText(entries, line.words[1], line.where);
            else
            {
                Put16(entries, 0xFFFF);
                Put16(entries, atom->second);
            }
            PutText(entries, line.words[3], line.where);
            Put16(entries, 0); // no creation data
            ++count;
        }
        else
            Fail(line.where, "unknown dialog word '" + op + "' (caption, size, style, font, control)");
    }
    if (!hasCaption || !hasSize)
        Fail(path, "a dialog needs its caption and size");
    if (hasFont)
        style |= 0x0040;
    Bytes out;
    Put16(out, 1);      // version
    Put16(out, 0xFFFF); // signature
    Put32(out, 0);      // help id
    Put32(out, 0);      // extended style
    Put32(out, style);
    Put16(out, count);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, uint32_t(cx));
    Put16(out, uint32_t(cy));
    Put16(out, 0); // no menu
    Put16(out, 0); // the dialog class
    PutText(out, caption, path);
    if (style & 0x0040)
    {
        Put16(out, uint32_t(points ? points : 8));
        Put16(out, 400);
        out.push_back(0); // not italic
        out.push_back(0); // character set
        PutText(out, hasFont ? face : "MS Shell Dlg", path);
    }
    // Entries are aligned from the template's start; they were padded from their own start,
    // so the header is padded to a multiple of 4 too.
    while (!entries.empty() && out.size() % 4)
        out.push_back(0);
    out.insert(out.end(), entries.begin(), entries.end());
    return out;
}

// Blocks of 16 strings by block id (id / 16 + 1).
std::map<uint32_t, std::array<Bytes, 16>> StringBlocks(const std::string& path)
{
    std::map<uint32_t, std::array<Bytes, 16>> blocks;
    std::map<long, std::string> seen;
    for (const Line& line : ReadLines(path))
    {
        if (line.words.size() != 2 || !line.quoted[1])
            Fail(line.where, "a string is '<id> \"<text>\"'");
        const long id = Integer(line, 0, 0, 65535);
        if (!seen.emplace(id, line.where).second)
            Fail(line.where, "string " + std::to_string(id) + " is already given at " + seen[id]);
        Bytes text = Utf16(line.words[1], line.where);
        if (text.empty())
            Fail(line.where, "an empty string is the same as none: leave it out");
        if (text.size() / 2 > 65535)
            Fail(line.where, "the string is too long");
        blocks[uint32_t(id / 16 + 1)][size_t(id % 16)] = std::move(text);
    }
    return blocks;
}

Bytes StringBlock(const std::array<Bytes, 16>& strings)
{
    Bytes b;
    for (const Bytes& s : strings)
    {
        Put16(b, uint32_t(s.size() / 2));
        b.insert(b.end(), s.begin(), s.end());
    }
    return b;
}

Bytes Wave(const std::string& path)
{
    long rate = 0, bits = 0;
    std::vector<int32_t> samples;
    for (const Line& line : ReadLines(path))
    {
        const std::string& op = line.words[0];
        if (op == "rate")
            rate = Integer(line, 1, 8000, 96000);
        else if (op == "bits")
        {
            bits = Integer(line, 1, 8, 16);
            if (bits != 8 && bits != 16)
                Fail(line.where, "bits are 8 or 16");
        }
        else if (op == "noise" || op == "silence")
        {
            if (!rate)
                Fail(line.where, "'rate' must come first");
            const long ms = Integer(line, 1, 1, 10000);
            const int64_t n = int64_t(rate) * ms / 1000;
            if (op == "silence")
            {
                if (line.words.size() != 2)
                    Fail(line.where, "silence takes its length in ms");
                samples.insert(samples.end(), size_t(n), 0);
                continue;
            }
            if (line.words.size() != 4)
                Fail(line.where, "noise takes its length in ms, amplitude (0-1000) and seed");
            const int64_t amplitude = Integer(line, 2, 0, 1000);
            uint32_t state = uint32_t(Integer(line, 3, 1, 2147483647));
            for (int64_t i = 0; i < n; ++i)
            {
                state ^= state << 13;
                state ^= state >> 17;
                state ^= state << 5;
                const int64_t v = int64_t(state >> 16) - 32768;
                samples.push_back(int32_t(v * amplitude * (n - i) / (1000 * n)));
            }
        }
        else
            Fail(line.where, "unknown sound word '" + op + "' (rate, bits, noise, silence)");
    }
    if (!rate || !bits || samples.empty())
        Fail(path, "a sound needs rate, bits and at least one part");
    const uint32_t bytesPerSample = uint32_t(bits / 8);
    const uint32_t dataSize = uint32_t(samples.size()) * bytesPerSample;
    Bytes b = {'R', 'I', 'F', 'F'};
    Put32(b, 36 + dataSize + (dataSize & 1));
    b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    Put32(b, 16);
    Put16(b, 1); // PCM
    Put16(b, 1); // mono
    Put32(b, uint32_t(rate));
    Put32(b, uint32_t(rate) * bytesPerSample);
    Put16(b, bytesPerSample);
    Put16(b, uint32_t(bits));
    b.insert(b.end(), {'d', 'a', 't', 'a'});
    Put32(b, dataSize);
    for (int32_t s : samples)
    {
        if (bits == 16)
            Put16(b, uint32_t(uint16_t(int16_t(s))));
        else
            b.push_back(uint8_t((s >> 8) + 128));
    }
    if (dataSize & 1)
        b.push_back(0);
    return b;
}

// ---- the list and the output ----

struct Resource
{
    uint16_t typeId = 0;
    std::string typeName;
    uint16_t nameId = 0;
    std::string name;
    uint16_t language = 1033;
    Bytes data;
    std::vector<Image> pictures;
    std::string where;
};

void ParseName(const Line& line, const std::string& word, Resource& r)
{
    if (!word.empty() && word.find_first_not_of("0123456789") == std::string::npos)
    {
        r.nameId = uint16_t(Integer(line, 1, 1, 65535));
        return;
    }
    if (word.empty() ||
        word.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_") !=
            std::string::npos)
        Fail(line.where, "'" + word + "' is not a resource name (a number, or letters, digits and _)");
    for (char c : word)
        r.name += char(std::toupper(static_cast<unsigned char>(c)));
}

std::string Folder(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

std::string WideLiteral(const std::string& ascii)
{
    return "L\"" + ascii + "\"";
}

void WriteBytes(std::ostream& out, const std::string& name, const Bytes& bytes)
{
    out << "alignas(4) const uint8_t " << name << "[] = {";
    for (size_t i = 0; i < bytes.size(); ++i)
    {
        if (i % 24 == 0)
            out << "\n    ";
        out << unsigned(bytes[i]) << ",";
    }
    if (bytes.empty())
        out << "0";
    out << "\n};\n";
}

int Run(const std::string& listPath, const std::string& outPath, const std::string& depPath)
{
    std::vector<std::string> sources = {listPath};
    std::vector<Resource> resources;
    const std::string base = Folder(listPath);
    for (const Line& line : ReadLines(listPath))
    {
        const std::string& kind = line.words[0];
        const bool table = kind == "STRINGTABLE";
        const size_t sourceAt = table ? 1 : 2;
        if (line.words.size() != sourceAt + 1 && line.words.size() != sourceAt + 3)
            Fail(line.where,
                 table ? "STRINGTABLE <file> [language <id>]" : kind + " <name> <file> [language <id>]");
        uint16_t language = 1033;
        if (line.words.size() == sourceAt + 3)
        {
            if (line.words[sourceAt + 1] != "language")
                Fail(line.where, "expected 'language <id>'");
            language = uint16_t(Integer(line, sourceAt + 2, 0, 65535));
        }
        const std::string source = base + "/" + line.words[sourceAt];
        sources.push_back(source);
        if (table)
        {
            for (const auto& [block, strings] : StringBlocks(source))
            {
                Resource r;
                r.typeId = 6;
                r.nameId = uint16_t(block);
                r.language = language;
                r.data = StringBlock(strings);
                r.where = line.where;
                resources.push_back(std::move(r));
            }
            continue;
        }
        Resource r;
        r.language = language;
        r.where = line.where;
        ParseName(line, line.words[1], r);
        if (kind == "ICON" || kind == "CURSOR" || kind == "BITMAP")
        {
            const Drawing d = ReadDrawing(source);
            if (kind != "ICON" && d.sizes.size() != 1)
                Fail(source, "a " + kind + " has one size");
            if (kind == "CURSOR" && !d.hasHotspot)
                Fail(source, "a cursor needs its hotspot");
            for (const auto& [w, h] : d.sizes)
                r.pictures.push_back(Render(d, w, h));
            if (kind == "ICON")
                r.typeId = 14, r.data = IconFile(r.pictures, false);
            else if (kind == "CURSOR")
                r.typeId = 12, r.data = IconFile(r.pictures, true);
            else
                r.typeId = 2, r.data = PackedDib(r.pictures[0], source);
        }
        else if (kind == "MENU")
            r.typeId = 4, r.data = MenuTemplate(source);
        else if (kind == "DIALOG")
            r.typeId = 5, r.data = DialogTemplate(source);
        else if (kind == "WAVE")
            r.typeName = "WAVE", r.data = Wave(source);
        else
            Fail(line.where,
                 "unknown kind '" + kind + "' (ICON, CURSOR, BITMAP, MENU, DIALOG, WAVE, STRINGTABLE)");
        resources.push_back(std::move(r));
    }
    for (size_t i = 0; i < resources.size(); ++i)
        for (size_t j = 0; j < i; ++j)
        {
            const Resource &a = resources[i], &b = resources[j];
            if (a.typeId == b.typeId && a.typeName == b.typeName && a.nameId == b.nameId &&
                a.name == b.name && a.language == b.language)
                Fail(a.where, "the same resource is already given at " + b.where);
        }

    std::ostringstream out;
    out << "// Generated by snap_resource_compiler from " << listPath << ". Do not edit.\n"
        << "#include \"platform/win32/headless/detail/ResourceTable.h\"\n\nnamespace\n{\n";
    for (size_t i = 0; i < resources.size(); ++i)
    {
        const Resource& r = resources[i];
        WriteBytes(out, "kData" + std::to_string(i), r.data);
        for (size_t k = 0; k < r.pictures.size(); ++k)
            WriteBytes(out, "kPixels" + std::to_string(i) + "_" + std::to_string(k), r.pictures[k].rgba);
        if (!r.pictures.empty())
        {
            out << "const snap::resource::Picture kPictures" << i << "[] = {\n";
            for (size_t k = 0; k < r.pictures.size(); ++k)
            {
                const Image& p = r.pictures[k];
                out << "    {" << p.width << ", " << p.height << ", " << p.hotX << ", " << p.hotY
                    << ", kPixels" << i << "_" << k << "},\n";
            }
            out << "};\n";
        }
    }
    out << "const snap::resource::Entry kEntries[] = {\n";
    for (size_t i = 0; i < resources.size(); ++i)
    {
        const Resource& r = resources[i];
        out << "    {" << r.typeId << ", " << (r.typeName.empty() ? "nullptr" : WideLiteral(r.typeName))
            << ", " << r.nameId << ", " << (r.name.empty() ? "nullptr" : WideLiteral(r.name)) << ", "
            << r.language << ", kData" << i << ", " << r.data.size() << ", "
            << (r.pictures.empty() ? "nullptr" : "kPictures" + std::to_string(i)) << ", " << r.pictures.size()
            << "},\n";
    }
    if (resources.empty())
        out << "    {0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0},\n";
    out << "};\nconst snap::resource::Table kTable{kEntries, " << resources.size() << "};\n"
        << "[[maybe_unused]] const bool kRegistered = snap::resource::RegisterProgramResources(&kTable);\n"
        << "} // namespace\n";

    // Written only when it changed, so that an unchanged table is not compiled again.
    std::ifstream old(outPath, std::ios::binary);
    const std::string before((std::istreambuf_iterator<char>(old)), std::istreambuf_iterator<char>());
    if (before != out.str())
    {
        std::ofstream file(outPath, std::ios::binary | std::ios::trunc);
        file << out.str();
        if (!file.flush())
            Fail(outPath, "cannot be written");
    }
    std::ofstream dep(depPath, std::ios::binary | std::ios::trunc);
    auto escaped = [](const std::string& p)
    {
        std::string e;
        for (char c : p)
            e += c == ' ' ? std::string("\\ ") : std::string(1, c);
        return e;
    };
    dep << escaped(outPath) << ":";
    for (const std::string& s : sources)
        dep << " " << escaped(s);
    dep << "\n";
    if (!dep.flush())
        Fail(depPath, "cannot be written");
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 4)
    {
        std::fprintf(stderr, "usage: snap_resource_compiler <resources.txt> <output.cpp> <output.d>\n");
        return 2;
    }
    try
    {
        return Run(argv[1], argv[2], argv[3]);
    }
    catch (const Failure& e)
    {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
