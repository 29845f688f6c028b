// The thruster kit's drawn gas: the nozzles on the body, one jet of vapour per nozzle sized from the force it
// delivers and stopped at the surface it meets, the clouds it sheds, and the air hiss. Game thread only; the
// thruster settings and state are copies taken under the vehicle lock.
#include "Drovane/Vehicle/KorvathVehicle.h"

#include "Drovane/Rcs/KorvathRcsNozzleLayout.h"
#include "Drovane/Vehicle/KorvathEngineSound.h"
#include "Drovane/Vehicle/KorvathPrecachedProceduralMeshComponent.h"
#include "Drovane/Vehicle/KorvathRcsVaporParameters.h"
#include "Drovane/Visual/KorvathRcsGasMeshes.h"
#include "Engine/Core/Color.h"
#include "Engine/Core/CommandLine.h"
#include "Engine/Framework/GameEngine.h"
#include "Engine/Framework/World.h"
#include "Engine/Physics/WorldCollision.h"
#include "Engine/Render/VolumeMaterial.h"
#include "Engine/Scene/BoxComponent.h"
#include "Engine/Scene/Material.h"
#include "Engine/Scene/MaterialInstanceDynamic.h"
#include "Engine/Scene/MaterialSlots.h"
#include "Engine/Scene/ProceduralMeshComponent.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
// Gives the vehicle's thrusters their visible gas: a nozzle part and a stretchable vapour volume
// for each of eight thrusters, plus a pool of clouds left behind in the world. CreateRcsVisuals
// comes first, filling mesh and material arrays whose index is the nozzle or pool slot number; the
// layout and tick methods return early while any of the eight components they need is missing.
// Each tick turns a nozzle's force into a fraction of its group's maximum, and that fraction
// drives visibility, jet size, density and cloud emission. RcsNozzleContacts carries the surface
// hit and the emission counters from one frame to the next.
constexpr const char* VaporMaterialPath = "/Game/Materials/M_RcsVapor.M_RcsVapor";
constexpr const char* NozzleMaterialPath = "/Game/Materials/M_VSteel.M_VSteel";
constexpr std::int32_t NozzleCount = 8;
// Much longer than a jet is drawn (100 cm at full force and unit Look.Length), so a surface beyond
// the visible vapour can still raise ground clouds.
constexpr double ContactReachCm = 600.0;
constexpr float RayInterval = 1.0f / 30.0f; // s between a jet's contact queries while it holds still
constexpr double TeleportCm = 500.0;        // a root move larger than this in one frame clears the clouds
constexpr double HissPerNewton = 2.5e-5;    // 40000 N of thrust give full hiss

// Format must hold exactly one integer conversion. A result longer than 31 characters is cut to
// fit the buffer.
std::string NumberedName(const char* Format, std::int32_t Index)
{
    char Buffer[32];
    std::snprintf(Buffer, sizeof(Buffer), Format, Index);
    return Buffer;
}

// The buffers as the engine's section streams.
struct FGasSection
{
    std::vector<FVector> Positions;
    std::vector<FVector> Normals;
    std::vector<FVector2D> UV0;
    std::vector<FLinearColor> Colors;
    std::vector<std::int32_t> Triangles;
};

// One index reads vertices, normals and UVs together, so the mesh must supply a normal and a UV
// for each vertex. The colour is plain white throughout.
FGasSection ToSection(const FKorvathMeshBuffers& Mesh)
{
    FGasSection Section;
    for (std::size_t Index = 0; Index < Mesh.Vertices.size(); ++Index)
    {
        const FKorvathMeshVector& V = Mesh.Vertices[Index];
        const FKorvathMeshVector& N = Mesh.Normals[Index];
        Section.Positions.emplace_back(V.X, V.Y, V.Z);
        Section.Normals.emplace_back(N.X, N.Y, N.Z);
        Section.UV0.emplace_back(Mesh.UV0[Index].U, Mesh.UV0[Index].V);
        Section.Colors.emplace_back(1.0f, 1.0f, 1.0f, 1.0f);
    }
    Section.Triangles = Mesh.Triangles;
    return Section;
}

