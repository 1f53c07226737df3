// A child process for tests that need a second process: started with pipes on its standard
// input and output, so that a test can read what it reports and end it by closing its input.
#pragma once

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace snaptest
{
class ChildProcess
{
public:
    explicit ChildProcess(const std::vector<std::string>& argv)
    {
        int in[2], out[2];
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        std::vector<char*> args;
        for (const auto& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        if (posix_spawn(&m_pid, args[0], &actions, nullptr, args.data(), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        close(out[1]);
        m_stdin = in[1];
        m_stdout = out[0];
    }
    ~ChildProcess()
    {
        CloseInput();
        if (m_stdout >= 0)
            close(m_stdout);
        // A child that hangs (a box nobody answers) is ended, so that one failed check does not
        // hold the whole test binary until its time-out.
        if (WaitFor(kEndWaitMs) == -2)
        {
            kill(m_pid, SIGKILL);
            Wait();
        }
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Started() const { return m_pid > 0; }
    pid_t Pid() const { return m_pid; }

    // The exit status once the child has ended within milliseconds; -2 while it still runs.
    int WaitFor(int milliseconds)
    {
        for (int waited = 0; m_pid > 0; waited += 20)
        {
            int status = 0;
            const pid_t r = waitpid(m_pid, &status, WNOHANG);
            if (r == m_pid)
            {
                m_pid = -1;
                m_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                break;
            }
            if (waited >= milliseconds)
                return -2;
            usleep(20000);
        }
        return m_status;
    }

    // Every thread's stack of the running child, as gdb shows them: for a test to say where a
    // child hangs.
    std::string Stacks() const
    {
        if (m_pid <= 0)
            return "";
        const std::string command =
            "gdb -p " + std::to_string(m_pid) + " -batch -ex 'thread apply all bt' 2>&1";
        std::string out;
        if (FILE* pipe = popen(command.c_str(), "r"))
        {
            char buffer[4096];
            for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
                out.append(buffer, n);
            pclose(pipe);
        }
        return out;
    }

    // One line of the child's output without its line end; empty at the end of its output.
    std::string ReadLine()
    {
        std::string line;
        char c;
        while (m_stdout >= 0)
        {
            const ssize_t n = read(m_stdout, &c, 1);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0 || c == '\n')
                break;
            line += c;
        }
        return line;
    }

    void CloseInput()
    {
        if (m_stdin >= 0)
            close(m_stdin);
        m_stdin = -1;
    }

    // The exit status (as waitpid reports it), or -1.
    int Wait()
    {
        if (m_pid <= 0)
            return m_status;
        int status = 0;
        while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR)
        {
        }
        m_pid = -1;
        m_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return m_status;
    }

private:
    static constexpr int kEndWaitMs = 60000;
    pid_t m_pid = -1;
    int m_stdin = -1;
    int m_stdout = -1;
    int m_status = -1;
};
} // namespace snaptest
