/*
 * Turns CMYK colours into RGB bytes through lcms2 profiles. ConvertCMYKToRGBByProfile lets a test
 * conversion answer first when one is set; otherwise its first call locates the CMYK profile with
 * FindColorProfile and has the shared converter build a transform, which later calls reuse through
 * Convert. CreateTransform has to come before Convert, because it records the input type that
 * decides how many components are read.
 */
#include "pdf/writer/ICMConverter.h"

#include "pdf/writer/AppEnvironment.h"
#include "platform/win32/headless/KnownFolders.h"
#include "platform/win32/headless/Path.h"
#include "platform/win32/headless/TextConv.h"

#include <lcms2.h>

#include <mutex>

namespace PDFExport
{
namespace
{
PdfCMYKConversion g_testConversion = nullptr;
std::once_flag g_cmykSetUp;
CICMConverter g_converter;

const wchar_t kCMYKProfile[] = L"USWebCoatedSWOP.ICC";
const wchar_t kRGBProfile[] = L"sRGB Color Space Profile.ICM";

// lcms2 reports through a log handler; a missing or broken profile is an expected case
// here, answered by the formula, so nothing is written anywhere.
void Quiet(cmsContext, cmsUInt32Number, const char*) {}

cmsHPROFILE OpenProfile(cmsContext context, const std::wstring& path)
{
    return path.empty() ? nullptr : cmsOpenProfileFromFileTHR(context, snap::NativePath(path).c_str(), "r");
}

// The layout must agree with the component count in Convert: one 16-bit sample for type 1, four
// for type 7, and three for type 2, which takes the default. Otherwise lcms2 would read the wrong
// samples from the input array.
cmsUInt32Number FormatOf(int inputType)
{
    switch (inputType)
    {
    case 1:
        return TYPE_GRAY_16;
    case 7:
        return TYPE_CMYK_16;
    default:
        return TYPE_RGB_16;
    }
}

// Expects value in [0, 1], as a larger product would not fit the 16 bits. The fraction is cut off,
// so 0.5 gives 32767.
uint16_t Channel(double value)
{
    return static_cast<uint16_t>(value * 65535.0);
}
} // namespace

void SetCMYKConversionForTest(PdfCMYKConversion conversion)
{
    g_testConversion = conversion;
}

std::wstring FindColorProfile(const std::wstring& name, bool skipSystemAndProgram)
{
    const auto existing = [&name](const std::wstring& folder)
    {
        const std::wstring path = snap::JoinPath(folder, name);
        return !folder.empty() && PathFileExistsW(path.c_str()) ? path : std::wstring();
    };
    CAppEnvironment& environment = GetAppEnvironment();
    std::wstring found;
    // The qualified call pins the base class's answer, so an override cannot replace it here.
    if (!skipSystemAndProgram)
        found = existing(environment.CAppEnvironment::GetColorDirectory());
    wchar_t shared[MAX_PATH];
    if (found.empty() && SHGetSpecialFolderPathW(nullptr, shared, CSIDL_COMMON_APPDATA, FALSE))
        found = existing(snap::JoinPath(shared, environment.GetCompanyFolderName()));
    // The program environment answers its first operation with the program folder.
    if (found.empty() && !skipSystemAndProgram)
        found = existing(environment.GetColorDirectory());
    return found;
}

CICMConverter::~CICMConverter()
{
    // The transform was created in the context, so it has to go first.
    if (m_transform)
        cmsDeleteTransform(static_cast<cmsHTRANSFORM>(m_transform));
    if (m_context)
        cmsDeleteContext(static_cast<cmsContext>(m_context));
}

bool CICMConverter::CreateTransform(const std::wstring& sourcePath, int inputType)
{
    m_inputType = inputType;
    if (sourcePath.empty())
        return false;
    if (!m_context)
    {
        m_context = cmsCreateContext(nullptr, nullptr);
        if (!m_context)
            return false;
        cmsSetLogErrorHandlerTHR(static_cast<cmsContext>(m_context), &Quiet);
    }
    const cmsContext context = static_cast<cmsContext>(m_context);
    // Dropped before the profiles are opened, so that a failure below leaves HasTransform false
    // rather than an old transform paired with the new input type.
    if (m_transform)
    {
        cmsDeleteTransform(static_cast<cmsHTRANSFORM>(m_transform));
        m_transform = nullptr;
    }
    const cmsHPROFILE destination = OpenProfile(context, FindColorProfile(kRGBProfile, false));
    if (!destination)
        return false;
    const cmsHPROFILE source = OpenProfile(context, sourcePath);
    if (source)
    {
        // The whole pipeline on every colour, without a precalculated table: lcms2's most exact
        // form, and colours are converted one at a time anyway.
        m_transform = cmsCreateTransformTHR(context, source, FormatOf(inputType), destination, TYPE_RGB_16,
                                            INTENT_PERCEPTUAL, cmsFLAGS_NOOPTIMIZE);
        cmsCloseProfile(source);
    }
    // A built lcms2 transform no longer needs its profiles, so this one is closed whether or not
    // the transform was made.
    cmsCloseProfile(destination);
    return m_transform != nullptr;
}

void CICMConverter::Convert(uint8_t bgr[3], const double components[4]) const
{
    uint16_t in[4] = {0, 0, 0, 0}, out[3] = {0, 0, 0};
    const int count = m_inputType == 1 ? 1 : m_inputType == 2 ? 3 : m_inputType == 7 ? 4 : 0;
    for (int i = 0; i < count; ++i)
        in[i] = Channel(components[i]);
    if (m_transform)
        cmsDoTransform(static_cast<cmsHTRANSFORM>(m_transform), in, out, 1);
    // The transform writes red, green, blue, and the index turns them round. Scaling truncates:
    // 65535 gives 255, 32768 gives 127.
    for (int i = 0; i < 3; ++i)
        bgr[2 - i] = static_cast<uint8_t>(out[i] / 65535.0 * 255.0);
}

CICMConverter& GetICMConverter()
{
    return g_converter;
}

bool ConvertCMYKToRGBByProfile(double c, double m, double y, double k, uint8_t bgr[3])
{
    // Tested before the one-time set-up, so a test conversion does not use that up.
    if (g_testConversion)
        return g_testConversion(c, m, y, k, bgr);
    std::call_once(g_cmykSetUp,
                   [] { g_converter.CreateTransform(FindColorProfile(kCMYKProfile, false), 7); });
    if (!g_converter.HasTransform())
        return false;
    const double components[4] = {c, m, y, k};
    g_converter.Convert(bgr, components);
    return true;
}
} // namespace PDFExport
