/*
 * Judges the world a travel has left behind, once the new visit has its vehicle. CheckArrival runs
 * the sequence: it tests the fresh vehicle and scene, compares the carried settings with the
 * snapshot if there is one, checks the track's geometry and records a sample last, so that the
 * report written with it already holds these failures. The geometry check gathers probe points in
 * metres, to which the speed circuit adds its own, and compares the analytic course surface with a
 * ray through the scene collision at each. Scene positions are in centimetres, hence the factors
 * of 100.
 */
#include "Drovane/Audit/KorvathAuditWorldQueries.h"
#include "Drovane/Audit/KorvathTrackAudit.h"
#include "Drovane/Course/KorvathCenterline.h"
#include "Drovane/Course/KorvathCenterlineFrame.h"
#include "Drovane/Course/KorvathCrossingFrame.h"
#include "Drovane/Course/KorvathRecoveryPoint.h"
#include "Drovane/Course/KorvathSurfaceQueries.h"
#include "Drovane/Environment/KorvathEnvironment.h"
#include "Drovane/Shared/KorvathTextMatch.h"
#include "Drovane/Vehicle/KorvathVehicle.h"
#include "Engine/Physics/WorldCollision.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <vector>

namespace
{
// Surface kinds a widened speed-circuit lane may have.
constexpr std::int32_t AsphaltSurfaceKind = 11;
constexpr std::int32_t DirtSurfaceKind = 1;

// The first blocking hit straight down from From to To (cm), ignoring the vehicle.
bool TraceDown(AKorvathVehicle& Held, const FVector& From, const FVector& To, const char* Tag, FHitResult& Hit)
{
    // The vehicle may stand on a probe, since it starts at a recovery marker and the first
    // recovery point is probed; its own body would otherwise stop the ray above the ground.
    FCollisionQueryParams Params(Tag, true, &Held);
    return LineTraceSingleByChannel(Held.GetWorld(), Hit, From, To, ECollisionChannel::Visibility, Params) &&
           Hit.bBlockingHit;
}
} // namespace

void UKorvathTrackAudit::CheckArrival(AKorvathVehicle& Held)
{
    UWorld* World = Held.GetWorld();
    const std::string TrackId = CurrentTrack();
    Check(CountVehicles(World) == 1 && CountEnvironments(World) == 1,
          "Exactly one vehicle and one environment after travel");
    Check(KorvathText::EqualsIgnoreCase(Held.GetCurrentTrackId(), TrackId),
          "Loaded track matches selected stable identifier");
    Check(!Held.bSettingsMenuOpen && !Held.bTelemetryRecording && !Held.RcsFlightState.Flying &&
              !Held.bSimulationPaused,
          "New track has no old panel, recording or armed/paused flight");
    const FKorvathVehicleState Snapshot = Held.GetStateSnapshot();
    Check(Snapshot.Gear == 0 && Snapshot.bEngineRunning, "Every track starts with running engine in neutral");
    // The second limit is squared: 900 stands for 30 cm/s, looser than the 0.1 m/s asked of the
    // model's own speed.
    Check(std::abs(Snapshot.Speed) < 0.1 && Held.GetVelocity().SizeSquared() < 900.0, "Every track starts stopped");
    Check(Snapshot.NumericalFaultCount == 0, "No numerical fault at track arrival");

    if (AKorvathEnvironment* Environment = Held.SceneController.Get())
    {
        // The distance is horizontal, within 35 cm, so a difference in height between vehicle and
        // marker does not matter.
        Check(FVector::DistSquared2D(Held.GetActorLocation(), Environment->RecoveryTransform(0).GetLocation()) <
                  35.0 * 35.0,
              "Vehicle starts at current track exit marker");
        // Before the audit has configured a track it has no expected hour or weather for it, so a
        // first visit skips this comparison.
        if (ConfiguredTracks.count(TrackId) != 0)
        {
            Check(std::abs(Environment->GetHour() - AuditHourForTrack(TrackId, bIncludeObstacleCourse)) < 0.01f &&
                      !Environment->IsDayNightCycleEnabled(),
                  "Track-specific hour and cycle restored");
            // Fog is expected on the exhibition alone and dust nowhere, so fog carried over to the
            // next track fails here.
            Check(Environment->Weather.FogEnabled == (TrackId == "exhibition") && !Environment->Weather.DustEnabled,
                  "Track-specific weather restored");
        }
    }
    // The first arrival precedes any departure, so there is no snapshot to compare with yet.
    if (bCarriedSnapshotTaken)
    {
        CheckCarriedSettings(Held);
    }
    CheckTrackGeometry(Held);
    RecordSample("Arrival", &Held);
}

