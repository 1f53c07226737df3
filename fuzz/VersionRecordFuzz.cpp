// The version-record reader on arbitrary files: an input that starts like an ELF file is
// searched for the record's note, anything else is read as a record text; every record
// read is turned into a data block and queried.
#include "platform/win32/headless/Version.h"

#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text;
    if (size >= 4 && std::memcmp(data,
                                 "\x7F"
                                 "ELF",
                                 4) == 0)
    {
        const snap::version::ReadAt read = [&](uint64_t offset, void* buffer, size_t length)
        {
            if (offset > size || length > size - offset)
                return false;
            std::memcpy(buffer, data + offset, length);
            return true;
        };
        if (!snap::version::FindRecordText(read, size, text))
            return 0;
    }
    else
        text.assign(reinterpret_cast<const char*>(data), size);

    snap::version::Record record;
    if (!snap::version::ParseRecordText(text, record))
        return 0;
    const std::vector<uint8_t> bytes = snap::version::BuildBlock(record);
    std::vector<DWORD> block((bytes.size() + 3) / 4);
    std::memcpy(block.data(), bytes.data(), bytes.size());
    LPVOID p = nullptr;
    UINT length = 0;
    VerQueryValueW(block.data(), L"\\", &p, &length);
    VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", &p, &length);
    VerQueryValueW(block.data(), L"\\StringFileInfo\\040904b0\\FileDescription", &p, &length);
    VerQueryValueW(block.data(), L"\\StringFileInfo\\040904B0\\", &p, &length);
    return 0;
}
