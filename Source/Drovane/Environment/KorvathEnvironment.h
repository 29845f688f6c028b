// The one actor of a track map that turns the course model into the scene: it owns the course model of its track,
// builds the road as procedural mesh sections with collision over an invisible floor that follows a far-travelling
// vehicle, keeps the track's Environment.json, and answers the vehicle's, the HUD's and the reports' questions
// about the track. Game thread only.
#pragma once

#include "Drovane/Course/KorvathCenterlineFrame.h"
#include "Drovane/Course/KorvathCourseSurface.h"
#include "Drovane/Course/KorvathCourseVector.h"
#include "Drovane/Course/KorvathRouteLamp.h"
#include "Drovane/Dynamics/Vehicle/KorvathVehicleState.h"
#include "Drovane/Environment/KorvathEnvironmentSwitches.h"
#include "Drovane/Environment/KorvathMeasurementProbe.h"
#include "Drovane/Environment/KorvathSectorSign.h"
#include "Drovane/Environment/KorvathWeatherGusts.h"
#include "Drovane/Environment/KorvathWeatherProfile.h"
#include "Drovane/Environment/KorvathWeatherSequence.h"
#include "Drovane/Environment/KorvathWeatherSettings.h"
#include "Drovane/Environment/KorvathWeatherTrace.h"
#include "Drovane/Environment/KorvathWheelDust.h"
#include "Engine/Core/Box.h"
#include "Engine/Core/Json.h"
#include "Engine/Core/Transform.h"
#include "Engine/Framework/Actor.h"
#include "Engine/Object/WeakObjectPtr.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class ADirectionalLight;
class APawn;
class APlayerController;
class APostProcessVolume;
class ASkyLight;
class UActorComponent;
class UExponentialHeightFogComponent;
class ULocalFogVolumeComponent;
struct FKorvathEnvironmentSettings;
class UHierarchicalInstancedStaticMeshComponent;
class UInstancedStaticMeshComponent;
class UMaterialInstanceDynamic;
class UMaterialInterface;
class UPrimitiveComponent;
class UProceduralMeshComponent;
class USpotLightComponent;
class UStaticMesh;
class UStaticMeshComponent;

class AKorvathEnvironment : public AActor
{
    DROVANE_CLASS(AKorvathEnvironment, AActor)

public:
    AKorvathEnvironment();
    ~AKorvathEnvironment() override;

    // The track when the map's name names none; meant to be one of the three layout ids.
    std::string TrackIdentifier = "exhibition";

    USceneComponent* Root = nullptr;          // "ExhibitionRoot"
    UStaticMeshComponent* Floor = nullptr;    // "OpenConcreteFloor": the hidden 10 km collision slab, top at 0
    UProceduralMeshComponent* Road = nullptr; // "FirstExhibitionModule": road segments 0 to 2
    std::vector<UProceduralMeshComponent*> TerrainParts;             // "CompactTrack_%d": segments 3i to 3i + 2 each
    std::vector<UProceduralMeshComponent*> PracticeRocks;            // rocks whose boxes are obstacles
    UHierarchicalInstancedStaticMeshComponent* FloorTiles = nullptr; // visible apron tiles, moved with the vehicle
    std::string GeneratedTrackId; // id of the track whose road sections were last built

    // ---- The dressing: everything built around and on the road, in creation order ----
    std::vector<UActorComponent*> Dressing;
    std::vector<UHierarchicalInstancedStaticMeshComponent*> Instances; // one component per kind of piece
    std::vector<USpotLightComponent*> RouteLights;                     // "ArenaFloodlight_%d", one per route lamp
    std::vector<FKorvathRouteLamp> RouteLamps;                         // the current track's lamps, in light order
    std::int32_t ObstacleRockClusterCount = 0;
    std::int32_t ObstacleDirectionBoardCount = 0;
    double ObstacleMinimumSceneryLaneClearance = 0.0; // m, smallest lane clearance of the obstacle scenery rocks

