// Cost of the obstacle-course audit's heavy steps: one frame of a driving trial (sample, route observation and
// pilot; target 0.5 ms), the static map checks (one tick of the 4 s Night dwell; target 2 s) and a live report with
// 10,000 sample rows (target 16 ms, one frame).
#include "../Tests/Drovane/Audit/KorvathObstacleAuditTestAccess.h"
#include "Drovane/Environment/KorvathEnvironment.h"
#include "Drovane/Vehicle/BenchVehicleGame.h"
#include "Drovane/Vehicle/KorvathVehicle.h"
#include "Engine/Core/AuditClock.h"
#include "Engine/Core/CommandLine.h"
#include "Engine/Framework/GameInstance.h"
#include "Engine/Framework/World.h"
#include "Engine/Object/Object.h"
#include "Engine/Scene/GeneratedMeshes.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <stdlib.h>
#include <string>

// ---- One frame of a driving trial ----

namespace
{
// A stage-12 trial driving on the obstacle course: the vehicle recovered at the sector's start, the drive started,
// then the world paused so that every iteration observes the same state. The audit clock moves 0.05 s per
// iteration so that each one also writes a sample row, the most a frame ever does.
void TrialFrame(benchmark::State& State)
{
    FBenchVehicleGame Game("obstacle-trial-frame");
    UGameInstance::RegisterSubsystemClass(UKorvathObstacleCourseAudit::StaticClass());
    if (!Game.Start(State, "", KorvathMaps::ObstacleCourse, 2, false))
    {
        return;
    }
    UKorvathObstacleCourseAudit* Audit = Game.Engine->GetGameInstance()->GetSubsystem<UKorvathObstacleCourseAudit>();
    if (Audit == nullptr || Game.Vehicle == nullptr)
    {
        State.SkipWithError("no audit or vehicle");
        return;
    }
    FAuditClock::Start(true);
    FKorvathObstacleTrial Trial;
    Trial.Name = "Stage12";
    Trial.Sector = 12;
    FKorvathObstacleAuditTestAccess::SetVehicle(*Audit, Game.Vehicle);
    FKorvathObstacleAuditTestAccess::SetTrials(*Audit, {Trial});
    FKorvathObstacleAuditTestAccess::SetEvidenceDirectory(*Audit, Game.SavedDir);
    Audit->BeginTrial();
    for (int Frame = 0; Frame < 60; ++Frame)
    {
        FAuditClock::AdvanceFrame(1.0 / 60.0);
        Game.Engine->Tick(1.0f / 60.0f);
        Game.Engine->EndFrame();
    }
    Audit->StartTrialDrive();
    Game.Pause(true);
    if (Audit->GetObstaclePhase() != EKorvathObstacleAuditPhase::Drive || !Audit->ObserveRoute())
    {
        State.SkipWithError("the trial did not start driving");
        return;
    }
    for (auto _ : State)
    {
        FAuditClock::AdvanceFrame(0.05);
        Audit->SampleTrial();
        benchmark::DoNotOptimize(Audit->ObserveRoute());
        Audit->DriveAtSpeed(0.9, 0.05, true);
    }
    FAuditClock::Start(false);
}
} // namespace
// Each iteration adds a sample row; a fixed count keeps the samples text at a run's size.
BENCHMARK(TrialFrame)->Unit(benchmark::kMicrosecond)->Iterations(20000);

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

namespace
{
// A trial result of the size a finished stage trial writes: about eighty figures.
FJsonObject FilledTrialResult(int Index)
{
    FJsonObject Result;
    Result.SetStringField("name", "Stage" + std::to_string(Index));
    Result.SetBoolField("passed", true);
    for (int Key = 0; Key < 80; ++Key)
    {
        Result.SetNumberField("figure" + std::to_string(Key), Index * 1.25 + Key * 0.037);
    }
    return Result;
}

// The live report of an audit near the end of a long run: every trial but the last finished, the geometry object,
// and 10,000 sample rows taken from a real vehicle (500 s of driving at 20 Hz), written as a live report writes it.
void WriteLiveReport(benchmark::State& State)
{
    std::string Saved = (std::filesystem::temp_directory_path() / "DrovaneLiveReportBenchXXXXXX").string();
    if (mkdtemp(Saved.data()) == nullptr)
    {
        State.SkipWithError("no temporary folder");
        return;
    }
    FCommandLine::Set("-SavedDir=" + Saved + " KorvathObstacleCourseTest KorvathObstacleCourseAuditMode=All");
    FAuditClock::Start(true);
    FGeneratedMeshes::RegisterAll();
    UWorld* World = UWorld::CreateWorld(EWorldType::Game, nullptr, "/Game/Maps/ObstacleCourse");
    auto* Environment = World->SpawnActor<AKorvathEnvironment>();
    World->BeginPlay();
    AKorvathVehicle* Car = World->SpawnActor<AKorvathVehicle>(Environment->RecoveryTransform(0));
    auto* Audit = NewObject<UKorvathObstacleCourseAudit>();
    Audit->Initialize();
    FKorvathObstacleAuditTestAccess::SetVehicle(*Audit, Car);
    for (int Index = 0; Index < 16; ++Index)
    {
        FKorvathObstacleAuditTestAccess::AddTrialResult(*Audit, FilledTrialResult(Index));
    }
    FJsonObject Geometry;
    for (int Key = 0; Key < 200; ++Key)
    {
        Geometry.SetNumberField("geometryFigure" + std::to_string(Key), Key * 0.173);
    }
    FKorvathObstacleAuditTestAccess::SetGeometry(*Audit, std::move(Geometry));
    FKorvathObstacleAuditTestAccess::SelectTrialIndex(*Audit, 16);
    constexpr int Rows = 10000;
    for (int Row = 0; Row < Rows; ++Row)
    {
        FAuditClock::AdvanceFrame(0.05);
        Audit->SampleTrial();
    }
    for (auto _ : State)
    {
        Audit->WriteReport(false);
    }
    State.counters["csvBytes"] = static_cast<double>(Audit->GetSampleCsv().size());
    State.counters["saved"] = Audit->IsEvidenceSaved() ? 1.0 : 0.0;
    Audit->MarkAsGarbage();
    World->DestroyWorld(EEndPlayReason::Quit);
    CollectGarbage();
    FAuditClock::Start(false);
    FCommandLine::Set("");
    std::error_code Ignored;
    std::filesystem::remove_all(Saved, Ignored);
}
} // namespace
BENCHMARK(WriteLiveReport)->Unit(benchmark::kMillisecond)->Iterations(20);
