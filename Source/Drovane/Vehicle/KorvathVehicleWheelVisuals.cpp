// The visible running gear, built once for the design wheel (43.5 cm radius, 26.5 cm tyre) on a 168 cm track: the
// four wheels with brakes, rims and tyres, the two solid axles and the suspension parts the update poses.
#include "Drovane/Vehicle/KorvathVehicle.h"

#include "Drovane/Vehicle/KorvathMeshSection.h"
#include "Drovane/Visual/KorvathRunningGearMeshes.h"
#include "Drovane/Visual/KorvathTireMesh.h"
#include "Engine/Scene/BoxComponent.h"
#include "Engine/Scene/Material.h"
#include "Engine/Scene/MaterialSlots.h"
#include "Engine/Scene/ProceduralMeshComponent.h"

#include <cmath>
#include <numbers>

namespace
{
constexpr const char* Steel = "/Game/Materials/M_VSteel.M_VSteel";
constexpr const char* Satin = "/Game/Materials/M_VSatin.M_VSatin";
constexpr const char* Coil = "/Game/Materials/M_VCoil.M_VCoil";
constexpr const char* Rubber = "/Game/Materials/M_Rubber.M_Rubber";

double Radians(double Degrees)
{
    return Degrees * std::numbers::pi / 180.0;
}
} // namespace

// Needs calls in ascending wheel order from 0: each call appends one wheel root, and BuildTire
// later finds that root by WheelIndex. The spin root is a child of the wheel root, so parts on it
// follow both, while brake parts on the wheel root stay still when the wheel turns.
void AKorvathVehicle::BuildWheelGroup(std::int32_t WheelIndex)
{
    // P is 0 for even wheels and 1 for odd ones and mirrors the lateral offsets below. The brake
    // disc at 7 - 14 P lands at y = 7 or -7, the hub at 24 P - 12 at y = -12 or 12, so outboard is
    // -Y for even wheels and +Y for odd ones.
    const double P = WheelIndex % 2;
    auto* Root = NewObject<USceneComponent>(this, FormatPartName("Wheel%d", WheelIndex));
    Root->SetupAttachment(Chassis);
    Root->RegisterComponent();
    WheelRoots.push_back(Root);
    auto* Spin = NewObject<USceneComponent>(this);
    Spin->SetupAttachment(Root);
    Spin->RegisterComponent();
    SpinRoots.push_back(Spin);

    // Brake and steering arm inboard on the wheel root; they do not turn with the wheel.
    const FRotator AlongAxle(0.0, 0.0, 90.0);
    // The size is given with the cylinder's axis along Z; the 90 degree roll lays that axis along
    // Y, so the 1.8 cm thickness runs along the axle.
    AddCylinderPart(FormatPartName("BrakeDisc%d", WheelIndex), FVector(0.0, 7.0 - 14.0 * P, 0.0),
                    FVector(31.0, 31.0, 1.8), AlongAxle, Satin, Root);
    AddAssemblyPart(FormatPartName("BrakeCaliper%d", WheelIndex), FVector(-11.0, 7.0 - 14.0 * P, 0.0),
                    FVector(8.0, 5.0, 14.0), FRotator(0.0, 0.0, 0.0), Steel, Root, nullptr);
    // Only wheels 0 and 1 get a steering arm, a 10 cm stub along +X that starts 13 cm inboard, at
    // y = 13 for wheel 0 and y = -13 for wheel 1.
    if (WheelIndex < 2)
    {
        AddCylinderPartBetween(FormatPartName("SteeringArm%d", WheelIndex), FVector(0.0, 13.0 - 26.0 * P, 0.0),
                               FVector(10.0, 13.0 - 26.0 * P, 0.0), 3.5, Steel, Root);
    }

    // Rim, lip, spokes, hub and bolts outboard on the spin root.
    AddCylinderPart(FormatPartName("Rim%d", WheelIndex), FVector(0.0, 0.0, 0.0), FVector(45.0, 45.0, 20.0), AlongAxle,
                    Steel, Spin);
    FKorvathMeshBuffers Lip;
    // The rim is 20 cm wide, so its outboard face is 10 cm from the centre and the lip's ring sits
    // 1 cm beyond it. Its outer radius of 21.3 + 1.1 = 22.4 cm stays just inside the rim's 22.5
    // cm.
    Lip.AppendTorus({0.0, 22.0 * P - 11.0, 0.0}, 21.3, 1.1, {0.0, 1.0, 0.0}, 64);
    AddProceduralBodyPart(FormatPartName("RimLip%d", WheelIndex), Lip, Satin, Spin);
    FKorvathMeshBuffers Spokes;
    AppendRimSpokes(Spokes, WheelIndex % 2);
    AddProceduralBodyPart(FormatPartName("ModernRimSpokes%d", WheelIndex), Spokes, Satin, Spin);
    AddCylinderPart(FormatPartName("Hub%d", WheelIndex), FVector(0.0, 24.0 * P - 12.0, 0.0), FVector(12.0, 12.0, 4.0),
                    AlongAxle, Steel, Spin);
    // Six bolts at 60 degree steps on an 8 cm circle, outside the hub's 6 cm radius and at the
    // hub's y. Bolt 1 gets x = 8 cos 60 = 4 and z = 8 sin 60 = 6.93.
    for (int Bolt = 0; Bolt < 6; ++Bolt)
    {
        const double Angle = Radians(60.0 * Bolt);
        AddCylinderPart(FormatPartName("WheelBolt%d_%d", WheelIndex, Bolt),
                        FVector(8.0 * std::cos(Angle), 24.0 * P - 12.0, 8.0 * std::sin(Angle)), FVector(2.0, 2.0, 2.0),
                        AlongAxle, Satin, Spin);
    }
    BuildTire(WheelIndex);
}

