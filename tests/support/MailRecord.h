// Reading what the fake xdg-email of tests/fixtures/openers recorded: its arguments, each
// followed by a NUL byte.
#pragma once

#include <string>
#include <vector>

namespace snaptest
{
// The arguments of a record; a last one without its NUL (a record cut short) is dropped.
inline std::vector<std::string> SplitMailRecord(const std::string& record)
{
    std::vector<std::string> parts;
    for (size_t start = 0; start < record.size();)
    {
        const size_t end = record.find('\0', start);
        if (end == std::string::npos)
            break;
        parts.push_back(record.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// The files handed over with "--attach", in order.
inline std::vector<std::string> AttachedFiles(const std::vector<std::string>& argv)
{
    std::vector<std::string> files;
    for (size_t i = 0; i + 1 < argv.size(); ++i)
        if (argv[i] == "--attach")
            files.push_back(argv[++i]);
    return files;
}
} // namespace snaptest
