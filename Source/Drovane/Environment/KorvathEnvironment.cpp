/*
 * Builds the drivable track and keeps it running during play. The track id, taken mostly from the
 * map's name, selects a layout; the model built from that layout is cached in TrackModel and
 * supplies the road meshes and the floor's friction. Construction builds the whole track, and
 * BeginPlay rebuilds what is out of date before it sets up lighting, settings, weather and the
 * hour, in that order. Tick then advances the clock and weather, picks up detail changes and moves
 * the floor after the vehicle.
 */
#include "Drovane/Environment/KorvathEnvironment.h"

#include "Drovane/Course/KorvathCenterline.h"
#include "Drovane/Course/KorvathSurfaceSample.h"
#include "Drovane/Environment/KorvathEnvironmentSettings.h"
#include "Drovane/Environment/KorvathRoadMesh.h"
#include "Drovane/SettingsPanel/Graphics/KorvathGraphicsSettings.h"
#include "Drovane/Shared/KorvathLocalization.h"
#include "Drovane/Shared/KorvathTextMatch.h"
#include "Engine/Core/PlatformMemory.h"
#include "Engine/Framework/Pawn.h"
#include "Engine/Framework/World.h"
#include "Engine/Physics/PhysicalMaterial.h"
#include "Engine/Scene/HierarchicalInstancedStaticMeshComponent.h"
#include "Engine/Scene/Material.h"
#include "Engine/Scene/MaterialSlots.h"
#include "Engine/Scene/ProceduralMeshComponent.h"
#include "Engine/Scene/StaticMesh.h"
#include "Engine/Scene/StaticMeshComponent.h"

#include <cmath>
#include <cstdio>
#include <utility>

namespace
{
constexpr const char* FloorMeshPath = "/Game/Environment/Meshes/SM_CourseCube.SM_CourseCube";
constexpr const char* RoadSideMaterialPath = "/Game/Materials/M_XTrackSideBlack.M_XTrackSideBlack";
constexpr double FloorFollowRadiusSquared = 1e10; // cm²: the floor moves once the vehicle is 1000 m from its centre
constexpr double ApronGrid = 6400.0;              // cm: the apron tiles follow on a 64 m grid

void PrepareRoadComponent(UProceduralMeshComponent* Component, USceneComponent* Parent)
{
    Component->SetupAttachment(Parent);
    // Collision is cooked on the calling thread, so it is there once the sections are made and a
    // vehicle can't fall through a road still being cooked.
    Component->bUseAsyncCooking = false;
    Component->SetCollisionProfileName("BlockAll");
}
} // namespace

AKorvathEnvironment::AKorvathEnvironment() : Switches(ReadKorvathEnvironmentSwitches())
{
    PrimaryActorTick.bCanEverTick = true;
    Root = CreateDefaultSubobject<USceneComponent>("ExhibitionRoot");
    SetRootComponent(Root);
    Floor = CreateDefaultSubobject<UStaticMeshComponent>("OpenConcreteFloor");
    Floor->SetupAttachment(Root);
    Floor->SetCollisionProfileName("BlockAll");
    Road = CreateDefaultSubobject<UProceduralMeshComponent>("FirstExhibitionModule");
    PrepareRoadComponent(Road, Root);
}

AKorvathEnvironment::~AKorvathEnvironment() = default;

// The map's name decides first. TrackIdentifier counts only when the name contains none of the
// three known words, and with neither the track is the exhibition. Without a world the name is
// empty, so TrackIdentifier is used if set.
std::string AKorvathEnvironment::GetTrackId() const
{
    const UWorld* World = GetWorld();
    const std::string MapName = World != nullptr ? World->GetMapName() : std::string();
    if (KorvathText::ContainsIgnoreCase(MapName, "ObstacleCourse"))
    {
        return "obstacle-course";
    }
    if (KorvathText::ContainsIgnoreCase(MapName, "BasicTestTrack"))
    {
        return "basic-test";
    }
    if (!KorvathText::ContainsIgnoreCase(MapName, "VehicleExhibition") && !TrackIdentifier.empty())
    {
        return TrackIdentifier;
    }
    return "exhibition";
}

