// FileListEntry: one file of a file list (command-line files, add-in menu, image editors).
// An entry owns its object: copying an entry clones the object, destroying it releases it.
#pragma once

#include "platform/win32/headless/CString.h"

// What a file list may hang on an entry.
class IFileListObject
{
public:
    virtual IFileListObject* Clone() const = 0;
    // Frees the object; it must not be used afterwards.
    virtual void Release() = 0;

protected:
    virtual ~IFileListObject() = default;
};

struct FileListEntry
{
    CString path;
    CString text;
    int number = 0;
    IFileListObject* object = nullptr;

    FileListEntry() = default;
    explicit FileListEntry(CString p) : path(std::move(p)) {}
    FileListEntry(const FileListEntry& other)
        : path(other.path), text(other.text), number(other.number),
          object(other.object ? other.object->Clone() : nullptr)
    {
    }
    FileListEntry(FileListEntry&& other) noexcept
        : path(std::move(other.path)), text(std::move(other.text)), number(other.number), object(other.object)
    {
        other.object = nullptr;
    }
    FileListEntry& operator=(FileListEntry other) noexcept
    {
        std::swap(path, other.path);
        std::swap(text, other.text);
        std::swap(number, other.number);
        std::swap(object, other.object);
        return *this;
    }
    ~FileListEntry()
    {
        if (object)
            object->Release();
    }
};