// Built on the first call and kept until the program ends, so jets and clouds share one set of
// source buffers and the reference stays valid.
const FGasSection& GetGasBoxSection()
{
    static const FGasSection Section = ToSection(BuildKorvathRcsGasBoxMesh());
    return Section;
}

// The scale does double duty: 100 takes layout positions to centimetres, and -1 turns a thrust
// direction into its exhaust direction.
FVector ToVector(const FKorvathCourseVector& V, double Scale)
{
    return FVector(V.X * Scale, V.Y * Scale, V.Z * Scale);
}

// The components that were made; a failed creation leaves a null entry.
std::int32_t CountMade(const std::vector<UProceduralMeshComponent*>& Meshes)
{
    return static_cast<std::int32_t>(std::count_if(
        Meshes.begin(), Meshes.end(), [](const UProceduralMeshComponent* Mesh) { return Mesh != nullptr; }));
}

double ElapsedMs(std::chrono::steady_clock::time_point Start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Start).count();
}
} // namespace

// World space frees the component from the chassis in location, rotation and scale, so a shed
// cloud stays behind while the vehicle drives on; jets pass false and ride along. The mesh starts
// hidden, and a failed creation returns null.
UProceduralMeshComponent* AKorvathVehicle::CreateRcsGasMesh(std::string_view Name, bool bWorldSpace)
{
    UProceduralMeshComponent* Mesh =
        bRcsVaporPrecacheRequested
            ? NewObject<UProceduralMeshComponent>(this, UKorvathPrecachedProceduralMeshComponent::StaticClass(), Name)
            : NewObject<UProceduralMeshComponent>(this, Name);
    if (Mesh == nullptr)
    {
        return nullptr;
    }
    Mesh->SetupAttachment(Chassis);
    Mesh->SetUsingAbsoluteLocation(bWorldSpace);
    Mesh->SetUsingAbsoluteRotation(bWorldSpace);
    Mesh->SetUsingAbsoluteScale(bWorldSpace);
    const FGasSection& Box = GetGasBoxSection();
    Mesh->CreateMeshSection_LinearColor(0, Box.Positions, Box.Triangles, Box.Normals, Box.UV0, Box.Colors, {}, false);
    // Keeps the volumes out of collision queries; otherwise contact and light rays could stop at
    // the vapour itself.
    Mesh->SetCollisionEnabled(ECollisionEnabled::NoCollision);
    Mesh->SetCastShadow(false);
    Mesh->SetVisibility(false);
    Mesh->SetVisibleInRayTracing(false);
    // Registered last, so the component enters the scene with its attachment, section and
    // visibility already set.
    Mesh->RegisterComponent();
    return Mesh;
}