std::string AKorvathEnvironment::GetTrackDisplayName() const
{
    if (IsObstacleCourseTrack())
    {
        return Localize("Pista de obstáculos y RCS");
    }
    // Any id other than the exhibition's and the obstacle course's gets the speed circuit's name,
    // including one from TrackIdentifier.
    return Localize(IsExhibitionTrack() ? "Circuito de exhibición" : "Circuito de pruebas de velocidad");
}

bool AKorvathEnvironment::IsExhibitionTrack() const
{
    return KorvathText::EqualsIgnoreCase(GetTrackId(), "exhibition");
}

bool AKorvathEnvironment::IsObstacleCourseTrack() const
{
    return KorvathText::EqualsIgnoreCase(GetTrackId(), "obstacle-course");
}

const FKorvathCourseLayout& AKorvathEnvironment::GetCourseLayout() const
{
    return ResolveCourseLayout(GetTrackId());
}

// Builds the model on first use or after the layout has changed. The reference is good only until
// the model is replaced; a caller that needs it longer takes ShareTrackModel.
const FKorvathCourseSurface& AKorvathEnvironment::EnsureTrackModel()
{
    const FKorvathCourseLayout& Layout = GetCourseLayout();
    // Layouts are compared by address, so the cache works only as long as ResolveCourseLayout
    // returns the same object for the same track.
    if (TrackModel == nullptr || TrackModel->Layout != &Layout)
    {
        auto Model = std::make_shared<FKorvathCourseSurface>();
        BuildCourseSurface(*Model, Layout);
        // Assigned only after the build has finished, so TrackModel doesn't point to a half-built
        // surface.
        TrackModel = std::move(Model);
    }
    return *TrackModel;
}

// The caller shares ownership, so its model survives a rebuild, but its memory is also kept for as
// long as the caller holds it.
std::shared_ptr<const FKorvathCourseSurface> AKorvathEnvironment::ShareTrackModel()
{
    (void)EnsureTrackModel();
    return TrackModel;
}

// Not a plain query: it builds the model when needed, which is why the answer is true.
bool AKorvathEnvironment::IsTrackModelReady()
{
    (void)EnsureTrackModel();
    return true;
}

void AKorvathEnvironment::OnConstruction(const FTransform& Transform)
{
    Super::OnConstruction(Transform);
    RebuildTrack(true);
}

void AKorvathEnvironment::RebuildTrack()
{
    // Once play is beginning or under way this call does nothing; BeginPlay uses the overload
    // below directly.
    if (!HasActorBegunPlay() && !IsActorBeginningPlay())
    {
        RebuildTrack(true);
    }
}

void AKorvathEnvironment::RebuildTrack(bool bWithDressing)
{
    // The old model and road are let go, and their pages given back, before the new ones are built, so that the
    // two never add up; a destroyed part would keep its sections until the next garbage collection.
    TrackModel.reset();
    for (UProceduralMeshComponent* Part : TerrainParts)
    {
        if (Part != nullptr)
        {
            Part->ClearAllMeshSections();
            Part->DestroyComponent();
        }
    }
    TerrainParts.clear();
    TerrainParts.shrink_to_fit();
    Road->ClearAllMeshSections();
    FPlatformMemory::Trim();
    (void)EnsureTrackModel();
    // Remembers which track the road was built for; BeginPlay compares it with the current id.
    GeneratedTrackId = GetTrackId();
    SetUpFloor();
    BuildRoadComponents();
    // Without dressing only the model, floor and road are renewed, and the existing dressing is
    // left as it is.
    if (bWithDressing)
    {
        BuildTrackDressing();
    }
}

void AKorvathEnvironment::SetUpFloor()
{
    Floor->SetStaticMesh(UStaticMesh::Find(FloorMeshPath));
    // The cube is scaled to 20 cm thick, so a centre at -10 puts its top at 0, level with the
    // apron tiles.
    Floor->SetRelativeLocation(FVector(0.0, 0.0, -10.0));
    Floor->SetRelativeScale3D(FVector(10000.0, 10000.0, 0.2));
    // Hidden but still colliding: this slab carries the vehicle, while the apron tiles are what is
    // seen.
    Floor->SetVisibility(false, true);
    Floor->SetCastShadow(false);
}

