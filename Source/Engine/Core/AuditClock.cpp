#include "Engine/Core/AuditClock.h"

#include "Engine/Core/PlatformTime.h"

#include <atomic>
#include <cmath>

namespace
{
// Written by the game thread's frame loop, read by whatever asks for the time; atomics keep a reader on another
// thread from seeing a torn value.
std::atomic<bool> bFixed{false};
std::atomic<double> FrameSum{0.0}; // s
} // namespace

double FAuditClock::Seconds()
{
    return bFixed.load(std::memory_order_acquire) ? FrameSum.load(std::memory_order_acquire) : FPlatformTime::Seconds();
}

void FAuditClock::Start(bool bFixedFrameRate)
{
    FrameSum.store(0.0, std::memory_order_release);
    bFixed.store(bFixedFrameRate, std::memory_order_release);
}

void FAuditClock::AdvanceFrame(double DeltaSeconds)
{
    if (!bFixed.load(std::memory_order_acquire) || !std::isfinite(DeltaSeconds) || DeltaSeconds < 0.0)
    {
        return;
    }
    FrameSum.store(FrameSum.load(std::memory_order_relaxed) + DeltaSeconds, std::memory_order_release);
}

bool FAuditClock::IsFixedFrameRate()
{
    return bFixed.load(std::memory_order_acquire);
}
