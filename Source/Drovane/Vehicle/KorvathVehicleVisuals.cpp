// The visible vehicle's assembly: the part factory every builder of it uses, and the build of the frame, drivetrain,
// cockpit, gauges and steering wheel around the wheels and axles. Physics never sees these parts.
#include "Drovane/Vehicle/KorvathVehicle.h"

#include "Drovane/Vehicle/KorvathMeshSection.h"
#include "Drovane/Visual/KorvathGlassPane.h"
#include "Drovane/Visual/KorvathRunningGearMeshes.h"
#include "Engine/Scene/BoxComponent.h"
#include "Engine/Scene/Material.h"
#include "Engine/Scene/MaterialInstanceDynamic.h"
#include "Engine/Scene/MaterialSlots.h"
#include "Engine/Scene/ProceduralMeshComponent.h"
#include "Engine/Scene/StaticMeshComponent.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string_view>

namespace
{
constexpr std::string_view GlassPath = "/Game/Materials/M_Glass.M_Glass";
constexpr const char* Steel = "/Game/Materials/M_VSteel.M_VSteel";
constexpr const char* Satin = "/Game/Materials/M_VSatin.M_VSatin";
constexpr const char* Leather = "/Game/Materials/M_VLeather.M_VLeather";
constexpr const char* Trim = "/Game/Materials/M_Trim.M_Trim";
constexpr const char* TailLamp = "/Game/Materials/M_TailLamp.M_TailLamp";

double Radians(double Degrees)
{
    return Degrees * std::numbers::pi / 180.0;
}

// Compares the text, not the pointer, so a path held elsewhere also matches. Null, meaning no
// material, is not glass.
bool IsGlassPath(const char* MaterialPath)
{
    return MaterialPath != nullptr && std::string_view(MaterialPath) == GlassPath;
}

FKorvathMeshBuffers Torus(const FVector& Centre, double RingRadius, double TubeRadius, const FVector& Axis)
{
    FKorvathMeshBuffers Mesh;
    Mesh.AppendTorus(ToMeshVector(Centre), RingRadius, TubeRadius, ToMeshVector(Axis), 128);
    return Mesh;
}
} // namespace

// Stretches and turns a cylinder 100 long and 100 across, with its axis on Z, so that it runs from
// A to B. The points are in the space of the component's parent, since only the relative transform
// is set. The steering column is 21.5 long and 5 thick, so its scale becomes 0.05, 0.05, 0.215.
void PlaceCylinderBetween(const AKorvathVehicle*, USceneComponent* Component, const FVector& A, const FVector& B,
                          double Thickness)
{
    if (Component == nullptr)
    {
        return;
    }
    const FVector Axis = B - A;
    const FVector Direction = Axis.GetSafeNormal(1e-8);
    Component->SetRelativeLocation((A + B) * 0.5);
    // Coincident ends give a zero direction, which defines no rotation, so the identity is used;
    // the length scale is then about zero.
    Component->SetRelativeRotation(Direction.IsZero() ? FQuat::Identity
                                                      : FQuat::FindBetweenNormals(FVector(0.0, 0.0, 1.0), Direction));
    Component->SetRelativeScale3D(FVector(Thickness * 0.01, Thickness * 0.01, Axis.Size() * 0.01));
}

// The null test matters: with no cylinder asset, CylinderMesh is null too, and a plain box request
// would otherwise count as a cylinder.
UPrimitiveComponent* AKorvathVehicle::AddAssemblyPart(std::string_view Name, const FVector& Location,
                                                      const FVector& Size, const FRotator& Rotation,
                                                      const char* MaterialPath, USceneComponent* Parent,
                                                      UStaticMesh* Shape)
{
    return MakeAssemblyPart(Name, Location, Size, Rotation, MaterialPath, Parent, Shape,
                            Shape != nullptr && Shape == CylinderMesh);
}

// X and Y of Size are the diameters and Z the height, before Rotation applies. The gauge faces, 11
// by 11 by 0.7, are pitched by 90 degrees so that they face along X.
UPrimitiveComponent* AKorvathVehicle::AddCylinderPart(std::string_view Name, const FVector& Location,
                                                      const FVector& Size, const FRotator& Rotation,
                                                      const char* MaterialPath, USceneComponent* Parent)
{
    return MakeAssemblyPart(Name, Location, Size, Rotation, MaterialPath, Parent, CylinderMesh, true);
}

