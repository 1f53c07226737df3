// The keeper's reading of the hand-over stream on arbitrary bytes: whatever set it reads must
// write out as a stream that reads back as the same set.
#include "platform/win32/display/detail/ClipboardParts.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace snap::clipboard;
    const auto set = ReadHandOver(Bytes(data, data + size));
    if (!set)
        return 0;
    const Bytes first = WriteHandOver(*set);
    const auto again = ReadHandOver(first);
    if (!again || WriteHandOver(*again) != first)
        std::abort();
    return 0;
}
