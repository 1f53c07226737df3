/*
 * Turns a Windows font request into a font added to the document's font export, and returns its
 * resource name with the metrics needed to place and underline text. GetFontInfo picks a route by
 * mode; for the automatic mode it calls itself with explicit modes until one gives a name. The
 * creating functions share one rule: they fill the caller's FONT_INFO, or reset it to defaults and
 * return an empty name. That empty name, not an exception, is what sends the automatic mode on to
 * its next attempt.
 */
#include "pdf/fonts/PdfFontCreator.h"

#include "pdf/writer/PdfLibException.h"

#include "pdf/fonts/PdfBuiltInFontInfo.h"
#include "pdf/fonts/PdfFont.h"
#include "pdf/fonts/PdfFreeTypedFontInfo.h"
#include "platform/win32/gdi/GdiFont.h"
#include "platform/win32/headless/CaughtException.h"
#include "platform/win32/headless/Locale.h"

#include <cmath>
#include <cwctype>
#include <memory>

namespace PDFExport
{
namespace
{
// Compares without regard to case and stops at LF_FACESIZE, so a face name that fills the whole
// array without a terminator is not read past its end.
bool FaceIs(const LOGFONTW& request, const wchar_t* face)
{
    const wchar_t* a = request.lfFaceName;
    size_t i = 0;
    for (; i < LF_FACESIZE && a[i] && face[i]; ++i)
        if (std::towlower(a[i]) != std::towlower(face[i]))
            return false;
    // Both names must end together: a request for "Helv" leaves the loop at index 4, where
    // "Helvetica" still has an "e", so it does not match. This is why GetStandardFontIndex tests
    // the two names separately.
    return (i == LF_FACESIZE || !a[i]) && !face[i];
}

// Only these exact weights count as bold; 600 and 750 do not.
bool IsBoldWeight(LONG weight)
{
    return weight == 700 || weight == 800 || weight == 900;
}

// Releases a FreeType-backed information object (the creator's reference) on scope exit.
struct InfoReference
{
    CPdfFreeTypedFontInfo* info = nullptr;
    ~InfoReference()
    {
        if (info)
            info->Release();
    }
};

// Shared by the embedded and the simple TrueType route, which differ in the create function and in
// the embedded and kind values reported. The exceptions thrown inside are a local way out: they
// end in the catch below and never reach the caller.
template <typename Create>
std::string CreateFromSystemFont(CPdfFontCreator& creator, const LOGFONTW& request,
                                 CPdfFontCreator::FONT_INFO& result, Create create, bool embedded, int kind)
{
    try
    {
        InfoReference held;
        // The descent goes straight into the result before success is known; the reset in the
        // catch clears it if a later step fails.
        held.info = create(&request, &result.descent);
        if (!held.info)
            throw CPdfLibException("no font matches the request");
        IPdfFontExport* fonts = creator.GetFontExport();
        if (!fonts)
            throw CPdfLibException("no document takes the font");
        result.name = fonts->AddFont(held.info, &request);
        result.underlinePosition = held.info->GetUnderlinePosition();
        result.underlineThickness = held.info->GetUnderlineThickness();
        result.bold = held.info->IsBold() != 0;
        result.italic = held.info->IsItalic() != 0;
        result.embedded = embedded;
        result.kind = kind;
        return result.name;
    }
    catch (...)
    {
        result = CPdfFontCreator::FONT_INFO();
        return {};
    }
}
} // namespace

CPdfFontCreator::CPdfFontCreator()
{
    InstallPdfFontFactory();
}

bool CPdfFontCreator::GetStandardFontIndex(const LOGFONTW& request, int& index, const char*& encoding)
{
    try
    {
        // The encoding follows from the character set alone and is set before the face is checked,
        // so a false return can still have changed it. The index is written only on success.
        switch (request.lfCharSet)
        {
        case 0:
            encoding = "WinAnsiEncoding";
            break;
        case 2:
            encoding = "SymbolSetEncoding";
            break;
        case 77:
            encoding = "MacRomanEncoding";
            break;
        default:
            return false;
        }
        // Bold adds 1 and italic adds 2, giving four styles in a row for each text family: Times
        // from 0, Helvetica from 4, Courier from 8. Helvetica in bold italic is 4 + 3 = 7. Symbol
        // and ZapfDingbats have one style, so a bold request for them is refused.
        const int style = (IsBoldWeight(request.lfWeight) ? 1 : 0) + (request.lfItalic ? 2 : 0);
        if (FaceIs(request, L"Times New Roman"))
            index = style;
        else if (FaceIs(request, L"Courier New"))
            index = 8 + style;
        else if (FaceIs(request, L"Helvetica") || FaceIs(request, L"Helv"))
            index = 4 + style;
        else if (FaceIs(request, L"Symbol") && style == 0)
            index = 12;
        else if (FaceIs(request, L"ZapfDingbats") && style == 0)
            index = 13;
        else
            return false;
        return true;
    }
    catch (...)
    {
        return false;
    }
}

bool CPdfFontCreator::IsNonCJKFont(const LOGFONTW& request)
{
    try
    {
        // Character set 2 is accepted by GetStandardFontIndex but not here. A bold Symbol request
        // with that set therefore fails in mode 2 and in mode 16, which leaves embedding.
        switch (request.lfCharSet)
        {
        case 0:
        case 77:
        case 161:
        case 162:
        case 163:
        case 177:
        case 178:
        case 186:
        case 204:
        case 222:
        case 238:
            return true;
        case 1:
        case 255:
        {
            wchar_t name[4] = {};
            // When the user's language cannot be read the answer is false, which keeps mode 16
            // from being used.
            if (GetLocaleInfoW(GetUserDefaultLCID(), LOCALE_SABBREVLANGNAME, name, 4) == 0)
                return false;
            const wchar_t first = static_cast<wchar_t>(std::towlower(name[0]));
            const wchar_t second = static_cast<wchar_t>(std::towlower(name[1]));
            // Two letters are enough: the Windows abbreviations CHS and CHT both match "ch", JPN
            // matches "jp" and KOR "ko", while ENU matches none.
            for (const wchar_t* cjk : {L"ch", L"zh", L"jp", L"ko"})
                if (first == cjk[0] && second == cjk[1])
                    return false;
            return true;
        }
        default:
            return false;
        }
    }
    catch (...)
    {
        return false;
    }
}

std::string CPdfFontCreator::CreateStandardFont(const LOGFONTW& request, int index, const char* encoding,
                                                FONT_INFO& result)
{
    try
    {
        {
            InfoReference metrics;
            // These metrics come from the system font that answers the request, not from the
            // built-in face. They are optional: without such a font the defaults stay and the
            // standard font is still made.
            metrics.info = CreateFreeTypedFontInfo(&request, &result.descent);
            if (metrics.info)
            {
                result.underlinePosition = metrics.info->GetUnderlinePosition();
                result.underlineThickness = metrics.info->GetUnderlineThickness();
                result.italic = metrics.info->IsItalic() != 0;
                result.bold = metrics.info->IsBold() != 0;
                result.embedded = false;
            }
        }
        // The PDF font keeps its own copy of the face, so this one goes with the call.
        std::unique_ptr<CPdfBuiltInFontInfo> face(CreateStandardFontInfo(index));
        if (!face)
            throw CPdfLibException("the standard font cannot be made");
        // Has to come before AddFont, because the copy taken there would miss an encoding set
        // later.
        face->SetEncodingName(encoding);
        IPdfFontExport* fonts = GetFontExport();
        if (!fonts)
            throw CPdfLibException("no document takes the font");
        result.name = fonts->AddFont(face.get(), nullptr);
        result.kind = 2;
        return result.name;
    }
    catch (...)
    {
        result = FONT_INFO();
        return {};
    }
}

std::string CPdfFontCreator::CreateEmbeddedFont(const LOGFONTW& request, FONT_INFO& result)
{
    return CreateFromSystemFont(*this, request, result, &CreateFreeTypedFontInfo, true, 1);
}

std::string CPdfFontCreator::CreateTrueTypeFont(const LOGFONTW& request, FONT_INFO& result)
{
    return CreateFromSystemFont(
        *this, request, result,
        [](const LOGFONTW* r, double* d) -> CPdfFreeTypedFontInfo* { return CreateTrueTypeFontInfo(r, d); },
        false, 16);
}

CPdfFontCreator::FONT_INFO CPdfFontCreator::GetFontInfo(const LOGFONTW& request, int mode)
{
    FONT_INFO result;
    int code = 0;
    try
    {
        // Provisional: a successful creation stores its own kind, so mode 64 ends as 1. If the
        // request is refused before any creation, the mode stays here until the empty name clears
        // it below.
        result.kind = mode;
        switch (mode)
        {
        case 1:
        case 64:
            result.name = CreateEmbeddedFont(request, result);
            break;
        case 2:
        {
            int index = 0;
            const char* encoding = nullptr;
            if (GetStandardFontIndex(request, index, encoding))
                result.name = CreateStandardFont(request, index, encoding, result);
            break;
        }
        case 16:
            if (IsNonCJKFont(request))
                result.name = CreateTrueTypeFont(request, result);
            break;
        default:
        {
            // Each attempt replaces the whole result, so nothing of a failed one is left in the
            // next. The nested calls also report to OnFontChosen, each with code 0. If both simple
            // kinds fail and embedding works, the hook hears 0, 0, 0 and then 2 from the outer
            // call.
            auto simpleFirst = [&]
            {
                result = GetFontInfo(request, 2);
                if (result.name.empty())
                    result = GetFontInfo(request, 16);
            };
            if (PreferEmbeddedFont(request) == 0)
                simpleFirst();
            else
                result = GetFontInfo(request, 64);
            if (!result.name.empty())
                break;
            // The preference is asked for again here; when it is 0 or 1 both times, the second
            // pass tries what the first did not.
            if (PreferEmbeddedFont(request) == 1)
            {
                code = 3;
                simpleFirst();
            }
            else
            {
                code = 2;
                result = GetFontInfo(request, 64);
            }
            if (result.name.empty())
                code = 1;
            break;
        }
        }
    }
    catch (...)
    {
        result = FONT_INFO();
    }
    // Only the sign is dropped, so a descent of -0.21 becomes 0.21; the underline position keeps
    // its sign.
    result.descent = std::fabs(result.descent);
    result.underlineThickness = std::fabs(result.underlineThickness);
    if (result.name.empty())
        result.kind = 0;
    try
    {
        OnFontChosen(request, code);
    }
    catch (...)
    {
        // A hook of the caller's: its failure does not undo the font chosen.
        snap::LogCaughtException(L"Font chosen hook");
    }
    return result;
}
} // namespace PDFExport
