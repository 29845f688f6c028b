// The multi-track audit: started by KorvathMultiTrackTest, it travels between the tracks as a player would (the
// welcome, the selector, the track, back to the selector) and proves that each travel leaves one fresh world, that
// the vehicle's unsaved settings and its air and energy survive it, that each track's own hour and weather come back,
// that the built track agrees with the scene collision, and that throttle, thrust and compressor really act on the
// model. Evidence: MultiTrackReport.json (rewritten after every sample) and one screenshot per step.
#pragma once

#include "Drovane/Audit/KorvathAudit.h"
#include "Drovane/Shared/Records/KorvathCarriedVehicleSettings.h"
#include "Engine/Object/WeakObjectPtr.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class AKorvathEnvironment;
class AKorvathStartScreenController;
class AKorvathVehicle;

class UKorvathTrackAudit : public UKorvathAudit
{
    DROVANE_CLASS(UKorvathTrackAudit, UKorvathAudit)

public:
    static constexpr std::int32_t DefaultCycles = 10;
    static constexpr std::int32_t MaxCycles = 10;
    static constexpr double RunLimitSeconds = 1800.0; // s on the audit clock, the whole run
    static constexpr double PhaseLimitSeconds = 90.0; // s in each of the phases 1 to 4
    static constexpr std::string_view ReportFileName = "MultiTrackReport.json";

    // Active only with KorvathMultiTrackTest and without KorvathObstacleCourseTest (that audit then runs alone).
    void Initialize() override;
    // A run cut short by the game's end records that and leaves a final report that did not pass.
    void Deinitialize() override;
    void Tick(float DeltaSeconds) override;
    bool IsTickableWhenPaused() const override { return true; }

    // The track of visit Visit (from 0): exhibition and speed circuit in turn, or exhibition, obstacle course and
    // speed circuit with the obstacle course included.
    static std::string TrackForVisit(std::int32_t Visit, bool bIncludeObstacleCourse);
    // The hour (h) this audit sets on a track (ids ignore ASCII case): 12 on the exhibition, 17 on the obstacle
    // course, and on the speed circuit 15 with the obstacle course included, else 17.
    static float AuditHourForTrack(std::string_view TrackId, bool bIncludeObstacleCourse);
    // The requested round trips: DefaultCycles without a (readable) value, at most MaxCycles, at least 1.
    static std::int32_t ClampCycles(std::optional<std::int32_t> Requested);
    static std::int32_t VisitsPerCycle(bool bIncludeObstacleCourse) { return bIncludeObstacleCourse ? 3 : 2; }

    std::int32_t GetCycles() const { return Cycles; }
    bool IncludesObstacleCourse() const { return bIncludeObstacleCourse; }
    std::int32_t GetVisitIndex() const { return VisitIndex; }
    // The index of the last visit, which is always the exhibition again.
    std::int32_t GetLastVisitIndex() const { return Cycles * VisitsPerCycle(bIncludeObstacleCourse); }
    std::int32_t GetFailureCount() const { return FailureCount; }
    const std::vector<FJsonValue>& GetProblems() const { return Problems; }

    // The report as it would be written now.
    FJsonObject BuildReport(bool bCompleted) const;
    // Writes MultiTrackReport.json; the running report has "completed" false, the final one true.
    bool WriteReport(bool bCompleted) const;

private:
    void RecordFailure(std::string_view Message) override;

    void RunPhase(UWorld& World, AKorvathStartScreenController* Controller, AKorvathVehicle* Playing);
    void RunWelcome(AKorvathStartScreenController* Controller);
    void RunSelector(UWorld& World, AKorvathStartScreenController* Controller);
    void RunArrival(AKorvathVehicle* Playing);
    void RunTrackSetUp(AKorvathVehicle& Held);
    void RunSettle(AKorvathVehicle& Held);
    void RunDeparture(AKorvathVehicle& Held);

    void CaptureScreenshot(std::string_view Name) const;
    void CheckArrival(AKorvathVehicle& Held);
    void CheckCarriedSettings(AKorvathVehicle& Held);
    void CheckTrackGeometry(AKorvathVehicle& Held);
    void CheckSpeedCircuit(AKorvathEnvironment& Environment, std::vector<std::pair<double, double>>& Probes);
    void ApplyUnsavedSettings(AKorvathVehicle& Held);
    void SnapshotCarriedSettings(AKorvathVehicle& Held);
    void RecordSample(std::string_view Name, AKorvathVehicle* Held);
    void Finish();

    // The vehicle's path (m) on the current track, summed from the state snapshots it publishes.
    void UpdateDrivenPath(const AKorvathVehicle& Held);
    // All of the rest conditions of the settle phase.
    static bool IsAtRest(const AKorvathVehicle& Held);
    std::string CurrentTrack() const { return TrackForVisit(VisitIndex, bIncludeObstacleCourse); }

    std::int32_t FailureCount = 0;
    std::vector<FJsonValue> Problems; // {"visit", "message"} per failed check

    std::int32_t Cycles = DefaultCycles;
    bool bIncludeObstacleCourse = false;
    std::int32_t VisitIndex = 0;
    bool bWelcomeSeen = false;
    bool bWelcomeCaptured = false;
    bool bWelcomeLeft = false;
    bool bSelectorReached = false;      // cleared at each departure
    bool bCarriedSnapshotTaken = false; // from the first departure on
    bool bRealAirConsumed = false;
    bool bRealCompressorEnergyConsumed = false;
    bool bRealDrivingObserved = false;
    std::set<std::string> ConfiguredTracks;  // lower-case ids whose hour, cycle and weather this audit set
    double ReferenceAirKg = 0.0;             // kg in the tank when the unsaved settings were applied
    double ReferenceEnergyKwh = 0.0;         // kWh left then
    double DistanceReference = 0.0;          // m of DrivenPath when the throttle was applied
    double RestStartSeconds = 0.0;           // s on the audit clock since the vehicle is at rest; 0 = not at rest
    TWeakObjectPtr<AKorvathVehicle> Vehicle; // of the current visit; empty between visits
    FKorvathCarriedVehicleSettings CarriedSnapshot;
    double DrivenPath = 0.0;              // m, |speed| over simulated time since the arrival
    double DrivenPathSimulatedTime = 0.0; // s, the snapshot's simulated time at the last update
};