// Picks the mesh by a fixed order of tests: glass, thick box, cylinder, then static mesh. A glass
// path therefore wins over Shape and over the size. Placement, material and registration are
// common to all four.
UPrimitiveComponent* AKorvathVehicle::MakeAssemblyPart(std::string_view Name, const FVector& Location,
                                                       const FVector& Size, const FRotator& Rotation,
                                                       const char* MaterialPath, USceneComponent* Parent,
                                                       UStaticMesh* Shape, bool bCylinderRequest)
{
    const bool bGlass = IsGlassPath(MaterialPath);
    FVector Scale = Size * 0.01;
    UPrimitiveComponent* Part = nullptr;
    if (bGlass)
    {
        auto* Pane = NewObject<UProceduralMeshComponent>(this, Name);
        WriteMeshSection(*Pane, BuildGlassPane(ToMeshVector(Size), ToMeshVector(Location)));
        Part = Pane;
    }
    else if (Shape == nullptr && std::min({Size.X, Size.Y, Size.Z}) > 2.0)
    {
        // Built at full size, so the part keeps scale 1.
        auto* Box = NewObject<UProceduralMeshComponent>(this, Name);
        // Only requests without a shape and with a smallest side above 2 come here: TransferSkid,
        // 3 thick, does, while a box with a side of exactly 2 becomes a plain cube.
        FKorvathMeshBuffers Mesh;
        AppendChamferedBox(Mesh, ToMeshVector(Size));
        WriteMeshSection(*Box, Mesh);
        Part = Box;
        Scale = FVector(1.0, 1.0, 1.0);
    }
    else if (bCylinderRequest && (Shape == CylinderMesh || CylinderMesh == nullptr))
    {
        // The engine cylinder's dimensions with 64 sides.
        auto* Cylinder = NewObject<UProceduralMeshComponent>(this, Name);
        FKorvathMeshBuffers Mesh;
        // Radius 50 and height 100 make a 100-unit mesh, which the scale taken from Size then
        // shrinks: SteeringHubBase, 9.7 by 9.7 by 3, gets 0.097, 0.097, 0.03.
        Mesh.AppendCylinder(50.0, 100.0, 64);
        WriteMeshSection(*Cylinder, Mesh);
        Part = Cylinder;
    }
    else
    {
        // Thin boxes stay plain cubes; without the cube asset they show nothing.
        auto* Plain = NewObject<UStaticMeshComponent>(this, Name);
        Plain->SetStaticMesh(Shape != nullptr ? Shape : CubeMesh);
        Part = Plain;
    }
    // With no parent given, Location is in the chassis's space; the steering parts pass
    // SteeringPivot and so are placed relative to the wheel's centre.
    Part->SetupAttachment(Parent != nullptr ? Parent : Chassis);
    Part->SetRelativeLocation(Location);
    Part->SetRelativeRotation(Rotation);
    Part->SetRelativeScale3D(Scale);
    Part->SetCollisionEnabled(ECollisionEnabled::NoCollision);
    if (MaterialPath != nullptr)
    {
        if (UMaterial* Material = UMaterial::Load(MaterialPath))
        {
            if (bGlass)
            {
                JoinGlass(Part, Material);
            }
            else
            {
                FMaterialSlots::SetMaterial(Part, 0, Material);
            }
        }
    }
    Part->RegisterComponent();
    BodyParts.push_back(Part);
    return Part;
}

// The vertices must already be in the parent's space, as no location, rotation or scale is set
// here: a gauge bezel carries its centre at X 55.5 in the mesh itself. Returns null when the
// component cannot be created, and then nothing joins BodyParts.
UProceduralMeshComponent* AKorvathVehicle::AddProceduralBodyPart(std::string_view Name, const FKorvathMeshBuffers& Mesh,
                                                                 const char* MaterialPath, USceneComponent* Parent)
{
    auto* Part = NewObject<UProceduralMeshComponent>(this, Name);
    if (Part == nullptr)
    {
        return nullptr;
    }
    Part->SetupAttachment(Parent != nullptr ? Parent : Chassis);
    Part->SetCollisionEnabled(ECollisionEnabled::NoCollision);
    WriteMeshSection(*Part, Mesh);
    if (MaterialPath != nullptr)
    {
        UMaterial* Material = UMaterial::Load(MaterialPath);
        if (IsGlassPath(MaterialPath))
        {
            // A body pane keeps its shape and the shared instance even when the glass asset is missing: the
            // instance then has only the transmission set on it.
            JoinGlass(Part, Material);
        }
        else if (Material != nullptr)
        {
            FMaterialSlots::SetMaterial(Part, 0, Material);
        }
    }
    Part->RegisterComponent();
    BodyParts.push_back(Part);
    // Adds to a running total. The boxes, cylinders and panes of MakeAssemblyPart do not pass
    // through here and are not counted by it.
    VisualTopologyFailures += CountTopologyFailures(Mesh);
    return Part;
}

