// A virtual X server of the test's own: Xvfb picks a free display number itself and reports it, so tests running
// side by side never share one; the server is stopped with the owner.
#pragma once

#include "Drovane/Program/ChildProcess.h"

#include <cctype>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <unistd.h>

class FXvfbDisplay
{
public:
    FXvfbDisplay() = default;
    ~FXvfbDisplay() { Server.Stop(); }
    FXvfbDisplay(const FXvfbDisplay&) = delete;
    FXvfbDisplay& operator=(const FXvfbDisplay&) = delete;

    // Starts a 24-bit screen of Width x Height; false (with the reason in GetError) when Xvfb is missing or does not
    // come up within a minute.
    bool Start(int Width, int Height, const std::string& LogPath)
    {
        int Pipe[2];
        if (::pipe2(Pipe, O_CLOEXEC) != 0)
        {
            Error = "no pipe for the display number";
            return false;
        }
        const std::string Screen = std::to_string(Width) + "x" + std::to_string(Height) + "x24";
        const bool bStarted = Server.Start(
            {"Xvfb", "-displayfd", std::to_string(Pipe[1]), "-screen", "0", Screen, "-nolisten", "tcp", "-noreset"}, {},
            LogPath, Pipe[1]);
        ::close(Pipe[1]);
        if (!bStarted)
        {
            ::close(Pipe[0]);
            Error = "Xvfb cannot be started";
            return false;
        }
        // Xvfb writes the number and a newline once it accepts clients.
        std::string Number;
        const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < Deadline && (Number.empty() || Number.back() != '\n'))
        {
            pollfd Poll{Pipe[0], POLLIN, 0};
            if (::poll(&Poll, 1, 200) <= 0)
            {
                continue;
            }
            char Buffer[16];
            const ssize_t Read = ::read(Pipe[0], Buffer, sizeof(Buffer));
            if (Read <= 0)
            {
                break;
            }
            Number.append(Buffer, static_cast<std::size_t>(Read));
        }
        ::close(Pipe[0]);
        while (!Number.empty() && !std::isdigit(static_cast<unsigned char>(Number.back())))
        {
            Number.pop_back();
        }
        if (Number.empty())
        {
            Server.Stop();
            Error = Server.GetExitCode() == 127 ? "Xvfb is not installed" : "Xvfb did not report a display";
            return false;
        }
        Name = ":" + Number;
        return true;
    }

    // ":N"; empty before a successful Start.
    const std::string& GetName() const { return Name; }
    const std::string& GetError() const { return Error; }

private:
    FChildProcess Server;
    std::string Name;
    std::string Error;
};
