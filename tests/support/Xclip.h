// The clipboard as another program sees it: xclip run as a process of its own on the test's
// display. Test code only.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace snaptest
{
// A shell word of the text, for the fixed command lines below.
inline std::string ShellQuoted(const std::string& text)
{
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// The bytes that pasting target gives, or nothing when xclip fails (no such target, no
// owner) or takes longer than 2 minutes (a bound for a paste that never ends: a 4K picture's
// PNG under the sanitizers on a loaded machine takes tens of seconds).
inline std::optional<std::string> PasteTarget(const std::string& target)
{
    const std::string command =
        "timeout 120 xclip -selection clipboard -o -t " + ShellQuoted(target) + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return std::nullopt;
    std::string out;
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, pipe)) > 0)
        out.append(buf, n);
    const int status = pclose(pipe);
    if (status != 0)
        return std::nullopt;
    return out;
}

// The target names the owner lists, one per line.
inline std::vector<std::string> PasteTargets()
{
    std::vector<std::string> names;
    const std::optional<std::string> text = PasteTarget("TARGETS");
    if (!text)
        return names;
    size_t start = 0;
    while (start < text->size())
    {
        size_t end = text->find('\n', start);
        if (end == std::string::npos)
            end = text->size();
        if (end > start)
            names.push_back(text->substr(start, end - start));
        start = end + 1;
    }
    return names;
}

// Another program takes the clipboard with the file's bytes under target (xclip stays
// behind to serve them until the clipboard is taken again). True once xclip serves them:
// its first process returns before the one it leaves behind holds the clipboard.
inline bool CopyAsOtherProgram(const std::string& file, const std::string& target)
{
    const std::string command = "xclip -selection clipboard -t " + ShellQuoted(target) + " -i " +
                                ShellQuoted(file) + " </dev/null >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0)
        return false;
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (int i = 0; i < 100; ++i)
    {
        if (PasteTarget(target) == bytes)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}
} // namespace snaptest
