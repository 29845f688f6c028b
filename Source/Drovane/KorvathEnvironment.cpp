/*
 * Works out which course the map stands for and derives the rest from that id: layout, recovery
 * points, cached surface and settings path. GetTrackId is evaluated afresh on each call, so these
 * follow a change of map or TrackIdentifier. The time of day is separate state, and the night flag
 * is recomputed whenever the hour is set and once at BeginPlay. Saving writes the time settings
 * under the current track's folder.
 */
#include "Drovane/KorvathEnvironment.h"

#include "Drovane/Course/KorvathRecoveryPoint.h"
#include "Drovane/KorvathTextMatch.h"
#include "Drovane/Shared/KorvathLocalization.h"
#include "Engine/Core/FileHelper.h"
#include "Engine/Core/Paths.h"
#include "Engine/Framework/World.h"

#include <algorithm>
#include <cmath>

AKorvathEnvironment::AKorvathEnvironment()
{
    PrimaryActorTick.bCanEverTick = false;
}

void AKorvathEnvironment::BeginPlay()
{
    Super::BeginPlay();
    UpdateNightFlag();
}

std::string AKorvathEnvironment::GetTrackId() const
{
    const UWorld* World = GetWorld();
    const std::string MapName = World != nullptr ? World->GetMapName() : std::string();
    // The map name is tested before the property, so a course map keeps its id even if
    // TrackIdentifier says otherwise.
    if (KorvathText::ContainsIgnoreCase(MapName, "ObstacleCourse"))
    {
        return "obstacle-course";
    }
    if (KorvathText::ContainsIgnoreCase(MapName, "BasicTestTrack"))
    {
        return "basic-test";
    }
    if (MapName.find("VehicleExhibition") == std::string::npos && !TrackIdentifier.empty())
    {
        return TrackIdentifier;
    }
    return "exhibition";
}

const FKorvathCourseLayout& AKorvathEnvironment::GetCourseLayout() const
{
    return ResolveCourseLayout(GetTrackId());
}

FTransform AKorvathEnvironment::RecoveryTransform(std::int32_t Index) const
{
    const std::vector<FKorvathRecoveryPoint>& Points = GetCourseRecoveryPoints(GetCourseLayout());
    // Besides giving a usable fallback, this keeps the clamp below valid: with no points its upper
    // bound would be -1, under its lower bound of 0.
    if (Points.empty())
    {
        return FTransform(FVector(0.0, 0.0, 96.0));
    }
    // With five points, index -3 gives the first and index 9 the last.
    const std::size_t Clamped =
        static_cast<std::size_t>(std::clamp<std::int64_t>(Index, 0, static_cast<std::int64_t>(Points.size()) - 1));
    const FKorvathRecoveryPoint& Point = Points[Clamped];
    // Points are in metres and the world in centimetres: a Z of 1.5 becomes 150 + 96 = 246.
    return FTransform(FRotator(0.0, Point.YawDegrees, 0.0),
                      FVector(Point.X * 100.0, Point.Y * 100.0, Point.Z * 100.0 + 96.0));
}

const FKorvathCourseSurface& AKorvathEnvironment::EnsureTrackModel()
{
    const std::string TrackId = GetTrackId();
    // Rebuilds when the track id has changed since the last build. That destroys the old surface,
    // so a reference returned earlier must not be kept across a call that may follow a track
    // change.
    if (TrackSurface == nullptr || TrackSurfaceId != TrackId)
    {
        auto Surface = std::make_unique<FKorvathCourseSurface>();
        BuildCourseSurface(*Surface, ResolveCourseLayout(TrackId));
        TrackSurface = std::move(Surface);
        TrackSurfaceId = TrackId;
    }
    return *TrackSurface;
}

void AKorvathEnvironment::SetDayNightCycle(bool bEnabled)
{
    bDayNightCycle = bEnabled;
}

void AKorvathEnvironment::SetHour(double NewHour)
{
    if (!std::isfinite(NewHour))
    {
        return;
    }
    // The modulo turns 24 into 0, keeping Hour below 24. Out-of-range input is clamped first, so
    // 25 also ends as 0, not 1, and -1 becomes 0.
    Hour = std::fmod(std::clamp(NewHour, 0.0, 24.0), 24.0);
    UpdateNightFlag();
}

void AKorvathEnvironment::SetDayMinutes(double Minutes)
{
    if (std::isfinite(Minutes) && Minutes > 0.0)
    {
        DayMinutes = Minutes;
    }
}

void AKorvathEnvironment::UpdateNightFlag()
{
    // Day includes 6.5 but not 19.5, which already counts as night.
    bIsNight = Hour < 6.5 || Hour >= 19.5;
}

void AKorvathEnvironment::GatherGroundBodies(std::vector<std::uint64_t>& OutRoadBodies,
                                             std::uint64_t& OutFloorBody) const
{
    // Clears the caller's list, so bodies from an earlier call do not linger.
    OutRoadBodies.clear();
    OutFloorBody = 0;
}

void AKorvathEnvironment::RunMaterialPrecache()
{
    bMaterialsPrecached = true;
}

std::shared_ptr<const FJsonObject> AKorvathEnvironment::BuildMaterialPrecacheReport() const
{
    auto Report = std::make_shared<FJsonObject>();
    Report->SetStringField("trackId", GetTrackId());
    // Turns true once RunMaterialPrecache has been called; the material count stays 0 either way.
    Report->SetBoolField("requested", bMaterialsPrecached);
    Report->SetIntegerField("materials", 0);
    return Report;
}

std::string AKorvathEnvironment::GetEnvironmentSettingsPath() const
{
    return FPaths::Combine(FPaths::ConfigurationDir(), "Tracks", GetTrackId()) + "/Environment.json";
}

bool AKorvathEnvironment::SaveEnvironmentSettings()
{
    FJsonObject Settings;
    Settings.SetStringField("trackId", GetTrackId());
    Settings.SetNumberField("hour", Hour);
    Settings.SetNumberField("dayMinutes", DayMinutes);
    Settings.SetBoolField("dayNightCycle", bDayNightCycle);
    const std::string Path = GetEnvironmentSettingsPath();
    // The folder has to exist before the file can be written, and if creating it fails the save is
    // not attempted. Either failure yields the same status message and a false return.
    const bool bSaved =
        FPaths::MakeDirectoryTree(FPaths::GetPath(Path)) &&
        FFileHelper::SaveAtomically(FFileHelper::NormalizeLineEndingsToCrlf(FJson::Write(Settings)), Path);
    EnvironmentStatusMessage =
        Localize(bSaved ? "Ambiente guardado. Se cargará al volver a abrir." : "No se pudo guardar el ambiente.");
    return bSaved;
}

FJsonObject AKorvathEnvironment::BuildWeatherDiagnostics() const
{
    FJsonObject Weather;
    Weather.SetNumberField("hour", Hour);
    Weather.SetBoolField("night", bIsNight);
    return Weather;
}
