// Cost of the obstacle-course audit's heavy steps: one frame of a driving trial (sample, route observation and
// pilot; target 0.5 ms), the static map checks (one tick of the 4 s Night dwell; target 2 s) and a live report with
// 10,000 sample rows (target 16 ms, one frame).
// One frame of a driving trial
#include "../../../Tests/Drovane/Audit/KorvathObstacleAuditTestAccess.h"
#include "Drovane/Vehicle/BenchVehicleGame.h"
#include "Engine/Core/AuditClock.h"
#include "Engine/Framework/GameInstance.h"

#include <benchmark/benchmark.h>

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

// ---- Live report with a long run's samples ----