    // ---- Track identity and course model ----
    // "obstacle-course" or "basic-test" by the map name (ignoring case), else TrackIdentifier unless the map is
    // the exhibition map or the property is empty, else "exhibition".
    std::string GetTrackId() const;
    // The localized display name of the current track.
    std::string GetTrackDisplayName() const;
    bool IsExhibitionTrack() const;
    bool IsObstacleCourseTrack() const;
    // The course model of the current track, built first when missing or of another layout. An id that names no
    // layout is served by the exhibition layout, as the vehicle's own model is. Callers keep no reference across
    // a rebuild.
    const FKorvathCourseSurface& EnsureTrackModel();
    // The same model as a share: the holder keeps it alive across a rebuild, which makes a new one. The vehicle
    // steps on this one instead of building a second copy of the largest structure of the process.
    std::shared_ptr<const FKorvathCourseSurface> ShareTrackModel();
    bool IsTrackModelReady();
    // The layout of the current track (the exhibition layout for an id that names none).
    const FKorvathCourseLayout& GetCourseLayout() const;

    // ---- Road building ----
    // Builds a new course model and every road section for the current track id, then the dressing when asked.
    void RebuildTrack(bool bWithDressing);
    // The editor's rebuild: the whole track, only while the actor has not begun play.
    void RebuildTrack();

    // ---- Recovery points, sectors, signs, ground bodies ----
    // World transform of recovery point Index (clamped to the first and last point): the point in cm raised by
    // 96 cm, its yaw, scale 1.
    FTransform RecoveryTransform(std::int32_t Index) const;
    // The localized name of the course section at a world location (cm), or the free-apron text when the location
    // lies more than 0.5 m beyond the road edge.
    std::string GetSectorNameAt(const FVector& Location) const;
    // Gathers the environment's text components as signs (once) and writes every sign's text in the current
    // language, numbered section signs with the section's name.
    void NumberSectorSigns();
    FJsonObject BuildSignTextsJson() const;
    // Physics body ids of the road components that sit at the world origin unrotated and unscaled, and of the
    // floor while it has its standard pose (moved horizontally or not); 0 for no floor body.
    void GatherGroundBodies(std::vector<std::uint64_t>& OutRoadBodies, std::uint64_t& OutFloorBody) const;
    std::vector<FBox> GetObstacleBoxes() const;

    // ---- Material precache ----
    // Counts the distinct materials of the road once per environment; the content is cooked, so each is complete.
    void RunMaterialPrecache();
    std::shared_ptr<const FJsonObject> BuildMaterialPrecacheReport() const;

    // ---- Environment.json and time of day ----
    // The track's file, or during a self-test the KorvathEnvironmentSettings= value (both as read when the actor was
    // made).
    std::string GetEnvironmentSettingsPath() const;
    void LoadEnvironmentSettings();
    // Writes the track's file through a temporary file; true when written. A file a load refused is first kept
    // beside it under the first free name of "<name>.rejected", "<name>.rejected.1", ..., so the player's text is
    // never replaced by defaults.
    bool SaveEnvironmentSettings();
    void SetHour(float NewHour);
    void SetDayMinutes(float Minutes);
    void SetDayNightCycle(bool bEnabled);
    float GetHour() const { return Hour; }
    float GetDayMinutes() const { return DayMinutes; }
    bool IsDayNightCycleEnabled() const { return bCycle; }
    bool IsNight() const { return bNightLighting; }
    const std::string& GetEnvironmentLoadStatus() const { return EnvironmentLoadStatus; }

    // ---- Time of day, weather and dressing (the parts the track build calls into) ----
    // Gathers or makes the sun, sky and post volume, makes the moon, the lamps' night material and the stars, and
    // aims every route light at its lamp's aim point. Once, at BeginPlay.
    void SetUpSceneLighting();
    // Lights the scene by Hour alone: sun, moon, sky, exposure, lamp glow, route lights and stars.
    void ApplyTimeOfDay();
    // Route lights that exist and are shown.
    std::int32_t CountLitRouteLights() const;
    void BuildTrackDressing();
    void BuildSceneDetailDressing();
    // Shows the dressing of a scene-detail level (limited to 0..2): the source pieces or their basic copies at 0
    // or while the detail is unavailable, the detail groups from 1, their bolts and plates at 2; also the tower and
    // apron materials of the level.
    void SetSceneDetailLevel(std::int32_t Level);
    // A collision-free group "SceneDetail_" + Name drawing Mesh with Material (the mesh's own first material for
    // null), listed as basic, full-only or plain detail; nullptr when the name is taken.
    UHierarchicalInstancedStaticMeshComponent* AddSceneDetailGroup(const std::string& Name, UStaticMesh* Mesh,
                                                                   UMaterialInterface* Material, bool bFullOnly,
                                                                   bool bBasic);

