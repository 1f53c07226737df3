// The link opener against fakes that record their arguments: xdg-open on PATH for
// "mailto:" and addresses, the program of a desktop file for text/html for ".htm" links;
// with neither, one message naming the link.
#include "framework/HyperLink.h"

#include "platform/win32/display/MessageBox.h"
#include "platform/win32/headless/WinReg.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace
{
// Each test gets its own temporary folder holding the programs, desktop files and registry files,
// so the associations of the machine running it do not decide the outcome.
class LinkOpener : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string templ = std::string(tmp ? tmp : "/tmp") + "/links.XXXXXX";
        // mkdtemp replaces the X characters in place, hence the writable string; m_dir is taken
        // from it only afterwards.
        ASSERT_NE(mkdtemp(templ.data()), nullptr);
        m_dir = templ;
        std::filesystem::create_directories(m_dir / "bin");
        std::filesystem::create_directories(m_dir / "data/applications");
        std::filesystem::create_directories(m_dir / "data/mime");
        const char* path = std::getenv("PATH");
        m_oldPath = path ? path : "";
        setenv("SNAPCREST_USER_REGISTRY", (m_dir / "user.reg").c_str(), 1);
        setenv("SNAPCREST_MACHINE_REGISTRY", (m_dir / "machine.reg").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (m_dir / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (m_dir / "data").c_str(), 1);
        // The nodata and noconfig folders are never created, so the system-wide desktop files are
        // out of reach.
        setenv("XDG_DATA_DIRS", (m_dir / "nodata").c_str(), 1);
        setenv("XDG_CONFIG_DIRS", (m_dir / "noconfig").c_str(), 1);
        // Only the fakes: a desktop opener of the system must not be met (the fakes run
        // through /bin/sh by its full path and use nothing else).
        setenv("PATH", (m_dir / "bin").c_str(), 1);
        // Comes after the variables are set, so that nothing read from the earlier locations is
        // kept.
        snap::ResetRegistryForTesting();
        // Answers each message box at once and records its text. The handler captures this, so
        // TearDown must remove it before the fixture is destroyed.
        snap::SetMessageBoxHandler(
            [this](const snap::MessageBoxRequest& request)
            {
                m_messages.push_back(request.text);
                return IDOK;
            });
    }
    void TearDown() override
    {
        snap::SetMessageBoxHandler(nullptr);
        setenv("PATH", m_oldPath.c_str(), 1);
        snap::ResetRegistryForTesting();
        std::filesystem::remove_all(m_dir);
    }
    // A program that writes its arguments, one a line, to <name>.args and exits with status.
    void Fake(const std::string& name, int status = 0)
    {
        const std::filesystem::path file = m_dir / "bin" / name;
        // "$@" in quotes keeps an argument with spaces on one line. The shell creates the .args
        // file before the loop runs, so the file can exist while still empty.
        std::ofstream(file) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '"
                            << (m_dir / (name + ".args")).string() << "'\nexit " << status << "\n";
        // A file made by ofstream is not executable. The temporary stream is already closed here,
        // which matters because Linux refuses to run a file that is open for writing.
        chmod(file.c_str(), 0755);
    }
    // Links the three parts of an association: globs2 maps *.htm to text/html, mimeapps.list maps
    // that type to the desktop file, and its Exec line names the fake with %f for the page. The
    // reset at the end makes the new files count.
    void HtmlProgram()
    {
        Fake("htmlviewer");
        std::ofstream(m_dir / "data/applications/htmlviewer.desktop")
            << "[Desktop Entry]\nType=Application\nName=Html Viewer\nExec=htmlviewer "
               "%f\nMimeType=text/html;\n";
        std::ofstream(m_dir / "data/applications/mimeapps.list")
            << "[Default Applications]\ntext/html=htmlviewer.desktop\n";
        std::ofstream(m_dir / "data/mime/globs2") << "50:text/html:*.htm\n50:text/html:*.html\n";
        snap::ResetRegistryForTesting();
    }
    // The arguments once the program has written them (it may run on after the opener).
    std::vector<std::string> Args(const std::string& name) const
    {
        // Looks every 20 ms for up to ten seconds and stops at the first line, which is enough
        // because the tests expect a single argument. If the program never runs, the result is
        // empty and the comparison fails.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (Lines(name).empty() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return Lines(name);
    }
    // A file that does not exist gives an empty list, which Args() takes as not written yet.
    std::vector<std::string> Lines(const std::string& name) const
    {
        std::vector<std::string> lines;
        std::ifstream in(m_dir / (name + ".args"));
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    // Looks once without waiting, so it is asked about the other program only after Args() has
    // seen the expected one.
    bool Ran(const std::string& name) const { return std::filesystem::exists(m_dir / (name + ".args")); }

    std::filesystem::path m_dir;
    std::string m_oldPath;
    std::vector<std::wstring> m_messages;
};
} // namespace

