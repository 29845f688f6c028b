// Resident memory of a driving session: each track started as the game starts it, the default vehicle driven for
// 60 s of simulated time along the road at part throttle without rendering, then the process's peak (VmHWM) and
// current (VmRSS) resident set read from /proc/self/status. Run one track per process for a clean peak:
// MemoryBench --benchmark_filter=exhibition (each benchmark also resets the peak before it starts).
#include "Drovane/Course/KorvathCenterlineFrame.h"
#include "Drovane/Course/KorvathCourseLayout.h"
#include "Drovane/KorvathMaps.h"
#include "Drovane/Session/KorvathSession.h"
#include "Drovane/Vehicle/KorvathVehicle.h"
#include "Drovane/Vehicle/SelfTest/KorvathScriptedPilot.h"
#include "Engine/Core/CommandLine.h"
#include "Engine/Framework/GameEngine.h"
#include "Engine/Framework/World.h"
#include "Engine/Object/Object.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace
{
// kB of a /proc/self/status line ("VmHWM:", "VmRSS:"); -1 when the line is missing.
double StatusKilobytes(std::string_view Key)
{
    std::ifstream Status("/proc/self/status");
    std::string Line;
    while (std::getline(Status, Line))
    {
        if (Line.rfind(Key, 0) == 0)
        {
            return std::stod(Line.substr(Key.size()));
        }
    }
    return -1.0;
}

// The kernel restarts the peak resident set from the current one when 5 is written here.
void ResetPeakResidentSet()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

void DriveSixtySeconds(benchmark::State& State, std::string_view Map, const FKorvathCourseLayout& Layout)
{
    const std::string SavedDir = (std::filesystem::temp_directory_path() / "drovane-memory-bench").string();
    for (auto _ : State)
    {
        std::filesystem::create_directories(SavedDir);
        malloc_trim(0);
        ResetPeakResidentSet();
        FCommandLine::Set("-FixedFrameRate=60 -NullRHI -SavedDir=" + SavedDir);
        RegisterKorvathMaps();
        UGameEngine* Engine = NewObject<UGameEngine>(nullptr);
        if (!Engine->Start(UKorvathSession::StaticClass(), Map))
        {
            State.SkipWithError("the map did not start");
            return;
        }
        AKorvathVehicle* Car = Engine->GetWorld()->FindFirstActor<AKorvathVehicle>();
        while (Car != nullptr && Car->GetStateSnapshot().SimulatedTime < 60.0)
        {
            const FVector Location = Car->GetActorLocation() * 0.01;
            const FVector Right = Car->GetActorRightVector();
            const FKorvathVehicleConfiguration Configuration = Car->GetConfigurationSnapshot();
            Car->AutomationControls.bActive = true;
            Car->AutomationControls.Throttle = 0.45;
            Car->AutomationControls.Steering =
                KorvathCenterlineSteering(Layout, {Location.X, Location.Y, Location.Z}, {Right.X, Right.Y, Right.Z},
                                          Configuration.Wheelbase, Configuration.SteeringDegrees);
            Engine->Tick(1.0f / 60.0f);
            Engine->EndFrame();
        }
        State.counters["VmHWM_MB"] = StatusKilobytes("VmHWM:") / 1024.0;
        State.counters["VmRSS_MB"] = StatusKilobytes("VmRSS:") / 1024.0;
        Engine->Shutdown();
        Engine->MarkAsGarbage();
        CollectGarbage();
        FCommandLine::Set("");
        std::filesystem::remove_all(SavedDir);
    }
}

void BM_DrivingMemory_exhibition(benchmark::State& State)
{
    DriveSixtySeconds(State, KorvathMaps::Exhibition, GetExhibitionLayout());
}

void BM_DrivingMemory_basic_test(benchmark::State& State)
{
    DriveSixtySeconds(State, KorvathMaps::BasicTest, GetBasicTestLayout());
}

void BM_DrivingMemory_obstacle_course(benchmark::State& State)
{
    DriveSixtySeconds(State, KorvathMaps::ObstacleCourse, GetObstacleCourseLayout());
}
} // namespace

BENCHMARK(BM_DrivingMemory_exhibition)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_DrivingMemory_basic_test)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_DrivingMemory_obstacle_course)->Iterations(1)->Unit(benchmark::kSecond);
