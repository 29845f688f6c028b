#include "Drovane/Audit/KorvathObstacleCourseAudit.h"

// SKELETON: the trials are written with their Part.
void UKorvathObstacleCourseAudit::BeginTrial() {}
void UKorvathObstacleCourseAudit::ConfigureTrialVehicle() {}
bool UKorvathObstacleCourseAudit::IsVehicleSettled(double /*NowSeconds*/, double /*MinimumPhaseAge*/)
{
    return false;
}
void UKorvathObstacleCourseAudit::StartTrialDrive() {}
void UKorvathObstacleCourseAudit::RunTrialStep(double /*DeltaSeconds*/) {}
void UKorvathObstacleCourseAudit::CompleteTrial(bool /*bReached*/) {}