void AKorvathEnvironment::BuildRoadComponents()
{
    std::vector<FKorvathRoadMeshComponent> Components = BuildRoadMeshComponents(*TrackModel);
    for (std::size_t I = 0; I < Components.size(); ++I)
    {
        UProceduralMeshComponent* Component = Road;
        // The first component goes into the permanent Road; the others get components of their
        // own, named from CompactTrack_1 up.
        if (I > 0)
        {
            char Name[32];
            std::snprintf(Name, sizeof(Name), "CompactTrack_%d", static_cast<int>(I));
            Component = NewObject<UProceduralMeshComponent>(this, Name);
            PrepareRoadComponent(Component, Root);
            // A component made outside the constructor must be registered before it takes part in
            // the scene.
            Component->RegisterComponent();
            // RebuildTrack finds the extra components through this list when it destroys them.
            TerrainParts.push_back(Component);
        }
        FKorvathRoadMeshComponent& Sections = Components[I];
        for (std::size_t S = 0; S < Sections.size(); ++S)
        {
            FKorvathRoadMeshSection& Section = Sections[S];
            const std::int32_t Index = static_cast<std::int32_t>(S);
            // The section's index is also its material slot. Only Mesh is moved out, so
            // MaterialPath can still be read on the next line.
            Component->CreateMeshSectionPrepared(Index, std::move(Section.Mesh));
            FMaterialSlots::SetMaterial(Component, Index, UMaterial::Load(Section.MaterialPath));
        }
    }
}

void AKorvathEnvironment::BeginPlay()
{
    Super::BeginPlay();
    bool bStale = IsStaleRoadSection(Road);
    for (const UProceduralMeshComponent* Part : TerrainParts)
    {
        bStale = bStale || IsStaleRoadSection(Part);
    }
    // A wrong track or an empty road calls for a full rebuild; a road that is merely stale is
    // rebuilt without touching the dressing.
    if (!KorvathText::EqualsIgnoreCase(GeneratedTrackId, GetTrackId()) || Road->GetNumSections() == 0)
    {
        RebuildTrack(true);
    }
    else if (bStale)
    {
        RebuildTrack(false);
    }
    (void)EnsureTrackModel();

    auto* FloorMaterial = NewObject<UPhysicalMaterial>(this, "OpenFloorMaterial");
    // The floor gets the friction of the course's default surface, so grip off the road follows
    // the model instead of a separate number.
    const double Friction = MakeDefaultSurfaceSample(TrackModel.get(), 0.0, 0.0).Friction;
    FloorMaterial->Friction = Friction;
    FloorMaterial->StaticFriction = Friction;
    FloorMaterial->Restitution = 0.0;
    Floor->SetPhysMaterialOverride(FloorMaterial);

    NumberSectorSigns();
    SetUpSceneLighting();
    if (SceneDetailGroups.empty())
    {
        BuildSceneDetailDressing();
    }
    (void)EnsureTrackModel();
    LoadEnvironmentSettings();
    InitWeather();
    // Comes after the settings are loaded so that the switch wins over them. A negative hour
    // counts as not given, and the cycle stops so that the chosen hour holds.
    if (const std::optional<double> StartHour = Switches.Hour; StartHour && *StartHour >= 0.0)
    {
        Hour = LimitEnvironmentHour(static_cast<float>(*StartHour));
        ApplyTimeOfDay();
        bCycle = false;
    }
    ApplyTimeOfDay();
    if (Switches.bSaveEnvironment)
    {
        (void)SaveEnvironmentSettings();
    }
}

