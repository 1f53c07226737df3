/*
 * Replaces the "%d" marks one by one, searching on behind each inserted number: "%d x %d" with 640
 * and 480 gives "640 x 480".
 */
#include "capture/NumberText.h"

namespace snap
{
std::wstring FormatNumbers(const std::wstring& text, std::initializer_list<int> values)
{
    std::wstring out = text;
    size_t at = 0;
    for (int value : values)
    {
        at = out.find(L"%d", at);
        if (at == std::wstring::npos)
            break;
        const std::wstring number = std::to_wstring(value);
        out.replace(at, 2, number);
        at += number.size();
    }
    return out;
}
} // namespace snap