// Appends one entry to each of the five tyre lists, so that one index addresses the same tyre in
// all of them. A second call for the same wheel would append another tyre and put the lists out of
// step with the wheels.
void AKorvathVehicle::BuildTire(std::int32_t WheelIndex)
{
    // This check comes before anything is appended, so a bad index leaves the five lists at equal
    // length.
    if (WheelIndex < 0 || WheelIndex >= static_cast<std::int32_t>(WheelRoots.size()))
    {
        return;
    }
    auto* Tire = NewObject<UProceduralMeshComponent>(this);
    // The tyre hangs on the wheel root and not on the spin root, so turning the spin root does not
    // turn the tyre mesh.
    Tire->SetupAttachment(WheelRoots[WheelIndex]);
    Tire->SetCollisionEnabled(ECollisionEnabled::NoCollision);
    Tire->RegisterComponent();
    TireMeshes.push_back(Tire);

    const FKorvathMeshBuffers Mesh = BuildTireMesh();
    TireBaseVertices.push_back(Mesh.Vertices);
    TireBaseNormals.push_back(Mesh.Normals);
    // The engine-typed copies keep the vertex order of the base lists. Both references stay valid
    // because nothing else is appended to the outer lists during this call.
    std::vector<FVector>& Vertices = TireVertices.emplace_back();
    std::vector<FVector>& Normals = TireNormals.emplace_back();
    Vertices.reserve(Mesh.Vertices.size());
    Normals.reserve(Mesh.Normals.size());
    for (const FKorvathMeshVector& V : Mesh.Vertices)
    {
        Vertices.push_back(ToEngineVector(V));
    }
    for (const FKorvathMeshVector& N : Mesh.Normals)
    {
        Normals.push_back(ToEngineVector(N));
    }
    WriteMeshSection(*Tire, Mesh);
    // If the material does not load, the tyre keeps its mesh and slot 0 is left as it was.
    if (UMaterial* Material = UMaterial::Load(Rubber))
    {
        FMaterialSlots::SetMaterial(Tire, 0, Material);
    }
}