void UKorvathTrackAudit::CheckCarriedSettings(AKorvathVehicle& Held)
{
    // The air in the tank is carried by the RCS state; its mass in the configuration follows from it.
    FKorvathVehicleConfiguration Now = Held.GetConfigurationSnapshot();
    // Both sides are copies, so the snapshot stays whole for later visits. With the air mass left
    // in, a difference of 0.0005 kg would fail the exact comparison although the tank check below
    // accepts it.
    FKorvathVehicleConfiguration Before = CarriedSnapshot.Configuration;
    Now.RcsAirMass = 0.0;
    Before.RcsAirMass = 0.0;
    Check(Now == Before, "Unsaved vehicle settings survive travel");
    Check(Held.GetRcsSettings() == CarriedSnapshot.RcsSettings, "Unsaved RCS settings survive travel");
    Check(Held.DrivingProfile == CarriedSnapshot.DrivingProfile, "Unsaved driving profile survives travel");
    Check(Held.RcsAppearance == CarriedSnapshot.RcsAppearance, "Unsaved RCS appearance survives travel");
    Check(Held.GlassLightTransmission == CarriedSnapshot.GlassLightTransmission &&
              Held.AnalogClutch == CarriedSnapshot.AnalogClutch && Held.HeadlightsOn == CarriedSnapshot.HeadlightsOn,
          "Unsaved glass, clutch and headlights survive travel");
    const FKorvathRcsState State = Held.GetRcsState();
    const FKorvathRcsState& Carried = CarriedSnapshot.RcsState;
    Check(std::abs(State.AirKg - Carried.AirKg) < 0.001, "Travel preserves remaining air without refill");
    Check(std::abs(State.EnergyKwh - Carried.EnergyKwh) < 1e-6, "Travel preserves remaining auxiliary energy");
    // The usage counters are checked apart from the contents: a tank with the right amount of air
    // could still have lost its history.
    Check(std::abs(State.ConsumedKg - Carried.ConsumedKg) < 0.001 &&
              std::abs(State.EnergyUsedKwh - Carried.EnergyUsedKwh) < 1e-6,
          "Cumulative resource usage survives travel");
}

void UKorvathTrackAudit::CheckTrackGeometry(AKorvathVehicle& Held)
{
    AKorvathEnvironment* Environment = Held.SceneController.Get();
    // Without an environment there is neither a surface nor a layout to query, so one failure is
    // recorded and the rest is skipped.
    if (Environment == nullptr)
    {
        Check(false, "Playing track has environment controller");
        return;
    }
    const FKorvathCourseSurface& Surface = Environment->EnsureTrackModel();
    const FKorvathCourseLayout& Layout = Environment->GetCourseLayout();
    const bool bSpeedCircuit = CurrentTrack() == "basic-test";

    std::vector<std::pair<double, double>> Probes;
    const std::vector<FKorvathRecoveryPoint>& Recovery = GetCourseRecoveryPoints(Layout);
    if (!Recovery.empty())
    {
        Probes.emplace_back(Recovery.front().X, Recovery.front().Y);
    }
    const std::vector<FKorvathCrossingFrame>& Crossings = GetCourseStageFrames(Layout);
    if (!bSpeedCircuit && !Crossings.empty())
    {
        Probes.emplace_back(Crossings.front().X, Crossings.front().Y);
    }
    if (bSpeedCircuit)
    {
        CheckSpeedCircuit(*Environment, Probes);
    }

    for (const auto& [X, Y] : Probes)
    {
        // The high last argument lets the topmost surface count; the crossing check below passes a
        // height just above the lower road instead.
        const double Height = SampleCourseSurface(Surface, X, Y, 10000.0).Height;
        FHitResult Hit;
        // The ray starts 5 m above the expected surface, or above zero if that is negative, and
        // ends 1 m below zero. For a height of 1 m it runs from Z 600 to Z -100.
        const bool bHit = TraceDown(Held, FVector(100.0 * X, 100.0 * Y, 100.0 * std::max(Height, 0.0) + 500.0),
                                    FVector(100.0 * X, 100.0 * Y, -100.0), "MultiTrackGeometryAudit", Hit);
        Check(bHit && std::abs(Hit.ImpactPoint.Z / 100.0 - Height) < 0.005,
              "Cooked scene collision agrees with analytic tire support at track probes");
        if (bSpeedCircuit)
        {
            // The hit may lie 5 mm above the 1.15 m limit, the same tolerance as in the comparison
            // above. A ray that missed has already failed there and is not held against the track
            // again.
            Check(Height <= 1.15 && (!bHit || Hit.ImpactPoint.Z <= 115.5),
                  "Speed circuit has no inherited exhibition bridge at same XY");
        }
    }

    if (!Crossings.empty())
    {
        const FKorvathCrossingFrame& Crossing = Crossings.front();
        const double Lower = SampleCourseSurface(Surface, Crossing.X, Crossing.Y, Crossing.LowerZ + 0.4).Height;
        Check(std::abs(Lower - Crossing.LowerZ) < 0.005,
              "Current track crossing keeps its lower support beneath the deck");
        FHitResult Hit;
        // The ray has to start beneath the deck, or it would hit that first. With the lower road
        // at 0 m and the upper at 3 m it starts at min(2.58, 0.4) = 0.4 m, so at Z 40, and ends at
        // Z -100.
        const double FromZ = 100.0 * std::min(Crossing.UpperZ - 0.42, Crossing.LowerZ + 0.4);
        const bool bHit = TraceDown(Held, FVector(100.0 * Crossing.X, 100.0 * Crossing.Y, FromZ),
                                    FVector(100.0 * Crossing.X, 100.0 * Crossing.Y, 100.0 * (Crossing.LowerZ - 1.0)),
                                    "MultiTrackLowerCrossingAudit", Hit);
        Check(bHit && std::abs(Hit.ImpactPoint.Z / 100.0 - Lower) < 0.005,
              "Cooked lower crossing collision agrees below its own upper deck");
    }
}