// Nozzles and jets are made in index order and clouds in slot order, then the layout places the
// first two. Later code reaches them by that index alone.
void AKorvathVehicle::CreateRcsVisuals()
{
    // Read before any volume is made, because CreateRcsGasMesh picks the component class from this
    // flag.
    bRcsVaporPrecacheRequested = FCommandLine::HasFlag("KorvathRcsVaporPrecache");
    UMaterial* Vapor = UMaterial::Load(VaporMaterialPath);
    bRcsVolumeShaderReady = FVolumeMaterial::IsShaderReady(Vapor);

    const FKorvathMeshBuffers Nozzle = BuildKorvathRcsNozzleMesh();
    const auto MakeVolume = [this, Vapor](const std::string& Name, bool bWorldSpace, float CloudShape,
                                          std::vector<UProceduralMeshComponent*>& Meshes,
                                          std::vector<UMaterialInstanceDynamic*>& Materials)
    {
        UProceduralMeshComponent* Volume = CreateRcsGasMesh(Name, bWorldSpace);
        UMaterialInstanceDynamic* Instance = nullptr;
        if (Volume != nullptr && Vapor != nullptr)
        {
            Instance = UMaterialInstanceDynamic::Create(Vapor, this);
            if (Instance != nullptr)
            {
                FMaterialSlots::SetMaterial(Volume, 0, Instance);
                Instance->SetScalarParameterValue("CloudShape", CloudShape);
            }
            // Asked for after the material is assigned, so that the request can cover the vapour
            // material.
            if (bRcsVaporPrecacheRequested)
            {
                Volume->PrecachePSOs();
            }
        }
        // Pushed even when null: skipping a failed entry would shift the later ones onto the wrong
        // nozzle or cloud slot.
        Meshes.push_back(Volume);
        Materials.push_back(Instance);
    };

    for (std::int32_t Index = 0; Index < NozzleCount; ++Index)
    {
        const std::string Name = NumberedName("RcsNozzle%d", Index);
        // A second vehicle part of this name (a rebuilt assembly) would leave the factory without a component.
        RcsNozzleMeshes.push_back(FindObjectInOuter(this, Name) == nullptr
                                      ? AddProceduralBodyPart(Name, Nozzle, NozzleMaterialPath, nullptr)
                                      : nullptr);
        MakeVolume(NumberedName("RcsVapor%d", Index), false, 0.0f, RcsPlumes, RcsVaporMaterials);
    }
    for (std::int32_t Slot = 0; Slot < RcsCloudPoolSize; ++Slot)
    {
        MakeVolume(NumberedName("RcsCloud%02d", Slot), true, 1.0f, RcsCloudMeshes, RcsCloudMaterials);
    }
    RefreshRcsVisualLayout();
}

// Works from fresh copies of the settings and configuration, so a change to either shows once this
// runs again. It does nothing unless all eight nozzle meshes were made.
void AKorvathVehicle::RefreshRcsVisualLayout()
{
    if (CountMade(RcsNozzleMeshes) != NozzleCount)
    {
        return;
    }
    const FKorvathRcsSettings Settings = GetRcsSettings();
    const FKorvathRcsNozzleLayout Layout = ComputeRcsNozzleLayout(GetConfigurationSnapshot());
    for (std::int32_t Index = 0; Index < NozzleCount; ++Index)
    {
        const FKorvathRcsNozzle& Nozzle = Layout.Nozzles[Index];
        // Gas leaves opposite to the push: a thrust direction of (0, 0, 1) gives an exhaust of (0,
        // 0, -1).
        const FVector Exhaust = ToVector(Nozzle.ThrustDirection, -1.0);
        const FQuat Rotation = MakeRcsVolumeRotation(Exhaust);
        const FVector Position = ToVector(Nozzle.Position, 100.0);
        if (UProceduralMeshComponent* Mesh = RcsNozzleMeshes[Index])
        {
            Mesh->SetRelativeLocationAndRotation(Position, Rotation.Rotator());
            Mesh->SetVisibility(Settings.Installed);
        }
        if (Index < static_cast<std::int32_t>(RcsPlumes.size()) && RcsPlumes[Index] != nullptr)
        {
            RcsPlumes[Index]->SetRelativeLocationAndRotation(Position + Exhaust * 1.5, Rotation.Rotator());
        }
        // One second is far above RayInterval, so the next unpaused tick that draws this jet with
        // ground interaction on looks for the surface afresh instead of using a hit from the old
        // position.
        RcsNozzleContacts[Index].RayTimer = 1.0f;
    }
    if (!Settings.Installed)
    {
        ClearRcsClouds();
    }
    RebuildWeldedBody();
}

// Empties the cloud pool and forgets the nozzles' hits and part-counted emissions. The stored
// distance, point and normal stay as they were; Hit being false marks them as stale.
void AKorvathVehicle::ClearRcsClouds()
{
    for (std::int32_t Slot = 0; Slot < RcsCloudPoolSize; ++Slot)
    {
        FKorvathRcsCloud& Cloud = RcsClouds[Slot];
        if (Cloud.Active && Slot < static_cast<std::int32_t>(RcsCloudMeshes.size()) && RcsCloudMeshes[Slot] != nullptr)
        {
            RcsCloudMeshes[Slot]->SetVisibility(false);
        }
        // Cleared even without a mesh, so that a slot whose component failed does not count as a
        // living cloud.
        Cloud.Active = false;
    }
    for (FKorvathRcsNozzleContact& Contact : RcsNozzleContacts)
    {
        Contact.Hit = false;
        Contact.AirEmission = 0.0f;
        Contact.GroundEmission = 0.0f;
        Contact.RayTimer = 1.0f;
    }
}

