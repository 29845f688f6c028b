// The wall-clock backstop for unattended runs: once the limit passes it asks for a forced exit, and if the game
// thread does not get there within the grace period it ends the process itself.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

class FWatchdog
{
public:
    FWatchdog() = default;
    ~FWatchdog();
    FWatchdog(const FWatchdog&) = delete;
    FWatchdog& operator=(const FWatchdog&) = delete;

    // Starts watching: after LimitSeconds the run is ended with ExitCode; a game thread that has not returned
    // GraceSeconds later is cut off by ending the process with that code.
    void Start(double LimitSeconds, double GraceSeconds, std::int32_t ExitCode);
    // The run ended on its own; the watchdog stands down.
    void Stop();

private:
    void Run(double LimitSeconds, double GraceSeconds, std::int32_t ExitCode);

    std::mutex Mutex;
    std::condition_variable Wake;
    bool bStopped = false; // guarded by Mutex
    std::thread Thread;
};
