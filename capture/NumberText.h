// Numbers put into translated texts. A translation comes from a language file, so it is never
// used as a format: only its "%d" placeholders are replaced, in order, and any other "%" stays
// as it is.
#pragma once

#include <initializer_list>
#include <string>

namespace snap
{
// text with its first "%d" replaced by the first value, the next by the second, and so on;
// placeholders beyond the values stay, values beyond the placeholders are dropped.
std::wstring FormatNumbers(const std::wstring& text, std::initializer_list<int> values);
} // namespace snap
