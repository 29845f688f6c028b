// What the obstacle-course audit's tests reach inside the audit: the state a phase or a trial starts from, set
// directly so that one step can be checked alone.
#pragma once

#include "Drovane/Audit/KorvathObstacleCourseAudit.h"
#include "Drovane/Vehicle/KorvathVehicle.h"

// Static forwarders that hold no state of their own: each one reads or writes the audit it is
// given. The setters store a value as it comes, without a check, so a test can also put the audit
// into a state that a normal run would not reach.
class FKorvathObstacleAuditTestAccess
{
public:
    // ---- Modes, phases and report ----
    static void SelectTrialIndex(UKorvathObstacleCourseAudit& Audit, std::int32_t Index) { Audit.CurrentTrial = Index; }
    static void SetGap(UKorvathObstacleCourseAudit& Audit, const FKorvathObstacleGapGeometry& Gap) { Audit.Gap = Gap; }
    static void SetProfileMode(UKorvathObstacleCourseAudit& Audit, bool bProfile) { Audit.bProfileMode = bProfile; }
    // The raw phase number, also one outside the phase list.
    static void SetPhaseNumber(UKorvathObstacleCourseAudit& Audit, std::uint8_t Phase) { Audit.Phase = Phase; }
    static void SetGeometry(UKorvathObstacleCourseAudit& Audit, FJsonObject Geometry)
    {
        Audit.Geometry = std::move(Geometry);
    }
    static void AddTrialResult(UKorvathObstacleCourseAudit& Audit, FJsonObject Result)
    {
        // Finish weighs the number of these results against the trials the mode asked for, so even
        // an empty object counts as a trial that has run.
        Audit.TrialResults.push_back(FJsonValue::MakeObject(std::move(Result)));
    }
    // Throttle, brake, steering and collective as the audit last sent them.
    static std::vector<double> GetDriveControls(const UKorvathObstacleCourseAudit& Audit)
    {
        // The order matches the arguments of SetDriveControls, so a test can compare what it sent
        // and what was kept index by index.
        return {Audit.Throttle, Audit.Brake, Audit.Steering, Audit.Collective};
    }
    static bool HasEnteredGap(const UKorvathObstacleCourseAudit& Audit) { return Audit.bEnteredGap; }
    static bool HasExitedGap(const UKorvathObstacleCourseAudit& Audit) { return Audit.bExitedGap; }
    // Reads 1e9 until a sample has been taken inside the gap.
    static double GetMinGapBodyZM(const UKorvathObstacleCourseAudit& Audit) { return Audit.MinGapBodyZM; }
    static std::int32_t GetMaxGroundedWheels(const UKorvathObstacleCourseAudit& Audit)
    {
        return Audit.MaxGroundedWheels;
    }

    // ---- Map checks ----
    static void SetVehicle(UKorvathObstacleCourseAudit& Audit, AKorvathVehicle* Vehicle) { Audit.Vehicle = Vehicle; }
    // Static in the audit as well, so a surface model is enough and no audit has to exist.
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
    static void SetTrials(UKorvathObstacleCourseAudit& Audit, std::vector<FKorvathObstacleTrial> Trials)
    {
        Audit.Trials = std::move(Trials);
        // Back to the first trial, as an index left from the old list could lie beyond the end of
        // the new one.
        Audit.CurrentTrial = 0;
    }
    static void SetEvidenceDirectory(UKorvathObstacleCourseAudit& Audit, std::string Folder)
    {
        Audit.EvidenceDirectory = std::move(Folder);
    }
    static std::int32_t RecoveryIndex(const UKorvathObstacleCourseAudit& Audit) { return Audit.RecoveryIndex; }
    // A reference into the audit, not a copy: it shows later changes and must not outlive the
    // audit.
    static const std::vector<FKorvathObstacleCrossing>& Crossings(const UKorvathObstacleCourseAudit& Audit)
    {
        return Audit.Crossings;
    }
    // A writable reference, so a test can read the stations and also edit them in place.
    static std::vector<double>& RouteStations(UKorvathObstacleCourseAudit& Audit) { return Audit.RouteStations; }
    // Writable too, so a test can set the last station before it runs a single step.
    static double& LastStationM(UKorvathObstacleCourseAudit& Audit) { return Audit.LastStationM; }
    static double RouteProgressM(const UKorvathObstacleCourseAudit& Audit) { return Audit.RouteProgressM; }
    static double Throttle(const UKorvathObstacleCourseAudit& Audit) { return Audit.Throttle; }
    static double Steering(const UKorvathObstacleCourseAudit& Audit) { return Audit.Steering; }
};
