#include "Drovane/Audit/KorvathObstacleCourseAudit.h"

#include "Drovane/Environment/KorvathEnvironment.h"
#include "Drovane/Shared/KorvathPerformanceProfiler.h"
#include "Drovane/Vehicle/KorvathVehicle.h"

#include <algorithm>
#include <cmath>

namespace
{
// A value that is not a number becomes Fallback.
double ClampControl(double Value, double Low, double High, double Fallback)
{
    return std::isnan(Value) ? Fallback : std::clamp(Value, Low, High);
}
} // namespace

// SKELETON: Initialize, Deinitialize, Tick and Finish are written with the phase sequence.
void UKorvathObstacleCourseAudit::Initialize() {}
void UKorvathObstacleCourseAudit::Deinitialize() {}
void UKorvathObstacleCourseAudit::Tick(float /*DeltaSeconds*/) {}
void UKorvathObstacleCourseAudit::Finish() {}

void UKorvathObstacleCourseAudit::SetPhase(EKorvathObstacleAuditPhase NewPhase)
{
    UKorvathAudit::SetPhase(static_cast<std::uint8_t>(NewPhase));
    SettleSinceSeconds = 0.0;
    if (bProfileMode)
    {
        const std::string_view TrialName = HasValidTrial() ? std::string_view(Trials[CurrentTrial].Name) : "";
        FKorvathPerformanceProfiler::Get().SetAuditPhase(TrialName, GetObstacleAuditPhaseName(NewPhase),
                                                          IsObstacleAuditDrivingPhase(NewPhase));
    }
}

void UKorvathObstacleCourseAudit::RecordFailure(std::string_view Message)
{
    ++FailureCount;
    FJsonObject Problem;
    Problem.SetStringField("message", Message);
    Problem.SetIntegerField("trialIndex", CurrentTrial);
    if (HasValidTrial())
    {
        Problem.SetStringField("trial", Trials[CurrentTrial].Name);
    }
    if (const AKorvathVehicle* Held = GetVehicle())
    {
        const FVector Location = Held->GetChassisLocation();
        Problem.SetNumberField("xM", Location.X * 0.01);
        Problem.SetNumberField("yM", Location.Y * 0.01);
        Problem.SetNumberField("zM", Location.Z * 0.01);
        Problem.SetNumberField("airKg", Held->GetRcsState().AirKg);
    }
    Problems.push_back(FJsonValue::MakeObject(std::move(Problem)));
}

void UKorvathObstacleCourseAudit::Capture(std::string_view Name)
{
    if (!bProfileMode)
    {
        CaptureScreenshot(std::string(Name) + ".png");
    }
}

void UKorvathObstacleCourseAudit::SetDriveControls(double NewThrottle, double NewBrake, double NewSteering,
                                                   double NewCollective)
{
    Throttle = ClampControl(NewThrottle, 0.0, 1.0, 0.0);
    Brake = ClampControl(NewBrake, 0.0, 1.0, 0.0);
    // A steering that is not a number goes straight ahead, not to full lock.
    Steering = ClampControl(NewSteering, -1.0, 1.0, 0.0);
    Collective = ClampControl(NewCollective, 0.0, 1.0, 0.0);
    if (AKorvathVehicle* Held = GetVehicle())
    {
        Held->SetObstacleCourseControls(true, Throttle, Brake, Steering, Collective);
    }
}

AKorvathVehicle* UKorvathObstacleCourseAudit::GetVehicle() const
{
    return Vehicle.Get();
}

AKorvathEnvironment* UKorvathObstacleCourseAudit::GetEnvironment() const
{
    const AKorvathVehicle* Held = GetVehicle();
    return Held != nullptr ? Held->SceneController.Get() : nullptr;
}
