// Running the PDF and image tools of the system from tests: an argument vector, no shell.
#pragma once

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Runs an external program to completion and returns its exit code together with what it printed.
// RunTool sends both output streams to fixed file names in the given folder and reads them back
// once the child has ended; a TempFolder can supply that folder. Runs that overlap in time need
// separate folders.
extern char** environ;

namespace PdfTestTools
{
struct ToolResult
{
    // Stays -1 when the program could not be started or did not exit normally, for example when a
    // signal killed it.
    int status = -1;
    std::string out;
    std::string err;
};

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Runs a program and collects its output through files in folder.
inline ToolResult RunTool(const std::vector<std::string>& arguments, const std::string& folder)
{
    ToolResult result;
    const std::string outPath = folder + "/tool.out", errPath = folder + "/tool.err";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The pointers borrow the strings in arguments, which must hold at least the program name. The
    // null pointer added last marks the end of the list.
    std::vector<char*> argv;
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0)
    {
        int status = 0;
        // The output files are complete only after the child has ended, so this wait has to come
        // before they are read.
        waitpid(pid, &status, 0);
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    result.out = ReadFile(outPath);
    result.err = ReadFile(errPath);
    return result;
}

// A private folder under /tmp, removed with everything in it.
class TempFolder
{
public:
    TempFolder()
    {
        // mkdtemp writes the final name into this array, so it cannot be a string literal.
        char templ[] = "/tmp/snappdftest.XXXXXX";
        if (mkdtemp(templ))
            m_path = templ;
    }
    ~TempFolder()
    {
        std::error_code ignored;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ignored);
    }
    // A copy would remove the same folder a second time, perhaps while the other owner still uses
    // it.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};
} // namespace PdfTestTools
