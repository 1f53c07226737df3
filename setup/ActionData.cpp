/*
 * Fetches text properties from a Windows Installer session and cuts them into fields.
 * CustomActionData can be read through a fixed buffer or one sized by a first query; both readers
 * return false for an empty value and leave text untouched. The helpers that return a string
 * report failure as an empty one.
 */
#include "setup/ActionData.h"

#include "platform/win32/headless/Path.h"

#include <cstring>

namespace setwright
{
namespace
{
constexpr DWORD kFixedBufferSize = 2048;
} // namespace

// "x(a)y()(b" gives "a" and an empty field; the unclosed "(b" is dropped. Parentheses do not nest:
// "(a(b)c)" gives "a(b".
ActionFields SplitActionFields(std::string_view text)
{
    ActionFields fields;
    size_t pos = 0;
    for (;;)
    {
        const size_t open = text.find('(', pos);
        if (open == std::string_view::npos)
            break;
        const size_t close = text.find(')', open + 1);
        if (close == std::string_view::npos)
            break;
        fields.emplace_back(text.substr(open + 1, close - open - 1));
        pos = close + 1;
    }
    return fields;
}

std::string FieldAt(const ActionFields& fields, size_t index)
{
    return index < fields.size() ? fields[index] : std::string();
}

bool ReadActionDataFixed(MSIHANDLE install, std::string& text)
{
    char buffer[kFixedBufferSize] = {};
    DWORD size = kFixedBufferSize;
    // The size counts the terminator, so a value over 2047 characters fails here rather than
    // arriving cut short.
    if (MsiGetPropertyA(install, "CustomActionData", buffer, &size) != ERROR_SUCCESS || !buffer[0])
        return false;
    text = buffer;
    return true;
}

bool ReadActionDataSized(MSIHANDLE install, std::string& text)
{
    char empty[1] = {};
    DWORD size = 0;
    if (MsiGetPropertyA(install, "CustomActionData", empty, &size) != ERROR_MORE_DATA)
        return false;
    // The reported length leaves out the terminator: 5 characters need room for 6.
    std::string buffer(static_cast<size_t>(size) + 1, '\0');
    DWORD room = size + 1;
    if (MsiGetPropertyA(install, "CustomActionData", buffer.data(), &room) != ERROR_SUCCESS || !buffer[0])
        return false;
    text.assign(buffer.c_str());
    return true;
}

std::string GetMsiProperty(MSIHANDLE install, const char* name)
{
    char buffer[kFixedBufferSize] = {};
    DWORD size = kFixedBufferSize;
    if (MsiGetPropertyA(install, name, buffer, &size) != ERROR_SUCCESS)
        return std::string();
    return buffer;
}

std::string FolderOfFile(const std::string& path)
{
    char buffer[MAX_PATH] = {};
    // At most MAX_PATH - 1 characters fit beside the terminator. The path is copied because the
    // calls below edit it in place.
    if (path.size() >= MAX_PATH)
        return std::string();
    std::memcpy(buffer, path.c_str(), path.size() + 1);
    PathRemoveFileSpecA(buffer);
    if (!PathAddBackslashA(buffer))
        return std::string();
    return buffer;
}
} // namespace setwright