// Appends to Probes as well as checking, so it has to run before CheckTrackGeometry walks that
// list.
void UKorvathTrackAudit::CheckSpeedCircuit(AKorvathEnvironment& Environment,
                                           std::vector<std::pair<double, double>>& Probes)
{
    // The apron is the environment's floor body; a track without one has no ground beyond its road.
    Check(HasApronFloor(Environment), "Speed circuit uses the same infinite apron as the other tracks");
    Check(Environment.GetObstacleBoxes().empty(), "Speed circuit has no inherited exhibition practice rocks");
    const std::int32_t Lit = Environment.CountLitRouteLights();
    // The lower bound counts only at night; by day no lit light at all is accepted too.
    Check(Lit <= 15 && (!Environment.IsNight() || Lit >= 10),
          "Speed circuit respects its ten-to-fifteen active night-light budget");

    const FKorvathCourseLayout& Layout = Environment.GetCourseLayout();
    const FKorvathCenterline& Centerline = GetCourseCenterline(Layout);
    double LapLength = 0.0;
    std::set<std::int32_t> Sections;
    // Adding to the index rather than subtracting from the unsigned size keeps an empty centreline
    // from wrapping round. No segment is added from the last point back to the first.
    for (std::size_t Index = 0; Index + 1 < Centerline.size(); ++Index)
    {
        const FKorvathCenterlinePoint& Point = Centerline[Index];
        const FKorvathCenterlinePoint& Next = Centerline[Index + 1];
        const double Length = std::hypot(Next.X - Point.X, Next.Y - Point.Y);
        LapLength += Length;
        // The insertion succeeds only for the first segment of a section, so each section gets one
        // probe, halfway along that segment: 2 m in for a segment of 4 m.
        if (Sections.insert(Point.Section).second)
        {
            const FKorvathCenterlineFrame Frame =
                GetCenterlineFrame(Layout, static_cast<std::int32_t>(Index), 0.5 * Length);
            Probes.emplace_back(Frame.X, Frame.Y);
        }
    }
    Check(LapLength >= 400.0 && LapLength <= 500.0,
          "Widened speed circuit retains its planned reduced lap length within the compact footprint");
    for (const FKorvathCenterlinePoint& Point : Centerline)
    {
        Check(std::abs(Point.Width - 8.8) < 1e-8 &&
                  (Point.SurfaceKind == AsphaltSurfaceKind || Point.SurfaceKind == DirtSurfaceKind),
              "All widened lanes use 8.8 metres and only asphalt or dirt");
    }
    // An empty centreline passes the loop above without a single check, but fails here and on the
    // lap length.
    Check(Sections.size() == 6 && GetCourseRecoveryPoints(Layout).size() == 6,
          "Speed circuit exposes six complete banked sectors and six safe flat recoveries");

    const FKorvathCourseSurface& Surface = Environment.EnsureTrackModel();
    // Infinite starting values are replaced by the first finite vertex, wherever the deck lies.
    double MinX = std::numeric_limits<double>::infinity();
    double MinY = MinX;
    double MaxX = -MinX;
    double MaxY = -MinX;
    for (const FKorvathCourseTriangle& Triangle : Surface.TopTriangles)
    {
        for (const FKorvathCourseVector* Vertex : {&Triangle.V0, &Triangle.V1, &Triangle.V2})
        {
            MinX = std::min(MinX, Vertex->X);
            MaxX = std::max(MaxX, Vertex->X);
            MinY = std::min(MinY, Vertex->Y);
            MaxY = std::max(MaxY, Vertex->Y);
        }
    }
    Check(MaxX - MinX <= 86.41000001 && MaxY - MinY <= 99.52000001,
          "Speed-circuit deck fits the accepted rectangular footprint");
    // A point 1000 m out on both axes must have collision as well, so a floor that ended near the
    // track would fail.
    Probes.emplace_back(1000.0, 1000.0);
}
