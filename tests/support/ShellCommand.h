// Small helpers of tests that run programs through the shell and read what they wrote.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace snap::test
{
// The whole file, or empty when it cannot be read.
inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The file's lines without their ends; none when it cannot be read.
inline std::vector<std::string> ReadLines(const std::string& path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Whether the command, run by the shell, exits with 0.
inline bool Succeeds(const std::string& command)
{
    return std::system(command.c_str()) == 0;
}

// text as one word of a POSIX shell command line.
inline std::string Quote(const std::string& text)
{
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

struct Output
{
    int status = -1;  // the exit status, -1 when the command did not exit normally
    std::string text; // standard output and error together
};

inline Output Shell(const std::string& command)
{
    Output out;
    if (FILE* pipe = popen((command + " 2>&1").c_str(), "r"))
    {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.text.append(buffer, n);
        const int status = pclose(pipe);
        out.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return out;
}

// Whether the program's selection window over the whole 1280x1024 screen (the window and
// resize pickers) is shown: mapped, not only made, which lists it among the root's children
// before anyone can see it.
inline bool ScreenSelectionShown()
{
    return Succeeds("for w in $(xwininfo -root -children | grep '(\"snapcrest\" \"Snapcrest\")  "
                    "1280x1024+0+0' | awk '{print $1}'); do xwininfo -id $w | grep -q IsViewable && "
                    "exit 0; done; exit 1");
}
} // namespace snap::test
