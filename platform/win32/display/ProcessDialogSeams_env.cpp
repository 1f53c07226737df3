/*
 * Lets environment variables stand in for message boxes and file dialogs: a box's text goes to a
 * log file, and a file dialog takes its answer from the next line of a prepared file. Each entry
 * function returns false when its variable is unset or empty, and so leaves the request unhandled.
 * Answers are used up in order through one counter for the process, so the order in which dialogs
 * open decides which line each one gets.
 */
#include "platform/win32/display/detail/ProcessDialogSeams.h"

#include "platform/win32/headless/TextConv.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace
{
// Lines of SNAPCREST_FILE_DIALOG_ANSWERS already taken by earlier dialogs of this process
// (file dialogs run on the GUI thread only).
size_t g_answersTaken = 0;

void AppendToLog(const snap::FileDialogRequest& request)
{
    const char* path = std::getenv("SNAPCREST_FILE_DIALOG_LOG");
    if (!path || !*path)
        return;
    std::wstring line =
        request.kind == snap::FileDialogKind::Save
            ? L"save " + request.folder + L"/" + request.file
            : (request.kind == snap::FileDialogKind::Open ? L"open " : L"folder ") + request.folder;
    for (wchar_t& c : line)
        if (c == L'\n' || c == L'\r')
            c = L' ';
    if (FILE* log = std::fopen(path, "a"))
    {
        std::fprintf(log, "%s\n", snap::Utf8FromWide(line).c_str());
        std::fclose(log);
    }
}
} // namespace

namespace snap::detail
{
bool LogMessageBoxInstead(const MessageBoxRequest& request)
{
    const char* path = std::getenv("SNAPCREST_MESSAGE_BOX_LOG");
    if (!path || !*path)
        return false;
    std::string line = Utf8FromWide(request.text);
    for (char& c : line)
        if (c == '\n' || c == '\r')
            c = ' ';
    if (FILE* log = std::fopen(path, "a"))
    {
        std::fprintf(log, "%s\n", line.c_str());
        std::fclose(log);
    }
    return true;
}

bool AnswerFileDialogFromFile(const FileDialogRequest& request, std::wstring& answer, int& result)
{
    const char* path = std::getenv("SNAPCREST_FILE_DIALOG_ANSWERS");
    if (!path || !*path)
        return false;
    AppendToLog(request);
    std::ifstream in(path);
    std::string line;
    size_t index = 0;
    bool found = false;
    while (std::getline(in, line))
        if (index++ == g_answersTaken)
        {
            found = true;
            break;
        }
    // Counted even when the file is missing or too short, and for an empty line too: with the
    // lines "a", "" and "b", three dialogs give a, a cancel and b.
    ++g_answersTaken;
    result = kDialogCancel;
    if (found && !line.empty())
    {
        answer = WideFromUtf8(line);
        result = kDialogOk;
    }
    return true;
}
} // namespace snap::detail