TEST_F(LinkOpener, MailtoGoesToTheDesktopOpenerTrimmed)
{
    Fake("xdg-open");
    // Both programs are installed, so the test shows that the link kind makes the choice and not
    // what happens to be available.
    HtmlProgram();
    EXPECT_TRUE(CHyperLink::OpenLink(L"  mailto:someone@example.org  "));
    EXPECT_EQ(Args("xdg-open"), (std::vector<std::string>{"mailto:someone@example.org"}));
    EXPECT_FALSE(Ran("htmlviewer"));
    EXPECT_TRUE(m_messages.empty());
}

TEST_F(LinkOpener, HtmPageGoesToItsProgramAsOneArgument)
{
    Fake("xdg-open");
    HtmlProgram();
    // Only the path matters; the folder and the page are never created. The spaces in it would
    // split it into several arguments if it went through a shell unquoted.
    const std::string page = (m_dir / "a folder/the page.htm").string();
    EXPECT_TRUE(CHyperLink::OpenLink(L" " + std::filesystem::path(page).wstring() + L" "));
    EXPECT_EQ(Args("htmlviewer"), (std::vector<std::string>{page}));
    EXPECT_FALSE(Ran("xdg-open"));
}

TEST_F(LinkOpener, AnAddressWithoutAProgramGoesToTheDesktopOpener)
{
    Fake("xdg-open");
    EXPECT_TRUE(CHyperLink::OpenLink(L"https://example.org/start"));
    EXPECT_EQ(Args("xdg-open"), (std::vector<std::string>{"https://example.org/start"}));
}

TEST_F(LinkOpener, FailingTriesEndInOneMessageNamingTheLink)
{
    struct Case
    {
        const char* name;
        bool opener;
        const wchar_t* link;
    };
    // No opener at all; an opener that refuses (status 4, as xdg-open has no handler).
    for (const Case& c : {Case{"no opener", false, L"https://example.org/nowhere"},
                          Case{"refused", true, L"mailto:nobody@example.org"}})
    {
        SCOPED_TRACE(c.name);
        // Clears what an earlier case may have left; on the first pass there is nothing to remove,
        // which is no error.
        std::filesystem::remove(m_dir / "bin/xdg-open");
        if (c.opener)
            Fake("xdg-open", 4);
        m_messages.clear();
        // In the second case the opener does start, so the failure can only be known from its exit
        // status 4.
        EXPECT_FALSE(CHyperLink::OpenLink(c.link));
        ASSERT_EQ(m_messages.size(), 1u);
        EXPECT_NE(m_messages[0].find(c.link), std::wstring::npos);
    }
}

TEST_F(LinkOpener, StartUrlThreadOpensOffTheCallersThread)
{
    Fake("xdg-open");
    CHyperLink link;
    // Zero reports the start, not the result of the opening, so the arguments are read through
    // Args(), which waits for them.
    EXPECT_EQ(link.StartUrlThread(L"mailto:thread@example.org"), 0);
    EXPECT_EQ(link.GetURL(), L"mailto:thread@example.org");
    EXPECT_EQ(Args("xdg-open"), (std::vector<std::string>{"mailto:thread@example.org"}));
}