UPrimitiveComponent* AKorvathVehicle::AddCylinderPartBetween(std::string_view Name, const FVector& A, const FVector& B,
                                                             double Thickness, const char* MaterialPath,
                                                             USceneComponent* Parent)
{
    // These are placeholders that give a scale of 1; PlaceCylinderBetween overwrites location,
    // rotation and scale. A and B must be in the space of Parent, or of the chassis when that is
    // null.
    UPrimitiveComponent* Part = AddCylinderPart(Name, FVector(0.0, 0.0, 0.0), FVector(100.0, 100.0, 100.0),
                                                FRotator(0.0, 0.0, 0.0), MaterialPath, Parent);
    PlaceCylinderBetween(this, Part, A, B, Thickness);
    return Part;
}

// Expects InstrumentMaterials to be empty on entry, because the gauges index it from 0 and test
// for exactly two entries. A parent must exist before its parts, so SteeringPivot is made ahead of
// everything attached to it.
void AKorvathVehicle::BuildVisualAssembly()
{
    const FRotator None(0.0, 0.0, 0.0);
    for (const int Side : {-1, 1})
    {
        const double S = Side;
        AddAssemblyPart(FormatPartName("ChassisRail%d", Side), FVector(-5.0, 48.0 * S, -17.0),
                        FVector(414.0, 9.0, 15.0), None, Steel, nullptr, nullptr);
        for (const int X : {-174, -50, 60, 177})
        {
            // The mounts stand on the rails: a rail's top is at -17 + 7.5 = -9.5, and a mount's
            // underside at -5 - 4.5 = -9.5.
            AddAssemblyPart(FormatPartName("BodyMount%d_%d", Side, X), FVector(X, 60.0 * S, -5.0),
                            FVector(12.0, 24.0, 9.0), None, Steel, nullptr, nullptr);
        }
        // Starts inside the rail, whose front end is at -5 + 207 = 202, so no gap shows at the
        // joint. The rear mount does the same at -201, inside the end at -212.
        AddCylinderPartBetween(FormatPartName("FrontBumperMount%d", Side), FVector(196.0, 48.0 * S, -17.0),
                               FVector(220.0, 48.0 * S, -1.0), 6.0, Steel, nullptr);
        AddCylinderPartBetween(FormatPartName("RearBumperMount%d", Side), FVector(-201.0, 48.0 * S, -17.0),
                               FVector(-229.0, 48.0 * S, -3.0), 6.0, Steel, nullptr);
    }
    for (const int X : {-195, -76, 58, 193})
    {
        // A width of 91 reaches 45.5 to each side, 2 past the rails' inner faces at 43.5, so the
        // members run into the rails.
        AddAssemblyPart(FormatPartName("FrameCrossmember%d", X), FVector(X, 0.0, -16.0), FVector(9.0, 91.0, 11.0), None,
                        Steel, nullptr, nullptr);
    }

    struct FBoxPart
    {
        const char* Name;
        FVector Location;
        FVector Size;
        const char* Material;
    };
    const FBoxPart Drivetrain[] = {
        {"Transmission", {16.0, 0.0, -13.0}, {67.0, 31.0, 24.0}, Steel},
        {"TransferCase", {-25.0, 0.0, -21.0}, {26.0, 34.0, 18.0}, Steel},
        {"TransferSkid", {-15.0, 0.0, -35.0}, {74.0, 64.0, 3.0}, Satin},
        {"FuelTank", {-88.0, 0.0, -12.0}, {57.0, 67.0, 18.0}, Steel},
        {"CabinFloor", {-56.0, 0.0, 25.0}, {320.0, 145.0, 6.0}, Steel},
    };
    for (const FBoxPart& Part : Drivetrain)
    {
        AddAssemblyPart(Part.Name, Part.Location, Part.Size, None, Part.Material, nullptr, nullptr);
    }

    BuildBodyModel();

    AddAssemblyPart("Console", FVector(20.0, 0.0, 45.0), FVector(62.0, 18.0, 26.0), None, Leather, nullptr, nullptr);
    AddAssemblyPart("InstrumentBinnacle", FVector(61.0, -36.0, 70.0), FVector(10.0, 36.0, 17.0), None, Leather, nullptr,
                    nullptr);

    for (const char* Path :
         {"/Game/Materials/M_VGaugeMark.M_VGaugeMark", "/Game/Materials/M_VGaugeNeedle.M_VGaugeNeedle"})
    {
        // The order of the paths fixes the indices used below, 0 for the ticks and 1 for the
        // needles. An entry is stored only when both the load and the creation succeed, so the
        // list may hold fewer than two.
        if (UMaterial* Material = UMaterial::Load(Path))
        {
            if (UMaterialInstanceDynamic* Instance = UMaterialInstanceDynamic::Create(Material, this))
            {
                InstrumentMaterials.push_back(Instance);
            }
        }
    }

    for (int Gauge = 0; Gauge < 2; ++Gauge)
    {
        // Gives -45 and -27, evenly to either side of -36, the Y of the binnacle and of the
        // steering wheel.
        const double Y = 18.0 * Gauge - 45.0;
        AddProceduralBodyPart(FormatPartName("GaugeBezel%d", Gauge),
                              Torus(FVector(55.5, Y, 71.0), 6.0, 0.65, FVector(1.0, 0.0, 0.0)), Satin, nullptr);
        // The face's radius of 5.5 ends inside the bezel's tube, which spans 5.35 to 6.65, so no
        // gap shows between face and ring.
        AddCylinderPart(FormatPartName("GaugeFace%d", Gauge), FVector(55.5, Y, 71.0), FVector(11.0, 11.0, 0.7),
                        FRotator(90.0, 0.0, 0.0), Trim, nullptr);
        for (int Tick = 0; Tick <= 10; ++Tick)
        {
            // Eleven ticks 27 degrees apart sweep from -45 to 225 degrees, leaving a 90 degree gap
            // at the bottom; tick 5 is at 90, straight up. Cosine goes to Y and sine to Z.
            const double Alpha = Radians(27.0 * Tick - 45.0);
            UPrimitiveComponent* Mark = AddCylinderPartBetween(
                FormatPartName("GaugeTick%d_%d", Gauge, Tick),
                FVector(54.7, Y + 4.3 * std::cos(Alpha), 71.0 + 4.3 * std::sin(Alpha)),
                FVector(54.7, Y + 5.1 * std::cos(Alpha), 71.0 + 5.1 * std::sin(Alpha)), 0.26, Satin, nullptr);
            if (!InstrumentMaterials.empty())
            {
                FMaterialSlots::SetMaterial(Mark, 0, InstrumentMaterials[0]);
            }
        }
        // Its length of about 4.25 stops just short of the ticks, which begin at 4.3 from the
        // centre. At X 54.5 it also stands clear of the face, whose near surface is at 55.15.
        UPrimitiveComponent* Needle =
            AddCylinderPartBetween(FormatPartName("GaugeNeedle%d", Gauge), FVector(54.5, Y, 71.0),
                                   FVector(54.5, Y - 3.1, 73.9), 0.35, TailLamp, nullptr);
        if (InstrumentMaterials.size() == 2)
        {
            FMaterialSlots::SetMaterial(Needle, 0, InstrumentMaterials[1]);
        }
        GaugeNeedles.push_back(Needle);
    }

    // The steering wheel: P its centre, D the column's direction, pitched 14 degrees down.
    const FVector P(46.0, -36.0, 65.0);
    const FVector D(std::cos(Radians(14.0)), 0.0, -std::sin(Radians(14.0)));
    // Ends 1.5 past the wheel's centre, inside the hub base, which covers 0.5 to 3.5 on that side,
    // so the joint is hidden.
    AddCylinderPartBetween("SteeringColumn", P + D * 20.0, P - D * 1.5, 5.0, Steel, nullptr);
    // Groups the parts that turn with the wheel, so rotating this one component moves rim, spokes,
    // hub and bolts together. The column and the stalk hang on the chassis and stay still.
    SteeringPivot = NewObject<USceneComponent>(this, "SteeringWheelPivot");
    SteeringPivot->SetupAttachment(Chassis);
    SteeringPivot->SetRelativeLocation(P);
    // The same 14 degrees as in D, so the pivot's X axis lies along the column and the parts below
    // can be laid out without any tilt.
    SteeringPivot->SetRelativeRotation(FRotator(-14.0, 0.0, 0.0));
    SteeringPivot->RegisterComponent();
    const FVector WheelAxis(1.0, 0.0, 0.0);
    // Turns a cylinder's Z axis onto the pivot's X axis, so that the discs lie in the plane of the
    // wheel.
    const FRotator AcrossAxis(90.0, 0.0, 0.0);
    AddProceduralBodyPart("SteeringLeatherRim", Torus(FVector(0.0, 0.0, 0.0), 15.6, 1.65, WheelAxis), Leather,
                          SteeringPivot);
    AddProceduralBodyPart("SteeringStitchSeam", Torus(FVector(-1.1, 0.0, 0.0), 14.6, 0.13, WheelAxis), Satin,
                          SteeringPivot);
    FKorvathMeshBuffers Spokes;
    AppendSteeringSpokes(Spokes);
    AddProceduralBodyPart("SteeringSculptedSpokes", Spokes, Satin, SteeringPivot);
    AddCylinderPart("SteeringHubBase", FVector(-2.0, 0.0, 0.0), FVector(9.7, 9.7, 3.0), AcrossAxis, Steel,
                    SteeringPivot);
    AddCylinderPart("SteeringHornPad", FVector(-4.0, 0.0, 0.0), FVector(8.4, 8.4, 2.0), AcrossAxis, Leather,
                    SteeringPivot);
    AddProceduralBodyPart("SteeringHubTrim", Torus(FVector(-5.1, 0.0, 0.0), 3.5, 0.22, WheelAxis), Satin,
                          SteeringPivot);
    for (int Bolt = 0; Bolt < 6; ++Bolt)
    {
        const double Angle = Radians(60.0 * Bolt);
        // The bolts sit on a circle of 4.2, within the hub base's radius of 4.85. They span -3.475
        // to -3.825 in X, so they start just inside the base's face at -3.5.
        AddCylinderPart(FormatPartName("SteeringBolt%d", Bolt),
                        FVector(-3.65, 4.2 * std::cos(Angle), 4.2 * std::sin(Angle)), FVector(0.65, 0.65, 0.35),
                        AcrossAxis, Satin, SteeringPivot);
    }
    AddCylinderPart("SteeringCenterBadge", FVector(-5.2, 0.0, 0.0), FVector(2.4, 2.4, 0.3), AcrossAxis, Satin,
                    SteeringPivot);

    AddCylinderPartBetween("IndicatorStalk", P + FVector(4.0, -3.0, -3.0), P + FVector(0.0, -22.0, 0.0), 1.1, Steel,
                           nullptr);
    // Both ends are hidden: the foot at Z 49 is inside the console, whose top is at 58, and the
    // tip at 74 is inside the knob, which spans 72.5 to 77.5.
    AddCylinderPartBetween("GearLever", FVector(28.0, 0.0, 49.0), FVector(25.0, 0.0, 74.0), 1.6, Satin, nullptr);
    const FBoxPart Cabin[] = {
        {"GearKnob", {25.0, 0.0, 75.0}, {5.0, 5.0, 5.0}, Leather},
        {"RearBench", {-104.0, 0.0, 44.0}, {46.0, 116.0, 16.0}, Leather},
        {"RearBenchBack", {-130.0, 0.0, 64.0}, {12.0, 116.0, 42.0}, Leather},
    };
    for (const FBoxPart& Part : Cabin)
    {
        AddAssemblyPart(Part.Name, Part.Location, Part.Size, None, Part.Material, nullptr, nullptr);
    }

    for (std::int32_t Wheel = 0; Wheel < 4; ++Wheel)
    {
        BuildWheelGroup(Wheel);
    }
    BuildAxles();
    BuildAuxiliaryLights();

    // No rear-lamp mode is applied yet, so the next rear-lamp update writes the lamps whatever their state.
    RearLampMode = -1;
    // Passes the stored switch state back in once the builders above have run, so that it applies
    // to the finished assembly.
    SetHeadlights(HeadlightsOn);
    UpdateVisualAssembly(0.0f);
}
