/*
 * Runs the time limit on a separate thread that sleeps on a condition variable, so Stop can wake
 * and join it at once instead of sitting out the limit.
 */
#include "Engine/Application/Watchdog.h"

#include "Engine/Core/ExitRequest.h"

#include <chrono>
#include <cstdlib>

FWatchdog::~FWatchdog()
{
    Stop();
}

void FWatchdog::Start(double LimitSeconds, double GraceSeconds, std::int32_t ExitCode)
{
    // Joins an earlier thread first, because assigning to a joinable std::thread terminates the
    // process. Stop leaves bStopped true, hence the reset below.
    Stop();
    {
        std::lock_guard<std::mutex> Guard(Mutex);
        bStopped = false;
    }
    Thread = std::thread([this, LimitSeconds, GraceSeconds, ExitCode] { Run(LimitSeconds, GraceSeconds, ExitCode); });
}

void FWatchdog::Stop()
{
    {
        std::lock_guard<std::mutex> Guard(Mutex);
        bStopped = true;
    }
    Wake.notify_all();
    if (Thread.joinable())
    {
        Thread.join();
    }
}

void FWatchdog::Run(double LimitSeconds, double GraceSeconds, std::int32_t ExitCode)
{
    using FSeconds = std::chrono::duration<double>;
    std::unique_lock<std::mutex> Lock(Mutex);
    if (Wake.wait_for(Lock, FSeconds(LimitSeconds), [this] { return bStopped; }))
    {
        return;
    }
    // Released during the request so that a concurrent Stop can take Mutex. With limits of 60 and
    // 5, the request comes at 60 s and the hard end at 65 s.
    Lock.unlock();
    FExitRequest::RequestExit(ExitCode, true);
    Lock.lock();
    if (!Wake.wait_for(Lock, FSeconds(GraceSeconds), [this] { return bStopped; }))
    {
        // The game thread is stuck: nothing orderly is possible any more.
        std::_Exit(ExitCode);
    }
}
