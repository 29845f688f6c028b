#include "Drovane/Audit/KorvathObstacleCourseAudit.h"

// SKELETON: the map checks are written with their Part.
void UKorvathObstacleCourseAudit::RunStaticMapChecks() {}
