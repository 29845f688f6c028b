#include "Engine/Application/Application.h"

#include "Engine/Application/PlatformWindow.h"
#include "Engine/Application/Watchdog.h"
#include "Engine/Core/AuditClock.h"
#include "Engine/Core/CommandLine.h"
#include "Engine/Core/ExitRequest.h"
#include "Engine/Core/ThreadIdentity.h"
#include "Engine/Framework/FrameHooks.h"
#include "Engine/Framework/GameEngine.h"
#include "Engine/Framework/World.h"
#include "Engine/Tasks/TaskPool.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

namespace
{
constexpr double DefaultHeadlessFrameRate = 60.0;
// The pace of a windowed run without a fixed rate (frames per second), and the range its measured delta is kept in
// (seconds), so that a stall (a dragged window, a debugger) does not hand the game one huge step.
constexpr double VariableFramePace = 120.0;
constexpr double MinVariableDelta = 1.0e-4;
constexpr double MaxVariableDelta = 0.1;

bool HasDisplay()
{
    const char* X11 = std::getenv("DISPLAY");
    const char* Wayland = std::getenv("WAYLAND_DISPLAY");
    return (X11 != nullptr && X11[0] != '\0') || (Wayland != nullptr && Wayland[0] != '\0');
}

std::int32_t WindowSize(const char* Switch, std::int32_t Default)
{
    const std::optional<std::int32_t> Value = FCommandLine::Value<std::int32_t>(Switch);
    return Value.has_value() && *Value >= 320 && *Value <= 7680 ? *Value : Default;
}

// Fixed-rate frames keep to their slots on the wall clock; a run that falls behind restarts its schedule instead
// of rushing frames to catch up. Variable-rate frames take the wall-clock time since the last one.
class FFrameClock
{
public:
    explicit FFrameClock(std::optional<double> FixedRate)
        : bFixed(FixedRate.has_value()), FrameSeconds(1.0 / FixedRate.value_or(VariableFramePace)),
          FixedDelta(static_cast<float>(1.0 / FixedRate.value_or(VariableFramePace))), NextStart(Clock::now()),
          LastStart(NextStart)
    {
    }

    // Waits for the next frame's slot and returns the frame's delta in seconds.
    float BeginFrame()
    {
        const auto Slot = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(FrameSeconds));
        std::this_thread::sleep_until(NextStart);
        const Clock::time_point Now = Clock::now();
        if (Now - NextStart > Slot)
        {
            NextStart = Now;
        }
        NextStart += Slot;
        const double Measured = std::chrono::duration<double>(Now - LastStart).count();
        LastStart = Now;
        return bFixed ? FixedDelta : static_cast<float>(std::clamp(Measured, MinVariableDelta, MaxVariableDelta));
    }

private:
    using Clock = std::chrono::steady_clock;
    bool bFixed;
    double FrameSeconds;
    float FixedDelta;
    Clock::time_point NextStart;
    Clock::time_point LastStart;
};
} // namespace

FApplicationRunOptions ParseRunOptions(bool bHasDisplay)
{
    FApplicationRunOptions Options;
    Options.bHeadless = !bHasDisplay || FCommandLine::HasFlag("Headless");
    Options.bNullRenderer = FCommandLine::HasFlag("NullRHI");
    const std::optional<double> Rate = FCommandLine::Value<double>("FixedFrameRate");
    // Below one frame a second a fixed-rate run barely advances and looks stalled; such a value is refused too.
    if (Rate.has_value() && std::isfinite(*Rate) && *Rate >= 1.0 && *Rate <= 1000.0)
    {
        Options.FixedFrameRate = *Rate;
    }
    else if (Options.bHeadless)
    {
        Options.FixedFrameRate = DefaultHeadlessFrameRate;
    }
    const std::optional<double> Watchdog = FCommandLine::Value<double>("Watchdog");
    if (Watchdog.has_value() && std::isfinite(*Watchdog) && *Watchdog > 0.0)
    {
        Options.WatchdogSeconds = *Watchdog;
    }
    Options.bThreading = !FCommandLine::HasFlag("SingleThread") && !FCommandLine::HasFlag("NoThreading") &&
                         !FCommandLine::HasFlag("OneThread");
    Options.WindowSizeX = WindowSize("ResX", Options.WindowSizeX);
    Options.WindowSizeY = WindowSize("ResY", Options.WindowSizeY);
    return Options;
}