void AKorvathEnvironment::Tick(float DeltaSeconds)
{
    Super::Tick(DeltaSeconds);
    // Searches on each tick until a pawn exists, and again if the one found is destroyed.
    if (!PlayerVehicle.IsValid())
    {
        if (UWorld* World = GetWorld())
        {
            PlayerVehicle = World->FindFirstActor<APawn>();
        }
    }
    if (bCycle)
    {
        // Hours per second: a day lasts DayMinutes x 60 s, and 60 x 0.4 = 24 h. With DayMinutes at
        // 24, one second adds about 0.0167 h. The remainder wraps midnight back to 0.
        Hour = std::fmod(Hour + DeltaSeconds * (0.40000004f / DayMinutes), 24.0f);
        ApplyTimeOfDay();
    }
    TickWeather(DeltaSeconds);
    // Polled each tick, so a change in the graphics settings takes effect without a notification.
    if (const std::int32_t Level = FKorvathGraphicsSettings::GetSceneDetail(); Level != SceneDetailLevel)
    {
        SetSceneDetailLevel(Level);
    }
    FollowSeconds += DeltaSeconds;
    if (FollowSeconds > 0.5f)
    {
        FollowSeconds = 0.0f;
        FollowVehicleWithFloor();
    }
}

void AKorvathEnvironment::FollowVehicleWithFloor()
{
    const APawn* Vehicle = PlayerVehicle.Get();
    const USceneComponent* VehicleRoot = Vehicle != nullptr ? Vehicle->GetRootComponent() : nullptr;
    // Without a vehicle the origin is the target, so a floor that had moved far away returns
    // there.
    const FVector Position = VehicleRoot != nullptr ? VehicleRoot->GetComponentLocation() : FVector::ZeroVector;
    const FVector FloorLocation = Floor->GetComponentLocation();
    const double Dx = Position.X - FloorLocation.X;
    const double Dy = Position.Y - FloorLocation.Y;
    // Written as a negation so that a position that is not a number also returns here instead of
    // reaching the floor.
    if (!(Dx * Dx + Dy * Dy > FloorFollowRadiusSquared))
    {
        return;
    }
    Floor->SetWorldLocation(FVector(Position.X, Position.Y, -10.0));
    if (FloorTiles != nullptr)
    {
        // Snapping to whole tiles keeps the seams at the same world positions, so the move doesn't
        // show. X = 105000 gives floor(16.41 + 0.5) = 16, hence 102400.
        FloorTiles->SetWorldLocation(FVector(std::floor(Position.X / ApronGrid + 0.5) * ApronGrid,
                                             std::floor(Position.Y / ApronGrid + 0.5) * ApronGrid, 0.0));
    }
}

// The sector list of the lighting report runs over this count. A model without a layout counts as
// the exhibition, and kinds not named here get 6.
std::int32_t GetTrackSectionCount(const FKorvathCourseSurface& Model)
{
    const EKorvathCourseKind Kind = Model.Layout != nullptr ? Model.Layout->Kind : EKorvathCourseKind::Exhibition;
    switch (Kind)
    {
    case EKorvathCourseKind::Exhibition:
        return 23;
    case EKorvathCourseKind::ObstacleCourse:
        return 16;
    default:
        return 6;
    }
}

FKorvathCenterlineFrame GetSurfaceCenterlineFrame(const FKorvathCourseSurface& Model, std::int32_t Segment,
                                                  double Distance)
{
    return GetCenterlineFrame(Model.Layout != nullptr ? *Model.Layout : GetExhibitionLayout(), Segment, Distance);
}

// A road component is stale when any of its slots wears the road side material; empty slots are
// passed over, and a null component is not stale.
bool IsStaleRoadSection(const UProceduralMeshComponent* Component)
{
    if (Component == nullptr)
    {
        return false;
    }
    const std::int32_t Slots = FMaterialSlots::GetNumMaterials(Component);
    for (std::int32_t Slot = 0; Slot < Slots; ++Slot)
    {
        const UMaterialInterface* Material = FMaterialSlots::GetMaterial(Component, Slot);
        if (Material != nullptr && KorvathText::EqualsIgnoreCase(Material->GetPathName(), RoadSideMaterialPath))
        {
            return true;
        }
    }
    return false;
}
