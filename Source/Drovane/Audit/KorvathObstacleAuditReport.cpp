#include "Drovane/Audit/KorvathObstacleCourseAudit.h"

// SKELETON: the samples and the report are written with the report Part.
void UKorvathObstacleCourseAudit::SampleTrial() {}
FJsonObject UKorvathObstacleCourseAudit::BuildReport(bool /*bCompleted*/) const
{
    return {};
}
void UKorvathObstacleCourseAudit::WriteReport(bool /*bCompleted*/) {}