// Runs once the plumes exist. Paused ticks still size the jets and write their parameters, but Dt
// stays zero, which holds the vapour clock, the ray timers and the emission counters.
void AKorvathVehicle::TickRcsVisuals(float DeltaSeconds)
{
    if (CountMade(RcsPlumes) != NozzleCount)
    {
        return;
    }
    const auto Start = std::chrono::steady_clock::now();
    const FKorvathRcsState State = GetRcsState();
    const FKorvathRcsSettings Settings = GetRcsSettings();
    const double SimulatedTime = GetStateSnapshot().SimulatedTime;

    const FVector RootLocation = GetChassisLocation();
    // Simulated time running backwards means the clouds belong to a course of events that was
    // undone. A slip from 12.000 to 11.995 s is tolerated; a return to 0 clears them.
    if (SimulatedTime < RcsLastSnapshotSeconds - 0.01)
    {
        ClearRcsClouds();
    }
    else if (RcsLastRootLocation && FVector::Dist(*RcsLastRootLocation, RootLocation) > TeleportCm)
    {
        ClearRcsClouds();
    }
    // Stored on paused ticks too, so the next comparison is with the tick just before. The first
    // tick has no stored location and skips the distance test.
    RcsLastSnapshotSeconds = SimulatedTime;
    RcsLastRootLocation = RootLocation;

    UWorld* World = GetWorld();
    const bool bPaused = IsSimulationPaused() || (World != nullptr && World->IsPaused());
    const float Delta = std::isfinite(DeltaSeconds) ? DeltaSeconds : 0.0f;
    float Dt = 0.0f;
    float LightingStep = Delta;
    if (bPaused)
    {
        // The light keeps its own step during a pause, so a lamp switched meanwhile can still
        // change the look of the frozen vapour.
        LightingStep = World != nullptr ? World->GetDeltaSeconds() : 0.0f;
    }
    else
    {
        Dt = std::max(Delta, 0.0f);
        RcsVisualSeconds += Dt;
    }

    const FKorvathRcsAppearance& Look = RcsAppearance;
    const bool bShown = Settings.Installed && Look.Enabled;
    const bool bGroundInteraction = Look.GroundInteraction;
    if (bShown)
    {
        // Must come before the nozzle loop, which applies the light sources gathered here.
        RefreshRcsVaporLighting(LightingStep);
    }
    const FKorvathRcsGasQuality Quality = GetRcsGasQuality(Look);
    FKorvathRcsGasStatistics& Stats = RcsGasStatistics;
    // Rebuilt each tick with one bit per nozzle: nozzles 0 and 3 firing give 9.
    Stats.EmittingMask = 0;

    double TotalForceN = 0.0;
    for (std::int32_t Index = 0; Index < NozzleCount; ++Index)
    {
        UProceduralMeshComponent* Jet = RcsPlumes[Index];
        FKorvathRcsNozzleContact& Contact = RcsNozzleContacts[Index];
        // The first four nozzles are measured against the vertical thrust setting, the rest
        // against the horizontal one.
        const double GroupMaximum = Index < 4 ? Settings.VerticalThrustN : Settings.HorizontalThrustN;
        const double Force = std::isfinite(State.NozzleForcesN[Index]) ? State.NozzleForcesN[Index] : 0.0;
        // Summed before the visibility test, so the hiss still sounds when the drawn gas is turned
        // off.
        TotalForceN += Force;
        // 5000 N against a maximum of 20000 N gives 0.25. A zero maximum gives 0 instead of a
        // division by zero, and a negative force clamps to 0.
        const double Fraction = GroupMaximum > 0.0 ? std::clamp(Force / GroupMaximum, 0.0, 1.0) : 0.0;
        const bool bDrawn = bShown && Fraction > 0.002 && Jet != nullptr;
        if (Jet != nullptr)
        {
            Jet->SetVisibility(bDrawn);
        }
        if (!bDrawn)
        {
            // A nozzle that falls silent drops its partial counts, so a new burst starts its cloud
            // rhythm from zero.
            Contact.AirEmission = 0.0f;
            Contact.GroundEmission = 0.0f;
            Contact.Hit = false;
            continue;
        }
        Stats.EmittingMask |= 1 << Index;
        if (!bPaused)
        {
            Stats.LastEmissionSeconds = RcsVisualSeconds;
        }

        const FVector Origin = Jet->GetComponentLocation();
        const FVector Direction = Jet->GetComponentQuat().GetAxisZ();
        Contact.RayTimer += Dt;
        // A jet holding still waits for the timer. Moving more than 10 cm or turning by more than
        // about 4.4 degrees (cosine 0.997) asks again at once.
        const bool bQueryDue = Contact.RayTimer >= RayInterval || FVector::Dist(Origin, Contact.QueryOrigin) > 10.0 ||
                               (Direction | Contact.QueryDirection) < 0.997;
        if (!bPaused && bGroundInteraction && bQueryDue)
        {
            Contact.Hit = false;
            Contact.QueryOrigin = Origin;
            Contact.QueryDirection = Direction;
            // Starts at full reach, so any accepted hit is nearer and a later ray replaces it only
            // when nearer still.
            Contact.DistanceCm = static_cast<float>(ContactReachCm);
            Contact.RayTimer = 0.0f;
            const auto [A1, A2] = GetRcsBestAxisPair(Direction);
            const FVector Fan[5] = {Direction, Direction + A1 * 0.1, Direction - A1 * 0.1, Direction + A2 * 0.1,
                                    Direction - A2 * 0.1};
            // The axis ray comes first, so a quality of one ray looks straight ahead only.
            // ContactRays must not exceed the five entries of Fan.
            for (std::int32_t Ray = 0; Ray < Quality.ContactRays; ++Ray)
            {
                FHitResult Hit;
                if (!TraceRcsGas(Origin, Origin + Fan[Ray].GetSafeNormal() * ContactReachCm, Hit))
                {
                    continue;
                }
                // Measured along the jet's axis, not along the tilted ray, because the result sets
                // where the jet ends. The normal test drops surfaces seen edge-on or from behind.
                const double Along = (Hit.ImpactPoint - Origin) | Direction;
                if (Along > 0.0 && Along < Contact.DistanceCm && (Hit.ImpactNormal | Direction) < -0.02)
                {
                    Contact.DistanceCm = static_cast<float>(Along);
                    Contact.Point = Hit.ImpactPoint;
                    Contact.Normal = Hit.ImpactNormal;
                    const UPrimitiveComponent* HitComponent = Hit.GetComponent();
                    Contact.Component = HitComponent != nullptr ? HitComponent->GetName() : std::string();
                    Contact.Hit = true;
                    // Counts each nearer hit, not each query: rays meeting surfaces at 300 and
                    // then 250 cm add two.
                    ++Stats.Hits;
                }
            }
        }
        // Without this, a hit found before interaction was switched off would go on shortening the
        // jet.
        if (!bGroundInteraction)
        {
            Contact.Hit = false;
        }

        // The square root keeps weak thrust visible: a fraction of 0.25 gives 0.5, hence 67.5 cm
        // of length and a width scale of 0.365 when the look's factors are 1.
        const double Root = std::sqrt(Fraction);
        const double Length = (35.0 + 65.0 * Root) * Look.Length;
        // Taken from the present origin, so the jet's end stays at the stored point between
        // queries. The 3 cm floor keeps the volume from collapsing or turning inside out.
        const double Drawn =
            Contact.Hit ? std::max(3.0, std::min(Length, (Contact.Point - Origin) | Direction)) : Length;
        const double HalfWidthScale = (0.25 + 0.23 * Root) * Look.Width;
        Jet->SetRelativeScale3D(FVector(HalfWidthScale, HalfWidthScale, Drawn / 100.0));

        UMaterialInstanceDynamic* Material =
            Index < static_cast<std::int32_t>(RcsVaporMaterials.size()) ? RcsVaporMaterials[Index] : nullptr;
        if (Material != nullptr)
        {
            // Set only when the surface really cuts the jet. A 67.5 cm jet gets 1 for a hit at 50
            // cm and 0 for one at 300 cm, though Hit is true in both cases.
            Material->SetScalarParameterValue("ImpactEnd", Contact.Hit && Length > Contact.DistanceCm ? 1.0f : 0.0f);
        }
        SetRcsVaporParameters(Material, Fraction * Look.Density, RcsVisualSeconds, Look.Turbulence, Quality.RaySamples,
                              7.37 * Index, Contact.Hit, Contact.Normal, Contact.Point);
        ApplyRcsVaporLighting(Material, Index, Origin, Direction, HalfWidthScale * 100.0, Drawn, LightingStep);

        if (!bPaused)
        {
            // Fractions of a cloud add up across frames: 10 per second at 60 frames per second
            // adds about 0.167, one cloud every six frames or so.
            Contact.AirEmission += SaturateToFloat(Quality.AirCloudsPerSecond * Dt);
            if (Contact.AirEmission >= 1.0f)
            {
                // Whole counts are dropped and the remainder kept: 2.3 sheds one cloud and leaves
                // 0.3, so a long frame causes no burst.
                Contact.AirEmission -= std::floor(Contact.AirEmission);
                SpawnRcsCloud(Index, false, Fraction, Origin, Direction);
            }
            if (Contact.Hit)
            {
                Contact.GroundEmission += SaturateToFloat(Quality.GroundCloudsPerSecond * Dt);
                if (Contact.GroundEmission >= 1.0f)
                {
                    Contact.GroundEmission -= std::floor(Contact.GroundEmission);
                    // Ground clouds weaken with distance and slant: a surface 350 cm away gives
                    // 0.5, and a jet meeting it 60 degrees off the normal gives another 0.5, so
                    // full thrust sheds a cloud of strength 0.25.
                    const double Reach = std::clamp(1.0 - Contact.DistanceCm / 700.0, 0.08, 1.0);
                    const double Facing = std::clamp(-(Direction | Contact.Normal), 0.1, 1.0);
                    SpawnRcsCloud(Index, true, Fraction * Reach * Facing, Contact.Point, Direction);
                }
            }
        }
    }

    if (!bShown)
    {
        ClearRcsClouds();
    }
    // Follows the nozzle loop so that clouds shed this frame are included. It also runs while
    // paused, with a zero Dt and a lighting step of its own.
    TickRcsClouds(Dt, LightingStep, Quality);

    if (EngineSound != nullptr)
    {
        EngineSound->SetHissLevel(bPaused ? 0.0 : HissPerNewton * TotalForceN);
    }

    const double Ms = ElapsedMs(Start);
    ++Stats.UpdateCount;
    Stats.CpuMsSum += Ms;
    Stats.CpuMsMaximum = std::max(Stats.CpuMsMaximum, Ms);
    const bool bCloudAlive =
        std::any_of(RcsClouds.begin(), RcsClouds.end(), [](const FKorvathRcsCloud& Cloud) { return Cloud.Active; });
    // Idle and paused frames are left out, so the active averages reflect the cost of gas actually
    // on screen or still fading.
    if (!bPaused && (Stats.EmittingMask != 0 || bCloudAlive))
    {
        ++Stats.ActiveFrames;
        Stats.ActiveCpuMsSum += Ms;
        Stats.ActiveFrameMsSum += static_cast<double>(Delta) * 1000.0;
        if (const UGameEngine* Engine = UGameEngine::Get())
        {
            const float GpuMs = Engine->GetFrameStatistics().GpuMs;
            // Only positive readings enter the sum, which is why GPU time has its own sample
            // count.
            if (GpuMs > 0.0f)
            {
                Stats.GpuMsSum += GpuMs;
                ++Stats.GpuSamples;
            }
        }
    }
}