    // ---- Dressing builders (game thread, inside RebuildTrack) ----
    // A registered instanced component of the dressing, attached to Root, culled from 450 m to 600 m;
    // bNavigationRelevant false marks it as never affecting navigation.
    UHierarchicalInstancedStaticMeshComponent* AddInstancedDressing(std::string_view Name, UStaticMesh* Mesh,
                                                                    std::string_view MaterialPath, bool bBlocking,
                                                                    bool bNavigationRelevant = true);
    void BuildExhibitionDressing();
    void BuildSpeedCircuitDressing();
    void BuildObstacleCourseDressing();
    // A stud lamp on its base plate at Point (cm, actor space) turned by Rotation, lifted so that every point of
    // the plate the road lies under ends at least 1.5 cm above it. PlateDepth and LampLength in cm.
    void AddRoadStud(UInstancedStaticMeshComponent* Plates, UInstancedStaticMeshComponent* Lamps, const FVector& Point,
                     const FQuat& Rotation, double PlateDepth = 6.0, double LampLength = 16.0);
    // One tower, plinth, housing, lens and hidden spot light per entry of RouteLamps, in order.
    void BuildArenaTowers(UHierarchicalInstancedStaticMeshComponent* Fixtures,
                          UHierarchicalInstancedStaticMeshComponent* Lenses);
    // "FacetedRock_%d": an icosahedron of horizontal radius Radius (m) squashed and raised by HeightFactor.
    void BuildFacetedRock(const FKorvathCourseVector& Centre, double Radius, double HeightFactor, std::int32_t Index);
    // A post at (PostX, PostY) from Ground to 0.24 m under Top and a cap beam from CapA to CapB with its top at Top
    // (all m).
    void AddPier(UInstancedStaticMeshComponent* Component, double PostX, double PostY, double Ground, double Top,
                 const FKorvathCourseVector& CapA, const FKorvathCourseVector& CapB, double YawDegrees);
    bool PlaceExhibitionPier(std::int32_t Segment, double Station, bool bSkipEdgeTest, bool bCentreOnly);
    void PlaceObstaclePier(std::int32_t Segment, double Station);
    // A sign text at Position (cm) turned by Rotation, with its SectorSigns record; the text is shown through
    // Localize.
    void AddSignText(std::string_view Text, const FVector& Position, const FRotator& Rotation, float WorldSize,
                     std::int32_t Section, bool bCollisionOff);
    // A post from Bottom to Top, a board centred at BoardHeight and the numbered text of Section (heights m).
    void AddSignBoard(UInstancedStaticMeshComponent* Steel, double X, double Y, double YawDegrees, double Bottom,
                      double Top, double BoardHeight, std::int32_t Section, bool bCollisionOff);
    // ---- Weather ----
    // Once from BeginPlay after Environment.json is loaded: finds or makes the fog, then puts the loaded weather
    // into effect with the command line's preset and per-field switches on top.
    void InitWeather();
    void TickWeather(float DeltaSeconds);
    // Sanitises Settings in place (the caller then holds the values in effect), makes it the weather and updates
    // the fog. Nothing is saved.
    void ApplyWeatherSettings(FKorvathWeatherSettings& Settings);
    void ApplyWeatherProfile(EKorvathWeatherProfile Profile);
    // Writes the fog fields of Weather into FogComponent and sets the volumetric console variables; nothing at
    // all before InitWeather has found the fog.
    void ApplyFogSettings();
    FJsonObject BuildWeatherDiagnostics() const;
    FJsonObject BuildSceneDetailDiagnostics() const;

