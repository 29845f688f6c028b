// What the obstacle-course audit's tests reach inside the audit: the state a phase or a trial starts from, set
// directly so that one step can be checked alone.
#pragma once

#include "Drovane/Audit/KorvathObstacleCourseAudit.h"

class FKorvathObstacleAuditTestAccess
{
public:
    // ---- Modes, phases and report ----

    // ---- Map checks ----
    static void SetVehicle(UKorvathObstacleCourseAudit& Audit, AKorvathVehicle* Vehicle) { Audit.Vehicle = Vehicle; }
    static FKorvathCourseVector OffsetCenterlinePoint(const FKorvathCourseSurface& Model, std::int32_t Segment,
                                                      double S, double O)
    {
        return UKorvathObstacleCourseAudit::OffsetCenterlinePoint(Model, Segment, S, O);
    }
    static void CheckScenery(UKorvathObstacleCourseAudit& Audit, const FJsonObject& Scenery)
    {
        Audit.CheckScenery(Scenery);
    }

    // ---- Trials, pilot and route observation ----
};
