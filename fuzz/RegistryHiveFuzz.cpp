// The registry hive reader on arbitrary file bytes: whatever it reads must write out within
// the hive limit, read back as the same tree and survive a copy.
#include "platform/win32/headless/detail/RegistryHive.h"

#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    constexpr size_t kLimit = 64u << 20;
    const auto tree = snap::registry::ParseHive(std::string_view(reinterpret_cast<const char*>(data), size));
    std::string first;
    if (!snap::registry::SerializeHive(*tree, kLimit, first))
        return 0;
    std::string second;
    if (!snap::registry::SerializeHive(*snap::registry::ParseHive(first), kLimit, second) || second != first)
        std::abort();
    if (snap::registry::SerializeHive(*tree->Clone()) != first)
        std::abort();
    return 0;
}
