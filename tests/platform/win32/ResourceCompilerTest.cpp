// The resource compiler's answers to broken sources: a message naming file, line and fault,
// exit status 1, and no table written.
#include "TestPaths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

// Runs the resource compiler as a child process on small faulty inputs and checks how it refuses
// them. The test walks a table of cases: for each it rewrites the list and its source in a scratch
// directory, removes the previous output, and calls the helper, which spawns the compiler and
// returns its exit status with the captured error text. The cases share the same file names, so
// they must run one after another.
extern char** environ;

namespace
{
namespace fs = std::filesystem;

struct CompileResult
{
    // Stays -1 when the spawn fails or a signal ends the child, so neither can pass for the
    // expected exit status 1.
    int status = -1;
    std::string errors;
};

CompileResult Compile(const fs::path& list, const fs::path& out)
{
    const fs::path errFile = out.string() + ".err";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptor 2 is opened on the file in the child only; the test's own stderr is untouched.
    // O_TRUNC matters because every case reuses this path, and an older, longer message would
    // otherwise leave its tail behind.
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Named strings, because argv points into their buffers until the spawn returns.
    std::string listArg = list.string(), outArg = out.string(), depArg = out.string() + ".d";
    char* argv[] = {const_cast<char*>(SNAP_RESOURCE_COMPILER), listArg.data(), outArg.data(), depArg.data(),
                    nullptr};
    CompileResult run;
    pid_t pid;
    if (posix_spawn(&pid, SNAP_RESOURCE_COMPILER, &actions, nullptr, argv, environ) == 0)
    {
        int status = 0;
        // Waiting also ensures the child has finished writing before its error file is read.
        waitpid(pid, &status, 0);
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    std::ifstream in(errFile);
    run.errors.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return run;
}
} // namespace

TEST(ResourceCompiler, BrokenSourcesAreNamedAndNothingIsWritten)
{
    struct Case
    {
        const char* what;
        const char* list;
        const char* source; // written as "src" next to the list
        // Matched as a substring, so an entry may stop before a varying part, as "is already given
        // at" does before the place.
        const char* message;
    };
    const Case cases[] = {
        {"an unknown kind", "FONT 1 src\n", "", "list.txt:1: unknown kind 'FONT'"},
        {"a missing source", "ICON 1 nothing.draw\n", "", "nothing.draw: cannot be read"},
        {"a bad name", "ICON a-b src\n", "", "list.txt:1: 'a-b' is not a resource name"},
        {"a transparent bitmap", "BITMAP 1 src\n", "canvas 2 2\nrect 0 0 1 1 #FF0000\n",
         "a bitmap must be opaque everywhere"},
        {"a cursor without hot spot", "CURSOR 1 src\n", "canvas 2 2\nfill #000000\n",
         "a cursor needs its hotspot"},
        {"a bad colour", "ICON 1 src\n", "canvas 2 2\nfill #12345\n", "src:2: '#12345' is not a colour"},
        {"drawing before the canvas", "ICON 1 src\n", "fill #000000\n", "src:1: the drawing must start with"},
        {"a popup without its end", "MENU 1 src\n", "POPUP \"A\"\n  ITEM 1 \"B\"\n", "POPUP without its END"},
        {"an item without text", "MENU 1 src\n", "POPUP \"A\"\n  ITEM 1\nEND\n",
         "src:2: ITEM takes an id and a quoted text"},
        {"a dialog control of no class", "DIALOG 1 src\n",
         "caption \"A\"\nsize 9 9\ncontrol Knob 1 \"\" 0 0 1 1\n", "src:3: 'Knob' is not a class"},
        {"a dialog style of no name", "DIALOG 1 src\n", "caption \"A\"\nsize 9 9\nstyle WS_POPUP|WS_FOO\n",
         "src:3: 'WS_FOO' is not a style"},
        {"a dialog word after the controls", "DIALOG 1 src\n",
         "caption \"A\"\nsize 9 9\ncontrol Edit 1 \"\" 0 0 1 1\nfont 8 \"X\"\n",
         "src:4: 'font' must come before the controls"},
        {"a dialog without its size", "DIALOG 1 src\n", "caption \"A\"\n",
         "src: a dialog needs its caption and size"},
        {"a string given twice", "STRINGTABLE src\n", "1 \"a\"\n1 \"b\"\n",
         "src:2: string 1 is already given at"},
        {"text that is not UTF-8", "STRINGTABLE src\n", "1 \"\xC3\"\n", "src:1: text is not UTF-8"},
        {"an open quote", "STRINGTABLE src\n", "1 \"a\n", "src:1: text without its closing quote"},
        {"a resource given twice", "WAVE W src\nWAVE w src\n", "rate 8000\nbits 8\nsilence 1\n",
         "list.txt:2: the same resource is already given at"},
        {"a sound without rate", "WAVE W src\n", "bits 8\nnoise 1 10 1\n", "src:2: 'rate' must come first"},
    };
    const fs::path dir = fs::path(std::getenv("TMPDIR")) / "rc";
    fs::create_directories(dir);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // the compiler starts.
        std::ofstream(dir / "list.txt", std::ios::trunc) << c.list;
        std::ofstream(dir / "src", std::ios::trunc) << c.source;
        const fs::path out = dir / "out.cpp";
        // Without this, an output left by an earlier case would fail the existence check below for
        // the wrong case.
        fs::remove(out);
        const CompileResult run = Compile(dir / "list.txt", out);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.errors.find(c.message), std::string::npos) << run.errors;
        EXPECT_FALSE(fs::exists(out));
    }
}
