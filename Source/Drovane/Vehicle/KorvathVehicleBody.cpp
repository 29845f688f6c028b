// The visible body: one procedural part per entry of the body table in the material of its role, the lamp instances
// the headlight and brake logic drive, the cabin's seats and dash, the lamp halos, the head, stop and roof beams and
// the step supports. The parts keep their design geometry until the first refit.
#include "Drovane/Vehicle/KorvathVehicle.h"

#include "Drovane/Shared/KorvathTextMatch.h"
#include "Drovane/Vehicle/KorvathBodyMaterials.h"
#include "Drovane/Vehicle/KorvathMeshSection.h"
#include "Drovane/Visual/KorvathBodyMeshTable.h"
#include "Engine/Scene/BoxComponent.h"
#include "Engine/Scene/Material.h"
#include "Engine/Scene/MaterialInstanceDynamic.h"
#include "Engine/Scene/MaterialSlots.h"
#include "Engine/Scene/ProceduralMeshComponent.h"
#include "Engine/Scene/SpotLightComponent.h"

#include <string>

namespace
{
constexpr const char* HeadLampPath = "/Game/Materials/M_VHeadLamp.M_VHeadLamp";
constexpr const char* TailLampPath = "/Game/Materials/M_TailLamp.M_TailLamp";
constexpr const char* CabinLeather = "/Game/Materials/M_VLeather.M_VLeather";
constexpr const char* CabinSteel = "/Game/Materials/M_VSteel.M_VSteel";
constexpr const char* StepBlack = "/Game/Materials/M_VModernBlack.M_VModernBlack";

// Copies one table entry into the buffers a procedural mesh takes. Vertices and indices are
// checked separately, so a null pointer or a count of zero or less leaves those buffers empty
// instead of reading through a bad pointer. Vertex order must stay as it is in the table, because
// the indices are copied unchanged and refer to it.
FKorvathMeshBuffers DesignMesh(const FKorvathBodyMeshEntry& Entry)
{
    FKorvathMeshBuffers Mesh;
    if (Entry.Vertices != nullptr && Entry.VertexCount > 0)
    {
        Mesh.Vertices.reserve(static_cast<std::size_t>(Entry.VertexCount));
        Mesh.Normals.reserve(static_cast<std::size_t>(Entry.VertexCount));
        Mesh.UV0.reserve(static_cast<std::size_t>(Entry.VertexCount));
        for (std::int32_t Index = 0; Index < Entry.VertexCount; ++Index)
        {
            const FKorvathBodyVertex& Vertex = Entry.Vertices[Index];
            Mesh.Vertices.push_back({Vertex.Position[0], Vertex.Position[1], Vertex.Position[2]});
            Mesh.Normals.push_back({Vertex.Normal[0], Vertex.Normal[1], Vertex.Normal[2]});
            Mesh.UV0.push_back({Vertex.UV0[0], Vertex.UV0[1]});
        }
    }
    if (Entry.Indices != nullptr && Entry.IndexCount > 0)
    {
        Mesh.Triangles.assign(Entry.Indices, Entry.Indices + Entry.IndexCount);
    }
    return Mesh;
}

// Each call makes its own instance, so two lamps built from the same path can be driven
// separately. Returns null when the material does not load, and the caller stores that null.
UMaterialInstanceDynamic* MakeLampInstance(const char* Path, UObject* Outer)
{
    UMaterial* Material = UMaterial::Load(Path);
    return Material != nullptr ? UMaterialInstanceDynamic::Create(Material, Outer) : nullptr;
}

// The settings every beam of the body shares: on the chassis, movable, candela units, casting shadows.
USpotLightComponent* MakeBeam(AKorvathVehicle& Vehicle, const std::string& Name, const FVector& Location,
                              const FRotator& Rotation)
{
    // The beam comes back unregistered. The caller adds intensity, colour and cone, registers it,
    // and then puts it in VehicleLights or RearLights.
    auto* Beam = NewObject<USpotLightComponent>(&Vehicle, Name);
    Beam->SetupAttachment(Vehicle.Chassis);
    Beam->SetMobility(EComponentMobility::Movable);
    Beam->SetRelativeLocation(Location);
    Beam->SetRelativeRotation(Rotation);
    Beam->SetIntensityUnits(ELightUnits::Candelas);
    Beam->SetCastShadows(true);
    return Beam;
}
} // namespace

