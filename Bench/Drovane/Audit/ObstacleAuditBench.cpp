// Cost of the obstacle-course audit's heavy steps: one frame of a driving trial (sample, route observation and
// pilot; target 0.5 ms), the static map checks (one tick of the 4 s Night dwell; target 2 s) and a live report with
// 10,000 sample rows (target 16 ms, one frame).
#include "../Tests/Drovane/Audit/KorvathObstacleAuditTestAccess.h"
#include "Drovane/Environment/KorvathEnvironment.h"
#include "Drovane/Vehicle/KorvathVehicle.h"
#include "Engine/Core/CommandLine.h"
#include "Engine/Framework/World.h"
#include "Engine/Object/Object.h"
#include "Engine/Scene/GeneratedMeshes.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <stdlib.h>
#include <string>

// ---- One frame of a driving trial ----

// ---- Static map checks ----

namespace
{
// Every map check on the built obstacle course at night, with its environment and one vehicle at the start, as the
// Night phase runs them; the saved data goes to a folder of the benchmark's own.
void RunStaticMapChecks(benchmark::State& State)
{
    std::string Saved = (std::filesystem::temp_directory_path() / "DrovaneMapChecksBenchXXXXXX").string();
    if (mkdtemp(Saved.data()) == nullptr)
    {
        State.SkipWithError("no temporary folder");
        return;
    }
    FCommandLine::Set("-SavedDir=" + Saved);
    FGeneratedMeshes::RegisterAll();
    UWorld* World = UWorld::CreateWorld(EWorldType::Game, nullptr, "/Game/Maps/ObstacleCourse");
    auto* Environment = World->SpawnActor<AKorvathEnvironment>();
    World->BeginPlay();
    Environment->SetDayNightCycle(false);
    Environment->SetHour(23.0f);
    AKorvathVehicle* Car = World->SpawnActor<AKorvathVehicle>(Environment->RecoveryTransform(0));
    std::int32_t Failures = 0;
    for (auto _ : State)
    {
        auto* Audit = NewObject<UKorvathObstacleCourseAudit>();
        FKorvathObstacleAuditTestAccess::SetVehicle(*Audit, Car);
        Audit->RunStaticMapChecks();
        Failures = Audit->GetFailureCount();
        benchmark::DoNotOptimize(Audit->GetGeometry());
    }
    State.counters["failedChecks"] = Failures;
    World->DestroyWorld(EEndPlayReason::Quit);
    CollectGarbage();
    FCommandLine::Set("");
    std::error_code Ignored;
    std::filesystem::remove_all(Saved, Ignored);
}
} // namespace
BENCHMARK(RunStaticMapChecks)->Unit(benchmark::kMillisecond)->Iterations(5);

// ---- Live report with a long run's samples ----