    // ---- Track measurement report ----
    // Writes the measurements of the built track as keys of Out (its own blocks as objects under their keys);
    // changes nothing in the scene. ProjectionController, when given, projects lamp targets onto the screen.
    void BuildTrackDiagnostics(FJsonObject& Out, const APlayerController* ProjectionController);
    // A probe of the report's group that ignores the player's vehicle while it lives.
    FKorvathMeasurementProbe MakeMeasurementProbe(EKorvathProbeGroup Group) const;

    // ---- Track measurement blocks: speed circuit, fixture and surface probes, scene lighting ----
    // The blocks that take a model read its layout: they are given EnsureTrackModel's, which always has one.
    // The "speedCircuit" object of the speed circuit's model.
    FJsonObject BuildSpeedCircuitDiagnostics(const FKorvathCourseSurface& Model) const;
    // Every road stud plate, crossing guide support, bridge rail block and stud lamp, with the mounts' probes
    // against the road, as keys of Out.
    void AddFixtureProbeDiagnostics(FJsonObject& Out) const;
    // The model's drivable triangles against the rendered road and the collision scene, as keys of Out.
    void AddTrackSurfaceDiagnostics(FJsonObject& Out, const FKorvathCourseSurface& Model) const;
    // One entry per route lamp, designed against actual, and the tower, light and lamp counts, as keys of Out;
    // without a controller no target is projected.
    void AddSceneLightingDiagnostics(FJsonObject& Out, const APlayerController* ProjectionController) const;
    // The "arenaLighting" object: the direct illuminance of the shown lamps on the road samples of the model.
    FJsonObject BuildArenaLightingDiagnostics(const FKorvathCourseSurface& Model) const;

    // ---- Dust gusts and wheel dust (run by TickWeather) ----
    void SpawnDustGust();
    void ClearDustGusts();
    void TickWheelDust(float DeltaSeconds);
    void ResetWheelDust();
    void CreateDustVolumes();
    void CreateWheelDustVolumes();
    // The player vehicle's state snapshot while the vehicle lives; set by the vehicle when it finds the environment.
    std::function<std::optional<FKorvathVehicleState>()> VehicleStateSource;
    std::vector<ULocalFogVolumeComponent*> DustVolumes;      // "WindDust_%02d": volume 4 i + j belongs to gust i
    std::vector<ULocalFogVolumeComponent*> WheelDustVolumes; // "WheelDust_%02d": volume j shows puff j
    FKorvathWeatherGusts WindDust;
    FKorvathWheelDust WheelDust;
    FKorvathWeatherSequence WeatherSequence;
    FKorvathWeatherTrace WeatherTrace;
    float WeatherSeconds = 0.0f; // s, all frame times given to TickWeather

    // ---- Scene lights (made or found by SetUpSceneLighting) ----
    TWeakObjectPtr<ADirectionalLight> Sun;
    TWeakObjectPtr<ADirectionalLight> Moon; // always one of the environment's own
    TWeakObjectPtr<ASkyLight> Sky;
    TWeakObjectPtr<APostProcessVolume> Post;
    UMaterialInstanceDynamic* NightMaterial = nullptr;          // the glow of every "NightLamp" component
    UHierarchicalInstancedStaticMeshComponent* Stars = nullptr; // "NightStars"
    bool bSceneSpotsDisabled = false;                           // KorvathSceneLightsOff: route lights stay dark

    FKorvathWeatherSettings Weather;
    UExponentialHeightFogComponent* FogComponent = nullptr; // the map's first height fog, or one spawned for it
    bool bWeatherReady = false;    // InitWeather has run: from then on an applied change says so on the status line
    bool bWeatherSequence = false; // KorvathWeatherSequence: the scripted weather self-test runs
    bool bWeatherTrace = false;    // KorvathWeatherTrace: the weather self-test records its trace
    std::string EnvironmentStatusMessage; // last save or apply message, localized

    std::int32_t PrecacheRuns = 0;
    std::int32_t PrecacheMaterials = 0;
    std::int32_t PrecacheCompleteMaterials = 0;
    bool bPrecacheReady = false;
    double PrecacheMilliseconds = 0.0; // ms

