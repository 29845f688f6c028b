/*
 * Turns uneven frame times into batches of equal steps and hands each batch to a worker thread.
 * Advance publishes the batch under Mutex, sets bBusy and blocks on Done; Run wakes, copies the
 * batch, executes it with the mutex released, then clears bBusy. The game thread and the worker
 * therefore take turns.
 */
#include "Engine/Physics/PhysicsThread.h"

#include "Engine/Core/CommandLine.h"
#include "Engine/Core/ThreadIdentity.h"
#include "Engine/Physics/PhysicsScene.h"

#include <algorithm>
#include <cmath>

// Thread is the last member declared, so the mutex, conditions and flags exist before Run first
// touches them.
FPhysicsThread::FPhysicsThread(FPhysicsScene& InScene) : Scene(InScene), Thread([this] { Run(); }) {}

FPhysicsThread::~FPhysicsThread()
{
    {
        std::lock_guard Guard(Mutex);
        bStop = true;
    }
    Wake.notify_all();
    Thread.join();
}

double FPhysicsThread::GetFixedStepSeconds()
{
    static const double Step = []
    {
        double Hz = 200.0;
        if (const std::optional<double> Value = FCommandLine::Value<double>("PhysicsHz="))
        {
            if (std::isfinite(*Value) && *Value > 0.0)
            {
                Hz = std::clamp(*Value, 40.0, 2000.0);
            }
        }
        return static_cast<double>(static_cast<float>(1.0 / Hz));
    }();
    return Step;
}

std::int32_t FPhysicsThread::Advance(double FrameSeconds, const std::function<void()>& BeforeBatch)
{
    if (!std::isfinite(FrameSeconds) || FrameSeconds <= 0.0)
    {
        return 0;
    }
    const double Step = GetFixedStepSeconds();
    Accumulated += FrameSeconds;
    auto Steps = static_cast<std::int32_t>(std::floor(Accumulated / Step));
    // Subtracts the count before the cap, so excess time is not carried over: 0.25 s at 200 Hz
    // gives 50 steps, 40 run and 10 are dropped.
    Accumulated -= Steps * Step;
    if (Steps > MaxStepsPerFrame)
    {
        Steps = MaxStepsPerFrame;
    }
    if (Steps == 0)
    {
        return 0;
    }
    std::unique_lock Lock(Mutex);
    PendingSteps = Steps;
    // Borrowing the caller's function is enough, since Advance does not return until the batch has
    // finished.
    PendingBefore = BeforeBatch ? &BeforeBatch : nullptr;
    bBusy = true;
    Wake.notify_all();
    Done.wait(Lock, [this] { return !bBusy; });
    return Steps;
}

void FPhysicsThread::Run()
{
    FThreadIdentity::MarkPhysicsThread();
    std::unique_lock Lock(Mutex);
    while (true)
    {
        Wake.wait(Lock, [this] { return bStop || bBusy; });
        // Tested before the batch, so a stop request wins over pending steps.
        if (bStop)
        {
            FThreadIdentity::ClearPhysicsThread();
            return;
        }
        const std::int32_t Steps = PendingSteps;
        const std::function<void()>* Before = PendingBefore;
        Lock.unlock();
        if (Before != nullptr)
        {
            (*Before)();
        }
        const double Step = GetFixedStepSeconds();
        for (std::int32_t Index = 0; Index < Steps; ++Index)
        {
            Scene.Step(Step);
        }
        Lock.lock();
        bBusy = false;
        Done.notify_all();
    }
}
