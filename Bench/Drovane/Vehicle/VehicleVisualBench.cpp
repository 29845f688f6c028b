// Cost of one frame's pose of the visible vehicle (UpdateVisualAssembly: lamps and gauges, the copies under the lock,
// steering wheel, wheels, tyre shaping and the suspension), rolling with all four tyres reshaped every frame and at
// rest with none.
#include "Drovane/Vehicle/BenchVehicleGame.h"
#include "Drovane/Vehicle/KorvathVehicle.h"
#include "Engine/Framework/World.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
// Starts the exhibition map with the basic shapes registered, lets the vehicle settle on its wheels, then stops the
// world so that only the benchmark poses the vehicle. Rolling, each iteration publishes a state whose wheels have
// turned on by 0.1 rad.
void RunVisualUpdate(benchmark::State& State, bool bRolling)
{
    FBenchVehicleGame Game("vehicle-visual-bench");
    if (!Game.Start(State, "", KorvathMaps::Exhibition, 120, true))
    {
        return;
    }
    Game.Pause(true);
    AKorvathVehicle* Vehicle = Game.Vehicle;
    for (auto _ : State)
    {
        if (bRolling)
        {
            FScopeLock Lock(Vehicle->VehicleLock);
            for (FKorvathWheelState& Wheel : Vehicle->StateSnapshot.Wheels)
            {
                Wheel.RotationAngle = std::remainder(Wheel.RotationAngle + 0.1, 2.0 * 3.141592653589793);
            }
        }
        Vehicle->UpdateVisualAssembly(1.0f / 60.0f);
    }
    State.counters["mechanical_samples"] = Vehicle->MechanicalSamples;
}

void BM_VisualUpdateRolling(benchmark::State& State)
{
    RunVisualUpdate(State, true);
}

void BM_VisualUpdateAtRest(benchmark::State& State)
{
    RunVisualUpdate(State, false);
}
} // namespace

BENCHMARK(BM_VisualUpdateRolling)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VisualUpdateAtRest)->Unit(benchmark::kMicrosecond);
