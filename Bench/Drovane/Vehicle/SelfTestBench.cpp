// Cost of one frame of the self-test families' game-thread steps, the vehicle started as in the vehicle bench: the
// physics family's contact sampling, the suspension family's axle and support sampling, and the brake family's
// counters with its simulated wheel force feedback.
#include "Drovane/Vehicle/BenchVehicleGame.h"
#include "Drovane/Vehicle/KorvathVehicle.h"
#include "Engine/Framework/World.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{
enum class EFamily
{
    Physics,
    Suspension,
    Brake,
};

// Starts the exhibition map with the test named, lets it settle for two seconds, pauses the world and runs only
// the family's game-thread step.
void RunFamilyTick(benchmark::State& State, const char* Test, EFamily Family)
{
    FBenchVehicleGame Game("selftest-bench");
    if (!Game.Start(State, std::string("-KorvathTest=") + Test, KorvathMaps::Exhibition, 120, false))
    {
        return;
    }
    Game.Pause(false);
    AKorvathVehicle* Vehicle = Game.Vehicle;
    for (auto _ : State)
    {
        // The frame's one snapshot is part of a family's frame step; the paused world lets no time pass.
        const FKorvathVehicleState Snapshot = Vehicle->GetStateSnapshot();
        switch (Family)
        {
        case EFamily::Physics:
            Vehicle->TickPhysicsTest(Snapshot, 0.0);
            break;
        case EFamily::Suspension:
            Vehicle->TickSuspensionTest(Snapshot);
            break;
        case EFamily::Brake:
            Vehicle->TickBrakeTest(Snapshot, 1.0f / 60.0f);
            break;
        }
    }
}

void BM_PhysicsTestFrame(benchmark::State& State)
{
    RunFamilyTick(State, "PhysicsModes", EFamily::Physics);
}

void BM_SuspensionTestFrame(benchmark::State& State)
{
    RunFamilyTick(State, "SuspensionRear", EFamily::Suspension);
}

void BM_BrakeTestFrame(benchmark::State& State)
{
    RunFamilyTick(State, "BrakeControls", EFamily::Brake);
}
} // namespace

BENCHMARK(BM_PhysicsTestFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SuspensionTestFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BrakeTestFrame)->Unit(benchmark::kMicrosecond);