// Needs Chassis to exist, since the beams attach to it. The lamp instances come first because the
// table loop below picks from them. Lists are appended to and never cleared here, so a second call
// would add a second set of lamps and lights.
void AKorvathVehicle::BuildBodyModel()
{
    // Appended whether or not they could be made, so index 0 always serves the left lamps and 1 the right.
    FrontLampMaterials.push_back(MakeLampInstance(HeadLampPath, this));
    RearLampMaterials.push_back(MakeLampInstance(TailLampPath, this));
    FrontLampMaterials.push_back(MakeLampInstance(HeadLampPath, this));
    RearLampMaterials.push_back(MakeLampInstance(TailLampPath, this));

    for (const FKorvathBodyMeshEntry& Entry : BodyMeshTable())
    {
        const std::string Name(Entry.Name);
        // The part starts with the ordinary material of its role. For a lamp role, slot 0 is then
        // replaced by the shared instance of that end and side.
        UProceduralMeshComponent* Part =
            AddProceduralBodyPart(Name, DesignMesh(Entry), GetBodyMaterialPath(Entry.Role), nullptr);
        const bool bHead = KorvathText::StartsWithIgnoreCase(Entry.Role, "Head");
        const bool bTail = KorvathText::StartsWithIgnoreCase(Entry.Role, "Tail");
        if (bHead || bTail)
        {
            // The last letter of the role gives the side, and anything but an l counts as right. A
            // role HeadL would take front instance 0, and TailR rear instance 1.
            const bool bLeft = !Entry.Role.empty() && KorvathText::LowerAscii(Entry.Role.back()) == 'l';
            const std::vector<UMaterialInstanceDynamic*>& Lamps = bHead ? FrontLampMaterials : RearLampMaterials;
            FMaterialSlots::SetMaterial(Part, 0, Lamps[bLeft ? 0 : 1]);
        }
        ++BodyPartCount;
        // Three indices make one triangle, so an entry with 36 indices adds 12.
        BodyTriangleCount += Entry.IndexCount / 3;
        // Read after the lamp swap, so a lamp part is judged by what its slot holds in the end.
        if (FMaterialSlots::GetMaterial(Part, 0) == nullptr)
        {
            ++BodyMaterialFailures;
        }
    }

    const FRotator None(0.0, 0.0, 0.0);
    AddAssemblyPart("Dash", FVector(73.0, 0.0, 54.0), FVector(30.0, 140.0, 16.0), None, CabinLeather, nullptr, nullptr);
    // One snapshot serves both sides, so the left and right halos are shaped by the same
    // configuration.
    const FKorvathVehicleConfiguration Configuration = GetConfigurationSnapshot();
    for (const int Side : {-1, 1})
    {
        // Side is the sign of Y: each position below is written once and mirrored, as in 36 and
        // -36 for the seats.
        const double S = Side;
        AddAssemblyPart(FormatPartName("Seat%d", Side), FVector(10.0, 36.0 * S, 39.0), FVector(47.0, 46.0, 17.0), None,
                        CabinLeather, nullptr, nullptr);
        // The hinge of the seat back. Back, headrest and posts are offsets from this point turned
        // by the same recline, so they tilt as one piece when the angle changes. At 12 degrees the
        // back's offset (0, 0, 23) becomes about (-4.8, 0, 22.5).
        const FVector Pivot(-13.5, 36.0 * S, 43.0);
        const FRotator Recline(12.0, 0.0, 0.0);
        AddAssemblyPart(FormatPartName("SeatBack%d", Side), Pivot + Recline.RotateVector(FVector(0.0, 0.0, 23.0)),
                        FVector(12.0, 45.0, 46.0), Recline, CabinLeather, nullptr, nullptr);
        AddAssemblyPart(FormatPartName("Headrest%d", Side), Pivot + Recline.RotateVector(FVector(0.0, 0.0, 55.0)),
                        FVector(11.0, 28.0, 12.0), Recline, CabinLeather, nullptr, nullptr);
        for (const int Post : {-1, 1})
        {
            // The posts run from 44 to 51 along the tilted axis, below the headrest centre at 55.
            AddCylinderPartBetween(FormatPartName("HeadrestPost%d_%d", Side, Post),
                                   Pivot + Recline.RotateVector(FVector(0.0, 9.0 * Post, 44.0)),
                                   Pivot + Recline.RotateVector(FVector(0.0, 9.0 * Post, 51.0)), 1.1, CabinSteel,
                                   nullptr);
        }

        for (const bool bRear : {false, true})
        {
            const FKorvathBodyMeshEntry* Lamp = FindBodyLampEntry(bRear, Side);
            if (Lamp == nullptr)
            {
                // Skips just this halo. The beams and step supports of the side are still built.
                continue;
            }
            // The halo is shaped to the current configuration from the start, while the lamp part
            // under it begins with its design mesh.
            UProceduralMeshComponent* Halo = AddProceduralBodyPart(
                FormatPartName(bRear ? "ModernRearHalo%d" : "ModernFrontHalo%d", Side),
                BuildRefittedPartMesh(*Lamp, Configuration, true),
                bRear ? "/Game/Materials/M_VTailHalo.M_VTailHalo" : "/Game/Materials/M_VHeadHalo.M_VHeadHalo", nullptr);
            Halo->SetCastShadow(false);
            if (UMaterialInterface* HaloMaterial = FMaterialSlots::GetMaterial(Halo, 0))
            {
                // The halo gets an instance of its own so it can change without touching the
                // shared material. Entries are added only when one was made, so unlike the lamp
                // lists, an index in the halo lists does not by itself tell the side.
                if (UMaterialInstanceDynamic* Instance = UMaterialInstanceDynamic::Create(HaloMaterial, this))
                {
                    FMaterialSlots::SetMaterial(Halo, 0, Instance);
                    (bRear ? RearHaloMaterials : FrontHaloMaterials).push_back(Instance);
                }
            }
        }

        // Pitched 4 degrees down, so the beam's axis falls about 7 cm for each metre ahead.
        USpotLightComponent* HeadBeam = MakeBeam(*this, FormatPartName("ModernHeadBeam%d", Side),
                                                 FVector(235.0, 51.0 * S, 39.0), FRotator(-4.0, 0.0, 0.0));
        HeadBeam->SetIntensity(25000.0f);
        HeadBeam->SetLightColor(FLinearColor(1.0f, 1.0f, 1.0f));
        HeadBeam->SetSourceRadius(2.0f);
        HeadBeam->SetSourceLength(30.0f);
        HeadBeam->SetAttenuationRadius(6500.0f);
        HeadBeam->SetOuterConeAngle(24.0f);
        HeadBeam->SetInnerConeAngle(10.0f);
        HeadBeam->RegisterComponent();
        VehicleLights.push_back(HeadBeam);

        // Yaw 180 turns the light to face backwards. It starts at zero intensity and hidden, so
        // both must be changed before it shows.
        USpotLightComponent* StopLight = MakeBeam(*this, FormatPartName("RearStopLight%d", Side),
                                                  FVector(-235.0, 39.0 * S, 52.0), FRotator(-10.0, 180.0, 0.0));
        StopLight->SetLightColor(FLinearColor(1.0f, 0.0f, 0.0f));
        StopLight->SetUseInverseSquaredFalloff(true);
        StopLight->SetIntensity(0.0f);
        StopLight->SetVisibility(false, true);
        StopLight->SetAttenuationRadius(500.0f);
        StopLight->SetOuterConeAngle(70.0f);
        StopLight->SetInnerConeAngle(35.0f);
        StopLight->SetSourceRadius(2.0f);
        StopLight->SetSoftSourceRadius(4.0f);
        StopLight->SetSourceLength(50.0f);
        StopLight->RegisterComponent();
        RearLights.push_back(StopLight);

        for (const int X : {-67, 65})
        {
            // The outer end at Y 87 and Z -17 lies inside the running board's collision box, which
            // is centred at Y 87 and Z -16. Move the two together.
            AddCylinderPartBetween(FormatPartName("StepSupport%d_%d", Side, X), FVector(X, 49.0 * S, -16.0),
                                   FVector(X, 87.0 * S, -17.0), 3.0, StepBlack, nullptr);
        }
    }

    for (int Index = 0; Index < 4; ++Index)
    {
        // The index spreads the beams over Y -45, -15, 15 and 45. The two on the left turn 5
        // degrees left and the two on the right 5 degrees right, which widens the lit area. X 31
        // lies just ahead of the roof lamp bar's collision box, whose front face is at X 28.
        USpotLightComponent* RoofBeam =
            MakeBeam(*this, FormatPartName("ModernRoofBeam%d", Index), FVector(31.0, 30.0 * Index - 45.0, 130.0),
                     FRotator(-7.0, Index < 2 ? -5.0 : 5.0, 0.0));
        RoofBeam->SetIntensity(4500.0f);
        RoofBeam->SetLightColor(FLinearColor(1.0f, 1.0f, 1.0f));
        RoofBeam->SetAttenuationRadius(5000.0f);
        RoofBeam->SetOuterConeAngle(20.0f);
        RoofBeam->SetInnerConeAngle(10.0f);
        RoofBeam->SetSourceRadius(2.0f);
        RoofBeam->SetSourceLength(18.0f);
        RoofBeam->RegisterComponent();
        // The roof beams follow the two head beams in VehicleLights, so code that picks lights by
        // index depends on this order.
        VehicleLights.push_back(RoofBeam);
    }
}
