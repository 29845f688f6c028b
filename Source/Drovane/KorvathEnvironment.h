// The track actor of a driving map: which course it is, its recovery points, its own course surface and its time of
// day. Building the track's road, dressing, lighting and weather is not done yet: the actor holds the course model
// and the time-of-day settings only, and owns no physics bodies.
#pragma once

#include "Drovane/Course/KorvathCourseSurface.h"
#include "Engine/Core/Json.h"
#include "Engine/Core/Transform.h"
#include "Engine/Framework/Actor.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class AKorvathEnvironment : public AActor
{
    DROVANE_CLASS(AKorvathEnvironment, AActor)

public:
    AKorvathEnvironment();

    // The track when the map's name does not decide it; empty means the exhibition circuit.
    std::string TrackIdentifier;

    // "obstacle-course" or "basic-test" by the map name (ignoring case), else TrackIdentifier unless the map is the
    // exhibition map or the property is empty, else "exhibition".
    std::string GetTrackId() const;
    // World transform of recovery point Index of the track's course (clamped to the first and last point): the
    // point's location in cm raised by 96 cm, its yaw, scale 1.
    FTransform RecoveryTransform(std::int32_t Index) const;
    // The environment's own surface for its current track, built on first use. Game thread.
    const FKorvathCourseSurface& EnsureTrackModel();
    // The layout of the current track (the exhibition layout for an id that names none).
    const FKorvathCourseLayout& GetCourseLayout() const;

    void SetDayNightCycle(bool bEnabled);
    // Clamped to [0, 24], then wrapped modulo 24.
    void SetHour(double Hour);
    // Minutes of one full day; non-finite or non-positive values are ignored.
    void SetDayMinutes(double Minutes);
    double GetHour() const { return Hour; }
    double GetDayMinutes() const { return DayMinutes; }
    bool IsDayNightCycleEnabled() const { return bDayNightCycle; }
    bool IsNight() const { return bIsNight; }

    // Physics body ids of the road-section bodies and of the open floor (0 = none); the track has no bodies yet.
    void GatherGroundBodies(std::vector<std::uint64_t>& OutRoadBodies, std::uint64_t& OutFloorBody) const;
    void RunMaterialPrecache();
    std::shared_ptr<const FJsonObject> BuildMaterialPrecacheReport() const;

    // Writes Configuration/Tracks/<track id>/Environment.json and sets EnvironmentStatusMessage; true when written.
    bool SaveEnvironmentSettings();
    std::string GetEnvironmentSettingsPath() const;
    std::string EnvironmentStatusMessage;

    void ApplyFogSettings() {}
    FJsonObject BuildWeatherDiagnostics() const;

protected:
    void BeginPlay() override;

private:
    void UpdateNightFlag();

    std::unique_ptr<FKorvathCourseSurface> TrackSurface; // built on first use for TrackSurfaceId
    std::string TrackSurfaceId;
    double Hour = 12.0;       // h, [0, 24)
    double DayMinutes = 20.0; // min of one full day
    bool bDayNightCycle = false;
    bool bIsNight = false;
    bool bMaterialsPrecached = false;
};
