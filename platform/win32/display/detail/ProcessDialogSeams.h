// The process-wide test seams of the message boxes and the file dialogs (MessageBox.h,
// CommonDialog.h): what tests that run a program as a process set in its environment. Only
// test builds read it (ProcessDialogSeams_env.cpp, the default); a build configured with
// SNAP_TEST_SEAMS=OFF, as the release preset is, links ProcessDialogSeams_none.cpp, where
// neither takes anything, so what a program shows cannot be answered through its
// environment. Any thread.
#pragma once

#include "platform/win32/display/CommonDialog.h"
#include "platform/win32/display/MessageBox.h"

#include <string>

namespace snap::detail
{
// True when the box was logged instead of shown (SNAPCREST_MESSAGE_BOX_LOG); it is then
// answered with its default button.
bool LogMessageBoxInstead(const MessageBoxRequest& request);
// True when the dialog took its answer from SNAPCREST_FILE_DIALOG_ANSWERS (logged to
// SNAPCREST_FILE_DIALOG_LOG); result is then kDialogOk with answer written, or kDialogCancel.
bool AnswerFileDialogFromFile(const FileDialogRequest& request, std::wstring& answer, int& result);
} // namespace snap::detail