// Parts of one axle hang on that axle's root and move with it as a unit. Springs, links and mounts
// get no axle root and are kept in lists instead, where their position is their only identity, so
// the order of the loops below matters.
void AKorvathVehicle::BuildAxles()
{
    const FRotator None(0.0, 0.0, 0.0);
    const FRotator AlongX(90.0, 0.0, 0.0);
    for (int Axle = 0; Axle < 2; ++Axle)
    {
        auto* Root = NewObject<USceneComponent>(this, FormatPartName("AxleAssembly%d", Axle));
        Root->SetupAttachment(Chassis);
        Root->RegisterComponent();
        AxleRoots.push_back(Root);
        // The differential cover faces away from the vehicle's centre, the upper-link brackets the other way.
        const double E = Axle == 0 ? 1.0 : -1.0;
        AddCylinderPartBetween(FormatPartName("AxleTube%d", Axle), FVector(0.0, -72.0, 0.0), FVector(0.0, 72.0, 0.0),
                               7.5, Steel, Root);
        AddCylinderPart(FormatPartName("Differential%d", Axle), FVector(0.0, 0.0, 0.0), FVector(27.0, 27.0, 19.0),
                        AlongX, Steel, Root);
        // The housing is 19 cm long and ends at 9.5 cm; the 3 cm cover centred at 11 cm spans 9.5
        // to 12.5 cm and so sits flush against it. Changing either length means moving the cover
        // and its bolts.
        AddCylinderPart(FormatPartName("DifferentialCover%d", Axle), FVector(11.0 * E, 0.0, 0.0),
                        FVector(22.0, 22.0, 3.0), AlongX, Satin, Root);
        // Ten bolts at 36 degree steps on a 9 cm circle, inside the cover's 11 cm radius. Centred
        // at 13 cm and 1.2 cm long, they start at 12.4 cm, just inside the cover's outer face.
        for (int Bolt = 0; Bolt < 10; ++Bolt)
        {
            const double Angle = Radians(36.0 * Bolt);
            AddCylinderPart(FormatPartName("DiffBolt%d_%d", Axle, Bolt),
                            FVector(13.0 * E, 9.0 * std::cos(Angle), 9.0 * std::sin(Angle)), FVector(1.1, 1.1, 1.2),
                            AlongX, Steel, Root);
        }
        // Side serves both as the mirror factor and as part of the name, which gives names such as
        // AxleKnuckle0_-1.
        for (const int Side : {-1, 1})
        {
            const double L = Side;
            AddCylinderPart(FormatPartName("AxleKnuckle%d_%d", Axle, Side), FVector(0.0, 71.0 * L, 0.0),
                            FVector(13.0, 13.0, 14.0), FRotator(0.0, 0.0, 90.0), Steel, Root);
            // The lateral offset of 56 cm equals that of the upper spring seats below, so the two
            // seats of a corner line up in y.
            AddCylinderPart(FormatPartName("SpringSeat%d_%d", Axle, Side), FVector(0.0, 56.0 * L, 5.0),
                            FVector(21.0, 21.0, 3.0), None, Steel, Root);
            AddAssemblyPart(FormatPartName("RadiusArmBracket%d_%d", Axle, Side), FVector(0.0, 50.4 * L, -1.0),
                            FVector(12.0, 8.0, 12.0), None, Steel, Root, nullptr);
            AddAssemblyPart(FormatPartName("UpperLinkBracket%d_%d", Axle, Side), FVector(-7.0 * E, 42.0 * L, 6.0),
                            FVector(8.0, 9.0, 15.0), None, Steel, Root, nullptr);
            AddAssemblyPart(FormatPartName("DamperBracket%d_%d", Axle, Side), FVector(8.0 * E, 65.0 * L, 4.0),
                            FVector(9.0, 8.0, 12.0), None, Steel, Root, nullptr);
        }
    }

    // Links and mounts start as placeholders between (0, 0, 0) and (0, 0, 1); the first update fits them.
    const FVector Origin(0.0, 0.0, 0.0);
    const FVector Up(0.0, 0.0, 1.0);
    const FKorvathMeshBuffers Spring = BuildCoilSpringMesh();
    for (int Corner = 0; Corner < 4; ++Corner)
    {
        // Corners run front -Y, front +Y, rear -Y, rear +Y, with the same even and odd sides as
        // the wheels. Corner 2 gives Side = -1 and Front = -1, so its upper seat lies at (-145,
        // -56, -9).
        const double Side = Corner % 2 == 0 ? -1.0 : 1.0;
        const double Front = Corner < 2 ? 1.0 : -1.0;
        CoilSprings.push_back(AddProceduralBodyPart(FormatPartName("CoilSpring%d", Corner), Spring, Coil, nullptr));
        for (int Link = 0; Link < 4; ++Link)
        {
            const char* Material = Link == 2 ? Coil : (Link == 3 ? Satin : Steel);
            // Corner links come first in the list, at index 4 * Corner + Link: link 3 of corner 2
            // is entry 11.
            SuspensionLinks.push_back(AddCylinderPartBetween(FormatPartName("SuspensionLink%d_%d", Corner, Link),
                                                             Origin, Up, 1.0, Material, nullptr));
        }
        UpperSpringSeats.push_back(AddCylinderPart(FormatPartName("UpperSpringSeat%d", Corner),
                                                   FVector(145.0 * Front, 56.0 * Side, -9.0), FVector(21.0, 21.0, 3.0),
                                                   None, Steel, nullptr));
        // The tower gets its final ends here and is not stored in a list, unlike the links and
        // seats.
        AddCylinderPartBetween(FormatPartName("DamperTower%d", Corner), FVector(128.0 * Front, 48.0 * Side, -15.0),
                               FVector(128.0 * Front, 66.0 * Side, -3.0), 5.0, Steel, nullptr);
    }
    for (int Mount = 0; Mount < 6; ++Mount)
    {
        SuspensionMounts.push_back(
            AddCylinderPartBetween(FormatPartName("SuspensionFrameMount%d", Mount), Origin, Up, 6.0, Steel, nullptr));
    }
    for (int Link = 0; Link < 5; ++Link)
    {
        // The driveline links share the list with the 16 corner links and follow them as entries
        // 16 to 20. Another number of links per corner would shift them.
        SuspensionLinks.push_back(
            AddCylinderPartBetween(FormatPartName("DrivelineLink%d", Link), Origin, Up, 1.0, Steel, nullptr));
    }
}
