// What the obstacle-course audit's tests reach inside the audit: the state a phase or a trial starts from, set
// directly so that one step can be checked alone.
#pragma once

#include "Drovane/Audit/KorvathObstacleCourseAudit.h"

class FKorvathObstacleAuditTestAccess
{
public:
    // ---- Modes, phases and report ----

    // ---- Map checks ----

    // ---- Trials, pilot and route observation ----
    static void SetVehicle(UKorvathObstacleCourseAudit& Audit, AKorvathVehicle* Vehicle) { Audit.Vehicle = Vehicle; }
    static void SetTrials(UKorvathObstacleCourseAudit& Audit, std::vector<FKorvathObstacleTrial> Trials)
    {
        Audit.Trials = std::move(Trials);
        Audit.CurrentTrial = 0;
    }
    static void SetCurrentTrial(UKorvathObstacleCourseAudit& Audit, std::int32_t Index) { Audit.CurrentTrial = Index; }
    static void SetEvidenceDirectory(UKorvathObstacleCourseAudit& Audit, std::string Folder)
    {
        Audit.EvidenceDirectory = std::move(Folder);
    }
    static void SetPhaseNow(UKorvathObstacleCourseAudit& Audit, EKorvathObstacleAuditPhase Phase)
    {
        Audit.SetPhase(Phase);
    }
    static std::int32_t RecoveryIndex(const UKorvathObstacleCourseAudit& Audit) { return Audit.RecoveryIndex; }
    static const std::vector<FKorvathObstacleCrossing>& Crossings(const UKorvathObstacleCourseAudit& Audit)
    {
        return Audit.Crossings;
    }
    static double& LastStationM(UKorvathObstacleCourseAudit& Audit) { return Audit.LastStationM; }
    static double RouteProgressM(const UKorvathObstacleCourseAudit& Audit) { return Audit.RouteProgressM; }
    static double Throttle(const UKorvathObstacleCourseAudit& Audit) { return Audit.Throttle; }
    static double Steering(const UKorvathObstacleCourseAudit& Audit) { return Audit.Steering; }
};
