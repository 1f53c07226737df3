// Font choice: a Windows font request (LOGFONTW) becomes a font registered in the PDF
// document being built: a standard-14 font (mode 2), a simple TrueType font naming the
// system font (mode 16), an embedded composite font of the system font's TrueType data
// (modes 1 and 64), or, for any other mode, the first of these that works in the order
// PreferEmbeddedFont asks for.
//
// A derived class supplies the document's font export (GetFontExport, never null while
// fonts are chosen), hears every choice (OnFontChosen with the request and the result
// code: 0 found by an explicit mode or on the automatic first pass, 1 nothing found, 2
// found on the second pass by embedding, 3 found on the second pass as a standard-14 or
// simple TrueType font) and tells the automatic mode what it prefers (0: standard-14 and
// simple TrueType first).
//
// Results: FONT_INFO with the resource name (empty, and kind 0, when no font was made),
// descent and underline values as fractions of the line height (descent and thickness
// never negative). No exception leaves the creator; nothing is shown or logged.
// State: none between calls. Threads: the one that builds the document. Constructing a
// creator installs the font library's factory into the writer (InstallPdfFontFactory).
#pragma once

#include "pdf/writer/PdfExport.h"

#include <string>

struct tagLOGFONTW;
typedef tagLOGFONTW LOGFONTW;

namespace PDFExport
{
class CPdfFontCreator
{
public:
    struct FONT_INFO
    {
        virtual ~FONT_INFO() = default;
        std::string name;
        double descent = 0.0;
        double underlinePosition = 0.0;
        double underlineThickness = 0.0;
        int kind = 0; // 1 embedded composite, 2 standard-14, 16 simple TrueType, 0 none
        bool embedded = false;
        bool bold = false;
        bool italic = false;
    };

    CPdfFontCreator();
    virtual ~CPdfFontCreator() = default;
    virtual IPdfFontExport* GetFontExport() = 0;
    virtual void OnFontChosen(const LOGFONTW& request, int code) = 0;
    virtual int PreferEmbeddedFont(const LOGFONTW& request) = 0;

    FONT_INFO GetFontInfo(const LOGFONTW& request, int mode);

    // The standard-14 index and encoding name for the request; false when it has none.
    static bool GetStandardFontIndex(const LOGFONTW& request, int& index, const char*& encoding);
    // The request's character set is a single-byte one (DEFAULT and OEM: by the user's
    // language).
    static bool IsNonCJKFont(const LOGFONTW& request);

    std::string CreateStandardFont(const LOGFONTW& request, int index, const char* encoding,
                                   FONT_INFO& result);
    std::string CreateEmbeddedFont(const LOGFONTW& request, FONT_INFO& result);
    std::string CreateTrueTypeFont(const LOGFONTW& request, FONT_INFO& result);
};
} // namespace PDFExport
