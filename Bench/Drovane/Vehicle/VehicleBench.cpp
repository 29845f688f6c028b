// Cost of one physics step of the vehicle (AsyncPhysicsTickActor: the chassis read, the controls, the model step on
// the exhibition course surface, the force hand-off and the snapshot), at rest and rolling under the speed pilot.
#include "Drovane/Vehicle/BenchVehicleGame.h"
#include "Drovane/Vehicle/KorvathVehicle.h"
#include "Engine/Framework/World.h"

#include <benchmark/benchmark.h>

namespace
{
// Starts the exhibition map, runs SettleFrames frames, then pauses the world so that only the benchmark steps the
// vehicle: the chassis body keeps the pose and velocity of that moment.
void RunVehicleStep(benchmark::State& State, const char* Switches, int SettleFrames)
{
    FBenchVehicleGame Game("vehicle-bench");
    if (!Game.Start(State, Switches, KorvathMaps::Exhibition, SettleFrames, false))
    {
        return;
    }
    Game.Pause(false);
    AKorvathVehicle* Vehicle = Game.Vehicle;
    for (auto _ : State)
    {
        Vehicle->AsyncPhysicsTickActor(0.005f, 0.0f);
    }
    State.counters["speed_mps"] = Vehicle->GetStateSnapshot().Speed;
}

void BM_VehicleStepAtRest(benchmark::State& State)
{
    RunVehicleStep(State, "", 120);
}

void BM_VehicleStepRolling(benchmark::State& State)
{
    RunVehicleStep(State, "-KorvathTest=ExhibitionDrive", 60 * 8);
}
} // namespace

BENCHMARK(BM_VehicleStepAtRest)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VehicleStepRolling)->Unit(benchmark::kMicrosecond);
