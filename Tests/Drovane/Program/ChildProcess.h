// A program the test starts and owns: its output goes to a file, its environment can be changed, it ends with the
// test process (the kernel stops it should the test die) and is stopped and reaped when the owner goes.
#pragma once

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <optional>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

class FChildProcess
{
public:
    FChildProcess() = default;
    ~FChildProcess() { Stop(); }
    FChildProcess(const FChildProcess&) = delete;
    FChildProcess& operator=(const FChildProcess&) = delete;

    // Starts Arguments[0] (searched on PATH) with the test's environment changed by Environment (an empty value
    // removes the variable), standard output and error to OutputPath, and KeepOpenFd (when >= 0) left open for it.
    // False when the process cannot be made; a program that cannot be run exits with code 127.
    bool Start(const std::vector<std::string>& Arguments, const std::map<std::string, std::string>& Environment,
               const std::string& OutputPath, int KeepOpenFd = -1)
    {
        if (Arguments.empty() || Pid > 0)
        {
            return false;
        }
        std::vector<std::string> Variables;
        for (char** Entry = environ; *Entry != nullptr; ++Entry)
        {
            const std::string Text(*Entry);
            const std::string Name = Text.substr(0, Text.find('='));
            if (Environment.find(Name) == Environment.end())
            {
                Variables.push_back(Text);
            }
        }
        for (const auto& [Name, Value] : Environment)
        {
            if (!Value.empty())
            {
                Variables.push_back(Name + "=" + Value);
            }
        }
        // Everything the child needs is built before the fork: after it only async-signal-safe calls are made.
        std::vector<char*> Argv;
        for (const std::string& Argument : Arguments)
        {
            Argv.push_back(const_cast<char*>(Argument.c_str()));
        }
        Argv.push_back(nullptr);
        std::vector<char*> Envp;
        for (const std::string& Variable : Variables)
        {
            Envp.push_back(const_cast<char*>(Variable.c_str()));
        }
        Envp.push_back(nullptr);
        const int Output = ::open(OutputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (Output < 0)
        {
            return false;
        }
        const pid_t Parent = ::getpid();
        const pid_t NewPid = ::fork();
        if (NewPid == 0)
        {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != Parent)
            {
                ::_exit(127);
            }
            ::dup2(Output, STDOUT_FILENO);
            ::dup2(Output, STDERR_FILENO);
            if (KeepOpenFd >= 0)
            {
                ::fcntl(KeepOpenFd, F_SETFD, 0);
            }
            ::execvpe(Argv[0], Argv.data(), Envp.data());
            ::_exit(127);
        }
        ::close(Output);
        if (NewPid < 0)
        {
            return false;
        }
        Pid = NewPid;
        return true;
    }

    bool IsRunning()
    {
        Reap(false);
        return Pid > 0;
    }

    // The exit code once the process has ended (-1 when a signal ended it); nothing while it runs.
    std::optional<int> GetExitCode()
    {
        Reap(false);
        return ExitCode;
    }

    // Waits up to Timeout for the end and returns its exit code; nothing when the process still runs.
    std::optional<int> Wait(std::chrono::steady_clock::duration Timeout)
    {
        const auto Deadline = std::chrono::steady_clock::now() + Timeout;
        while (IsRunning() && std::chrono::steady_clock::now() < Deadline)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return GetExitCode();
    }

    // Asks the process to end, then ends it for good if it does not within a few seconds, and reaps it.
    void Stop()
    {
        if (!IsRunning())
        {
            return;
        }
        ::kill(Pid, SIGTERM);
        if (!Wait(std::chrono::seconds(10)).has_value() && Pid > 0)
        {
            ::kill(Pid, SIGKILL);
            Reap(true);
        }
    }

private:
    void Reap(bool bBlock)
    {
        if (Pid <= 0)
        {
            return;
        }
        int Status = 0;
        if (::waitpid(Pid, &Status, bBlock ? 0 : WNOHANG) == Pid)
        {
            ExitCode = WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
            Pid = -1;
        }
    }

    pid_t Pid = -1;
    std::optional<int> ExitCode;
};
