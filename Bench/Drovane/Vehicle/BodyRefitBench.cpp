// Cost of the body's fit to the wheels: a welded rebuild of the shell and underside with the thruster apertures cut
// (the work of a thruster or geometry change), and the per-frame refit call when nothing changed.
#include "Drovane/Rcs/KorvathRcsNozzleLayout.h"
#include "Drovane/Vehicle/BenchVehicleGame.h"
#include "Drovane/Vehicle/KorvathVehicle.h"
#include "Drovane/Visual/KorvathBodyMeshTable.h"
#include "Drovane/Visual/KorvathWeldedBodyMesh.h"
#include "Engine/Framework/World.h"

#include <benchmark/benchmark.h>

#include <functional>

namespace
{
// The basic test map with the thrusters installed and the body fitted once; then
// Body runs the timed loop on the vehicle.
void RunWithBody(benchmark::State& State, const std::function<void(benchmark::State&, AKorvathVehicle&)>& Body)
{
    FBenchVehicleGame Game("body-refit-bench");
    if (!Game.Start(State, "", KorvathMaps::BasicTest, 0, true))
    {
        return;
    }
    Game.Pause(true);
    AKorvathVehicle* Vehicle = Game.Vehicle;
    const FKorvathVehicleConfiguration Configuration = Vehicle->GetConfigurationSnapshot();
    FKorvathRcsSettings Settings = Vehicle->GetRcsSettings();
    Settings.Installed = true;
    if (!Vehicle->ApplyRcsSettings(Settings))
    {
        State.SkipWithError("the thrusters could not be installed");
        return;
    }
    Vehicle->FittedTireRadius = -1.0;
    Vehicle->RefitBodyToWheels(Configuration);
    Body(State, *Vehicle);
    State.counters["apertures_cut"] = Vehicle->RcsAperturesCut;
}

void BM_WeldedBodyRebuildWithThrusters(benchmark::State& State)
{
    RunWithBody(State,
                [](benchmark::State& Loop, AKorvathVehicle& Vehicle)
                {
                    for (auto _ : Loop)
                    {
                        Vehicle.WeldedBodyFit.bBuilt = false;
                        Vehicle.RebuildWeldedBody();
                    }
                });
}

void BM_UnchangedRefit(benchmark::State& State)
{
    RunWithBody(State,
                [](benchmark::State& Loop, AKorvathVehicle& Vehicle)
                {
                    const FKorvathVehicleConfiguration Configuration = Vehicle.GetConfigurationSnapshot();
                    for (auto _ : Loop)
                    {
                        Vehicle.RefitBodyToWheels(Configuration);
                    }
                });
}
// The engine-free share of a rebuild: fitting, cutting and checking the two surfaces, without the mesh upload.
void BM_WeldedSurfacesCutAndChecked(benchmark::State& State)
{
    const FKorvathVehicleConfiguration Configuration;
    const FKorvathRcsNozzleLayout Layout = ComputeRcsNozzleLayout(Configuration);
    std::int32_t Open = 0;
    for (auto _ : State)
    {
        Open = 0;
        for (const FKorvathBodyMeshEntry& Entry : BodyMeshTable())
        {
            if (!Entry.Name.starts_with("WeldedBody"))
            {
                continue;
            }
            const bool bUnderside = Entry.Name == "WeldedBodyUnderside";
            std::vector<FKorvathPlanePoint> Cuts;
            std::vector<FKorvathPlanePoint> Checked;
            for (std::int32_t Nozzle = 0; Nozzle < RcsNozzleCount; ++Nozzle)
            {
                if ((Nozzle < RcsVerticalNozzleCount) != bUnderside)
                {
                    continue;
                }
                const FKorvathCourseVector& P = Layout.Nozzles[Nozzle].Position;
                Checked.push_back({100.0 * P.X, 100.0 * (bUnderside ? P.Y : P.Z)});
                if (bUnderside || Nozzle == 4 || Nozzle == 6)
                {
                    Cuts.push_back(Checked.back());
                }
            }
            const FKorvathMeshBuffers Welded =
                BuildWeldedBodyMesh(BuildRefittedPartMesh(Entry, Configuration, false), Cuts, bUnderside);
            Open += CountOpenApertures(Welded, Checked, bUnderside);
        }
    }
    State.counters["apertures_cut"] = Open;
}
} // namespace

BENCHMARK(BM_WeldedSurfacesCutAndChecked)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WeldedBodyRebuildWithThrusters)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnchangedRefit)->Unit(benchmark::kMicrosecond);