    std::vector<FKorvathSectorSign> SectorSigns;

    // ---- Scene-detail dressing ----
    std::int32_t SceneDetailLevel = 2;  // 0..2, the level SetSceneDetailLevel last applied
    bool bSceneDetailAvailable = false; // every detail mesh and boulder is present with render data
    // The dressing pieces the detail draws over: hidden while it shows, never destroyed, since they collide.
    std::vector<TWeakObjectPtr<UPrimitiveComponent>> ReplacedComponents;
    std::vector<TWeakObjectPtr<UHierarchicalInstancedStaticMeshComponent>> SceneDetailGroups;      // levels 1 and 2
    std::vector<TWeakObjectPtr<UHierarchicalInstancedStaticMeshComponent>> SceneDetailFullGroups;  // level 2 only
    std::vector<TWeakObjectPtr<UHierarchicalInstancedStaticMeshComponent>> SceneDetailBasicGroups; // detail off
    std::int32_t RenderGroupCount = 0;         // scene-detail components made by the last build
    std::int32_t ReplacementInstanceCount = 0; // instances in detail groups and boulder groups
    std::int32_t FastenerCount = 0;            // bolts of every kind
    std::int32_t RockInstanceCount = 0;        // boulders
    std::int32_t BeaconFastenerCount = 0;      // bolts on beacons
    std::int32_t BeveledBeaconCount = 0;       // beacons recognised

protected:
    void OnConstruction(const FTransform& Transform) override;
    void BeginPlay() override;
    void Tick(float DeltaSeconds) override;

private:
    // ---- Blocks of the track measurement report, in the report's order ----
    void WriteTrackIdentity(FJsonObject& Out);
    void WriteVisualQuality(FJsonObject& Out) const;
    void WriteGroundFriction(FJsonObject& Out) const;
    void WritePracticeRocks(FJsonObject& Out) const;

    // The dressing's instanced component of that name, or nullptr.
    UHierarchicalInstancedStaticMeshComponent* FindDressingInstances(std::string_view Name) const;
    void SetUpFloor();
    void AimRouteLights();
    void BuildStarField();
    void BuildRoadComponents();
    void FollowVehicleWithFloor();
    // The first height fog of the world made movable, with any further ones hidden; spawned when there is none.
    UExponentialHeightFogComponent* FindOrSpawnFog();
    // The time of day, day length, cycle and weather as Environment.json holds them.
    FKorvathEnvironmentSettings GetCurrentSettings() const;

    FVector GetDustOrigin() const; // cm: the vehicle's root, or the world origin without one
    // The world height (cm) under a point by one downward trace that ignores the vehicle.
    FKorvathWeatherGusts::FGroundProbe MakeDustGround() const;
    FKorvathWeatherSample SampleWeather() const;

    FKorvathEnvironmentSwitches Switches; // read from the command line when the actor is made
    TWeakObjectPtr<APawn> PlayerVehicle;  // the player's vehicle, the game's one pawn; found by Tick
    // Of GetTrackId's layout whenever EnsureTrackModel returned; immutable once built, shared with the vehicle.
    std::shared_ptr<const FKorvathCourseSurface> TrackModel;

    float Hour = 15.0f;         // h, [0, 24)
    float DayMinutes = 20.0f;   // real minutes per full day, [2, 120]
    float FollowSeconds = 0.0f; // s since the floor last compared its place with the vehicle's
    bool bCycle = false;
    bool bNightLighting = false;
    std::string EnvironmentLoadStatus = "defaults";
};

// The number of named sections of a course model's layout: 23 on the exhibition circuit, 16 on the obstacle
// course, 6 otherwise.
std::int32_t GetTrackSectionCount(const FKorvathCourseSurface& Model);
FKorvathCenterlineFrame GetSurfaceCenterlineFrame(const FKorvathCourseSurface& Model, std::int32_t Segment,
                                                  double Distance);
// Whether a component still holds the road-side material in any slot (false for none or no slots).
bool IsStaleRoadSection(const UProceduralMeshComponent* Component);
