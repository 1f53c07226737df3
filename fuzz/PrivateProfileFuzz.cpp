// The INI reader on arbitrary file bytes: decoding by byte-order mark and the lookup of
// the keys that the program reads.
#include "platform/win32/headless/Profile.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::wstring text = snap::profile::DecodeText(std::vector<uint8_t>(data, data + size));
    std::wstring value;
    for (const wchar_t* key : {L"ProductURL", L"SupportEmail", L""})
        snap::profile::FindValue(text, L"ProductInformation", key, value);
    snap::profile::FindValue(text, L"", L"", value);
    return 0;
}