int RunApplication(int Argc, const char* const* Argv, const FApplicationSetup& Setup)
{
    FCommandLine::Set(Argc, Argv);
    FExitRequest::Reset();
    FThreadIdentity::MarkGameThread();
    FApplicationRunOptions Options = ParseRunOptions(HasDisplay());
    FTaskPool::SetThreadingEnabled(Options.bThreading);

    FWatchdog Watchdog;
    if (Options.WatchdogSeconds > 0.0)
    {
        Watchdog.Start(Options.WatchdogSeconds, WatchdogGraceSeconds, WatchdogExitCode);
    }

    if (Setup.StartupModule)
    {
        Setup.StartupModule();
    }

    FPlatformWindow Window;
    if (!Options.bHeadless &&
        !Window.Open(Setup.WindowTitle, Options.WindowSizeX, Options.WindowSizeY, !Options.bNullRenderer))
    {
        Options.bHeadless = true;
        if (!Options.FixedFrameRate.has_value())
        {
            Options.FixedFrameRate = DefaultHeadlessFrameRate;
        }
    }

    if (Window.IsOpen())
    {
        FFrameHooks::OnWindowChanged().Broadcast(Window.GetNativeWindow());
    }

    UGameEngine* Engine = NewObject<UGameEngine>(nullptr);
    Engine->SetRunMode(Options.bHeadless, Options.bNullRenderer);
    if (!Options.bHeadless)
    {
        Engine->GetViewport().SizeX = Options.WindowSizeX;
        Engine->GetViewport().SizeY = Options.WindowSizeY;
    }

    // Before the game instance exists: its subsystems read the clock in their Initialize.
    FAuditClock::Start(Options.FixedFrameRate.has_value());
    int ExitCode = 0;
    if (!Engine->Start(Setup.GameInstanceClass, Setup.StartMap, Setup.StartOptions))
    {
        ExitCode = StartFailureExitCode;
    }
    else
    {
        FFrameClock FrameClock(Options.FixedFrameRate);
        while (!FExitRequest::IsExitRequested())
        {
            const float DeltaSeconds = FrameClock.BeginFrame();
            FAuditClock::AdvanceFrame(DeltaSeconds);
            const auto WorkStart = std::chrono::steady_clock::now();
            Window.PumpEvents(Engine->GetViewport());
            if (FExitRequest::IsForced())
            {
                break;
            }
            FFrameHooks::OnBeginFrame().Broadcast(*Engine);
            Engine->Tick(DeltaSeconds);
            if (FExitRequest::IsForced())
            {
                break;
            }
            if (!Options.bNullRenderer)
            {
                // The HUDs draw on the widget layer's canvas inside the draw, so that captures include them.
                FFrameHooks::OnDraw().Broadcast(*Engine, DeltaSeconds);
            }
            FFrameHooks::OnDrawEnd().Broadcast(*Engine);
            Engine->EndFrame();
            Engine->GetFrameStatistics().GameThreadMs = static_cast<float>(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - WorkStart).count());
        }
        ExitCode = FExitRequest::GetExitCode();
    }

    // A forced exit skips the orderly end: no EndPlay, no game-instance shutdown (its saves do not run).
    if (!FExitRequest::IsForced() || ExitCode == StartFailureExitCode)
    {
        Engine->Shutdown();
        // The shutdown may find that a run it ends has failed (an audit cut short).
        if (ExitCode == 0)
        {
            ExitCode = FExitRequest::GetExitCode();
        }
    }
    Engine->MarkAsGarbage();
    CollectGarbage();
    if (Window.IsOpen())
    {
        FFrameHooks::OnWindowChanged().Broadcast(nullptr);
    }
    Window.Close();
    Watchdog.Stop();
    return ExitCode;
}
