/*
 * Handles no request: both functions return false and leave their output arguments untouched.
 */
#include "platform/win32/display/detail/ProcessDialogSeams.h"

namespace snap::detail
{
bool LogMessageBoxInstead(const MessageBoxRequest&)
{
    return false;
}

bool AnswerFileDialogFromFile(const FileDialogRequest&, std::wstring&, int&)
{
    return false;
}
} // namespace snap::detail
