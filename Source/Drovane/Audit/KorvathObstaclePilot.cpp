#include "Drovane/Audit/KorvathObstacleCourseAudit.h"

// SKELETON: the pilot and the route observation are written with their Part.
bool UKorvathObstacleCourseAudit::ObserveRoute()
{
    return false;
}
void UKorvathObstacleCourseAudit::DriveAtSpeed(double /*TargetSpeedMps*/, double /*DeltaSeconds*/, bool /*bFollowRoute*/)
{
}
double UKorvathObstacleCourseAudit::ComputeSteering(bool /*bFollowRoute*/) const
{
    return 0.0;
}
