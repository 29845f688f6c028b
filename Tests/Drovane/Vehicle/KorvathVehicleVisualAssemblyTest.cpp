// The visible vehicle on a running vehicle: the part factory's choices, the build's part tree, the per-frame pose
// from the published state, the suspension's joint checks, the lamp counters and the shared glass.
#include "KorvathVehicleTestWorld.h"

#include "Engine/Framework/MinimalViewInfo.h"
#include "Engine/Render/PngFile.h"
#include "Engine/Render/RenderModule.h"
#include "Engine/Render/SceneView.h"
#include "Engine/Render/ScreenshotRequest.h"
#include "Engine/Scene/BoxComponent.h"
#include "Engine/Scene/DirectionalLight.h"
#include "Engine/Scene/GeneratedMeshes.h"
#include "Engine/Scene/MaterialInstanceDynamic.h"
#include "Engine/Scene/MaterialSlots.h"
#include "Engine/Scene/ProceduralMeshComponent.h"
#include "Engine/Scene/SkyLight.h"
#include "Engine/Scene/SpotLightComponent.h"
#include "Engine/Scene/StaticMeshComponent.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>

namespace
{
// Gives the tests a vehicle whose simulation stands still and lets them write its published state
// by hand. A test starts it with StartVehicle, poses it with Pose one or more times, then reads
// the parts, vertices or counters the update left behind.
class KorvathVehicleVisualAssembly : public KorvathVehicleTestWorld
{
protected:
    // The vehicle on a track with the basic shapes registered, as the program has them, and the physics stopped
    // so that the state a test publishes stays as it set it.
    AKorvathVehicle& StartVehicle()
    {
        // Registered before the map starts, so that the shapes are there when the vehicle is built
        // from them.
        FGeneratedMeshes::RegisterAll();
        StartOn(KorvathMaps::BasicTest);
        AKorvathVehicle* Car = Vehicle();
        EXPECT_NE(Car, nullptr);
        Car->SetSimulationPaused(true);
        return *Car;
    }

    // Publishes a state and a configuration changed by the given functions, then poses the vehicle from them.
    static void Pose(AKorvathVehicle& Car, const std::function<void(FKorvathVehicleState&)>& State,
                     const std::function<void(FKorvathVehicleConfiguration&)>& Configuration = {})
    {
        {
            // The inner block ends the lock before the update is called, so the pose runs without
            // the test holding it. Both functions edit the vehicle's own data in place, so what
            // one Pose sets is still there in the next; tests that pass an empty function rely on
            // this.
            FScopeLock Lock(Car.VehicleLock);
            State(Car.StateSnapshot);
            // Most callers leave the configuration function out, and calling an empty
            // std::function throws.
            if (Configuration)
            {
                Configuration(Car.Model.Configuration);
            }
        }
        Car.UpdateVisualAssembly(0.0f);
    }

    // Wheels where the vehicle model puts them at rest: 2.9 m wheelbase, 1.68 m track, centres 0.3 m below.
    static void RestingWheels(FKorvathVehicleState& State)
    {
        for (int Wheel = 0; Wheel < 4; ++Wheel)
        {
            // Metres, while the components are placed in centimetres. Indices 0 and 1 are the
            // front wheels and 2 and 3 the rear; even ones are on the left (negative Y). Wheel 3
            // gets (-1.45, 0.84, -0.3).
            State.Wheels[Wheel].LocalPosition = {Wheel < 2 ? 1.45 : -1.45, Wheel % 2 == 0 ? -0.84 : 0.84, -0.3};
            State.Wheels[Wheel].ForwardAxis = {1.0, 0.0, 0.0};
            State.Wheels[Wheel].UpAxis = {0.0, 0.0, 1.0};
        }
        State.Axles[0].AxleRotation = {};
        State.Axles[1].AxleRotation = {};
    }

    // Searches the body parts by name and gives null when there is none, which the build test uses
    // to show that a part was not made.
    static const UPrimitiveComponent* FindPart(const AKorvathVehicle& Car, std::string_view Name)
    {
        const auto Found = std::find_if(Car.BodyParts.begin(), Car.BodyParts.end(),
                                        [Name](const UPrimitiveComponent* Part) { return Part->GetName() == Name; });
        return Found != Car.BodyParts.end() ? *Found : nullptr;
    }

    // Gives -1 for a part that is not a procedural mesh or has no first section, so that a plain
    // static mesh cannot be mistaken for an empty procedural one.
    static std::int32_t VertexCount(const UPrimitiveComponent* Part)
    {
        const auto* Mesh = Cast<UProceduralMeshComponent>(Part);
        const FProcMeshSection* Section = Mesh != nullptr ? Mesh->GetProcMeshSection(0) : nullptr;
        return Section != nullptr ? static_cast<std::int32_t>(Section->Positions.size()) : -1;
    }

    // Two equal readings mean the tyre's section was not written again between them, which is how
    // a test tells a skipped reshaping from one that gave the same vertices.
    static std::uint64_t TireRevision(const AKorvathVehicle& Car, int Wheel)
    {
        return Car.TireMeshes[Wheel]->GetSectionRenderRevision(0);
    }
};

// Compares each axis on its own, so the tolerance bounds one component and not the length of the
// difference. A tolerance of 0.0 asks for exact equality.
void ExpectVector(const FVector& Actual, const FVector& Expected, double Tolerance, const std::string& What)
{
    EXPECT_NEAR(Actual.X, Expected.X, Tolerance) << What;
    EXPECT_NEAR(Actual.Y, Expected.Y, Tolerance) << What;
    EXPECT_NEAR(Actual.Z, Expected.Z, Tolerance) << What;
}

// Adds up the differences of the three colour channels and leaves alpha out. A distance of 30 can
// be 10 in each channel or 30 in one.
double ColorDistance(const FRgbaImage::FPixel& A, const FRgbaImage::FPixel& B)
{
    return std::abs(A.R - B.R) + std::abs(A.G - B.G) + std::abs(A.B - B.B);
}
} // namespace

TEST_F(KorvathVehicleVisualAssembly, BuildMakesTheRunningGearTheUpdateAddressesByIndex)
{
    AKorvathVehicle& Car = StartVehicle();
    ASSERT_FALSE(Car.BodyParts.empty());
    EXPECT_EQ(Car.BodyParts[0]->GetName(), "ChassisRail-1");
    EXPECT_EQ(VertexCount(Car.BodyParts[0]), 96) << "a chamfered box";
    ExpectVector(Car.BodyParts[0]->GetRelativeScale3D(), FVector(1.0, 1.0, 1.0), 0.0, "built at full size");
    EXPECT_EQ(Car.InstrumentMaterials.size(), 2u);
    ASSERT_EQ(Car.GaugeNeedles.size(), 2u);
    EXPECT_EQ(VertexCount(Car.GaugeNeedles[0]), 384) << "cylinders are smooth procedural ones";
    ASSERT_NE(Car.SteeringPivot, nullptr);
    ExpectVector(Car.SteeringPivot->GetRelativeLocation(), FVector(46.0, -36.0, 65.0), 1e-12, "steering pivot");
    EXPECT_NEAR(Car.SteeringPivot->GetRelativeRotation().Pitch, -14.0, 1e-9);

    // The order matters as much as the count, since the update finds links by index.
    // SuspensionLink1_3 at 7 fits four links for each first number (4 * 1 + 3), and the driveline
    // links start after sixteen of them.
    ASSERT_EQ(Car.SuspensionLinks.size(), 21u);
    EXPECT_EQ(Car.SuspensionLinks[16]->GetName(), "DrivelineLink0");
    EXPECT_EQ(Car.SuspensionLinks[7]->GetName(), "SuspensionLink1_3");
    EXPECT_EQ(Car.SuspensionMounts.size(), 6u);
    EXPECT_EQ(Car.CoilSprings.size(), 4u);
    EXPECT_EQ(Car.UpperSpringSeats.size(), 4u);
    EXPECT_EQ(Car.AxleRoots.size(), 2u);
    ASSERT_EQ(Car.WheelRoots.size(), 4u);
    EXPECT_EQ(Car.SpinRoots.size(), 4u);
    ASSERT_EQ(Car.TireMeshes.size(), 4u);
    EXPECT_EQ(VertexCount(Car.TireMeshes[3]), 7713);
    // One base vertex for each drawn one: the base keeps the unloaded shape while the drawn
    // vertices are squashed, turned and scaled.
    EXPECT_EQ(Car.TireBaseVertices[3].size(), 7713u);
    EXPECT_EQ(Car.VisualTopologyFailures, 0);
    EXPECT_EQ(Car.WheelRoots[2]->GetName(), "Wheel2");
    // The tyre hangs from the wheel root because its turn is written into its vertices. Under the
    // spin root it would be turned twice, and its flattened patch would go round with the wheel.
    EXPECT_EQ(Car.TireMeshes[2]->GetAttachParent(), Car.WheelRoots[2]) << "the tyre is shaped, not spun";

    // One part to look up by name. With bExists false the part must be absent, and Parent is then
    // not read.
    struct FPartCase
    {
        const char* Name;
        const USceneComponent* Parent;
        bool bExists;
    };
    // The parent decides how a part moves: a rim hangs from the spin root and turns with the
    // wheel, a brake disc hangs from the wheel root and does not. Steering arms belong to the
    // front wheels, so SteeringArm2 must not exist.
    const FPartCase Parts[] = {
        {"SteeringArm0", Car.WheelRoots[0], true}, {"SteeringArm1", Car.WheelRoots[1], true},
        {"SteeringArm2", nullptr, false},          {"Rim3", Car.SpinRoots[3], true},
        {"BrakeDisc3", Car.WheelRoots[3], true},   {"SteeringLeatherRim", Car.SteeringPivot, true},
        {"DiffBolt1_9", Car.AxleRoots[1], true},   {"DamperTower3", Car.Chassis, true},
        {"CoilSpring2", Car.Chassis, true},        {"GearKnob", Car.Chassis, true},
    };
    for (const FPartCase& Part : Parts)
    {
        const UPrimitiveComponent* Found = FindPart(Car, Part.Name);
        EXPECT_EQ(Found != nullptr, Part.bExists) << Part.Name;
        if (Found != nullptr)
        {
            EXPECT_EQ(Found->GetAttachParent(), Part.Parent) << Part.Name;
            EXPECT_FALSE(Found->IsCollisionEnabled()) << Part.Name;
        }
    }

    // The rim lips and spokes sit outboard on each side.
    for (int Wheel = 0; Wheel < 2; ++Wheel)
    {
        // Wheel 0 is on the left, where outboard is negative Y, so its lip is centred at -11 cm
        // and that of wheel 1 at +11 cm. A part built without mirroring would fail on one of the
        // two sides.
        const double Outward = Wheel == 0 ? -1.0 : 1.0;
        const auto* Lip = Cast<UProceduralMeshComponent>(FindPart(Car, Wheel == 0 ? "RimLip0" : "RimLip1"));
        const auto* Spokes =
            Cast<UProceduralMeshComponent>(FindPart(Car, Wheel == 0 ? "ModernRimSpokes0" : "ModernRimSpokes1"));
        ASSERT_NE(Lip, nullptr);
        ASSERT_NE(Spokes, nullptr);
        EXPECT_NEAR(Lip->GetLocalBounds().GetCenter().Y, 11.0 * Outward, 1e-9) << Wheel;
        EXPECT_DOUBLE_EQ(Spokes->GetProcMeshSection(0)->Positions[0].Y, 11.5 * Outward) << Wheel;
    }
}

TEST_F(KorvathVehicleVisualAssembly, FactoryMakesTheKindOfPartItsRequestAndTheAssetsCallFor)
{
    AKorvathVehicle& Car = StartVehicle();
    ASSERT_NE(Car.CylinderMesh, nullptr);
    ASSERT_NE(Car.CubeMesh, nullptr);
    // One request to the factory with the mesh and scale it must give. bWithoutCylinderShape takes
    // the cylinder asset away for that case.
    struct FCase
    {
        const char* Name;
        FVector Size;
        bool bCylinder;
        bool bWithoutCylinderShape;
        std::int32_t Vertices; // -1: the plain cube
        FVector Scale;
    };
    // The plain shapes measure 100 cm, so their scale is the size over 100: 31 cm gives 0.31. A
    // chamfered box has 96 vertices, is built at its final size and keeps scale 1. A box 2.0 cm
    // thick stays a plain cube and one of 2.01 cm is chamfered. Without the cylinder shape a thin
    // cylinder is still round, but a stout one becomes a chamfered box.
    const FCase Cases[] = {
        {"thin box", {10.0, 10.0, 2.0}, false, false, -1, {0.1, 0.1, 0.02}},
        {"box just over the limit", {10.0, 10.0, 2.01}, false, false, 96, {1.0, 1.0, 1.0}},
        {"cylinder", {31.0, 31.0, 1.8}, true, false, 384, {0.31, 0.31, 0.018}},
        {"thin box without the cylinder shape", {10.0, 10.0, 2.0}, false, true, -1, {0.1, 0.1, 0.02}},
        {"thin cylinder without its shape", {31.0, 31.0, 1.8}, true, true, 384, {0.31, 0.31, 0.018}},
        {"stout cylinder without its shape", {12.0, 12.0, 4.0}, true, true, 96, {1.0, 1.0, 1.0}},
    };
    UStaticMesh* Cylinder = Car.CylinderMesh;
    for (const FCase& Case : Cases)
    {
        // Set anew for each case, so a case without the shape does not affect the one after it.
        Car.CylinderMesh = Case.bWithoutCylinderShape ? nullptr : Cylinder;
        const FVector Location(1.0, 2.0, 3.0);
        UPrimitiveComponent* Part =
            Case.bCylinder
                ? Car.AddCylinderPart(Case.Name, Location, Case.Size, FRotator(0.0, 0.0, 0.0), nullptr, nullptr)
                : Car.AddAssemblyPart(Case.Name, Location, Case.Size, FRotator(0.0, 0.0, 0.0), nullptr, nullptr,
                                      nullptr);
        ASSERT_NE(Part, nullptr) << Case.Name;
        // The factory appends each part it makes to the body parts, so the newest is at the back.
        EXPECT_EQ(Car.BodyParts.back(), Part) << Case.Name;
        EXPECT_EQ(VertexCount(Part), Case.Vertices) << Case.Name;
        if (Case.Vertices < 0)
        {
            const auto* Plain = Cast<UStaticMeshComponent>(Part);
            ASSERT_NE(Plain, nullptr) << Case.Name;
            EXPECT_EQ(Plain->GetStaticMesh(), Car.CubeMesh) << Case.Name;
        }
        ExpectVector(Part->GetRelativeScale3D(), Case.Scale, 1e-12, Case.Name);
        ExpectVector(Part->GetRelativeLocation(), Location, 0.0, Case.Name);
        // The cases pass no parent, and the part then hangs from the chassis.
        EXPECT_EQ(Part->GetAttachParent(), Car.Chassis) << Case.Name;
    }
    // Put back because the stub and the link below are cylinders too, and their expected scales
    // are those of the 100 cm shape.
    Car.CylinderMesh = Cylinder;

    // Coincident end points: at the point, unturned, no length.
    UPrimitiveComponent* Stub =
        Car.AddCylinderPartBetween("Stub", FVector(5.0, 6.0, 7.0), FVector(5.0, 6.0, 7.0), 2.0, nullptr, nullptr);
    // Two equal points give no direction to turn the cylinder to, so the rotation must stay zero
    // rather than come out as not-a-number. The 2.0 is a diameter: 2 / 100 gives 0.02 across, and
    // the length scale is 0.
    ExpectVector(Stub->GetRelativeLocation(), FVector(5.0, 6.0, 7.0), 0.0, "stub location");
    EXPECT_TRUE(Stub->GetRelativeRotation().IsNearlyZero(0.0));
    ExpectVector(Stub->GetRelativeScale3D(), FVector(0.02, 0.02, 0.0), 1e-15, "stub scale");
    // A link's axis ends meet the points it was placed between.
    const FVector A(10.0, -3.0, 4.0);
    const FVector B(-20.0, 7.0, 30.0);
    UPrimitiveComponent* Link = Car.AddCylinderPartBetween("Link", A, B, 3.0, nullptr, nullptr);
    // The unscaled cylinder reaches from -50 to 50 along Z, and its lower end belongs to the first
    // point. The points are about 40.9 cm apart, so the length scale is about 0.409. Testing the
    // transformed ends checks location, rotation and scale together.
    ExpectVector(Link->GetRelativeTransform().TransformPosition(FVector(0.0, 0.0, -50.0)), A, 1e-9, "link start");
    ExpectVector(Link->GetRelativeTransform().TransformPosition(FVector(0.0, 0.0, 50.0)), B, 1e-9, "link end");

    // Bad triangles are drawn as given and counted.
    FKorvathMeshBuffers Box;
    AppendChamferedBox(Box, {20.0, 20.0, 20.0});
    FKorvathMeshBuffers Reversed = Box;
    // Swapping two corners of a triangle turns its winding round, so each one faces into the box
    // while its indices stay valid.
    for (std::size_t Corner = 0; Corner < Reversed.Triangles.size(); Corner += 3)
    {
        std::swap(Reversed.Triangles[Corner + 1], Reversed.Triangles[Corner + 2]);
    }
    FKorvathMeshBuffers OutOfRange = Box;
    // The vertex count is one past the last valid index, the smallest value that is out of range.
    // It spoils one triangle and leaves the others as they were.
    OutOfRange.Triangles[2] = OutOfRange.GetVertexCount();
    const std::int32_t Before = Car.VisualTopologyFailures;
    Car.AddProceduralBodyPart("ReversedBox", Reversed, nullptr, nullptr);
    // The counter adds up over parts and counts triangles. All 44 of the reversed box are bad,
    // which fits 12 on the faces, 24 on the edges and 8 at the corners; the second box adds one
    // more.
    EXPECT_EQ(Car.VisualTopologyFailures, Before + 44);
    Car.AddProceduralBodyPart("OutOfRangeBox", OutOfRange, nullptr, nullptr);
    EXPECT_EQ(Car.VisualTopologyFailures, Before + 45);
    EXPECT_EQ(VertexCount(Car.BodyParts.back()), 96);
}

TEST_F(KorvathVehicleVisualAssembly, GlassPartsShareOneInstanceThatTheSetterDrives)
{
    AKorvathVehicle& Car = StartVehicle();
    // The body's six panes in table order.
    std::vector<FJsonValue> Panes;
    // The report lists panes in the order they were added, so the order here is part of what is
    // compared.
    for (const char* Pane : {"WindowFrontL", "WindowRearL", "WindowFrontR", "WindowRearR", "Windshield", "RearGlass"})
    {
        Panes.push_back(FJsonValue::MakeString(Pane));
    }
    const FJsonObject Built = Car.BuildGlassReport();
    FJsonObject Expected;
    Expected.SetNumberField("lightTransmission", 0.5);
    Expected.SetBoolField("parameterFound", true);
    Expected.SetNumberField("materialTransmission", 0.5);
    Expected.SetIntegerField("paneCount", 6);
    Expected.SetIntegerField("sequenceMask", 0);
    Expected.SetIntegerField("assignedPanes", 6);
    Expected.SetArrayField("panes", Panes);
    EXPECT_TRUE(Built == Expected) << "the body's panes: " << FJson::Write(Built);

    struct FCase
    {
        const char* Name;
        float Value;
        float Stored;
    };
    // Finite values are clamped to 0 to 1. The value before the not-a-number case is 0.0, so the
    // 0.5 expected there is a fixed fallback and not the last value kept. Infinity also takes the
    // fallback and is not clamped to 1.
    const FCase Cases[] = {
        {"above the range", 1.7f, 1.0f},
        {"below the range", -0.2f, 0.0f},
        {"not a number", std::numeric_limits<float>::quiet_NaN(), 0.5f},
        {"infinite", std::numeric_limits<float>::infinity(), 0.5f},
        {"in range", 0.25f, 0.25f},
    };
    for (const FCase& Case : Cases)
    {
        Car.SetGlassLightTransmission(Case.Value);
        EXPECT_EQ(Car.GlassLightTransmission, Case.Stored) << Case.Name;
    }

    const char* Glass = "/Game/Materials/M_Glass.M_Glass";
    UPrimitiveComponent* Side = Car.AddAssemblyPart("SideGlass", FVector(0.0, -70.0, 60.0), FVector(100.0, 2.0, 50.0),
                                                    FRotator(0.0, 0.0, 0.0), Glass, nullptr, nullptr);
    // Set between the two panes on purpose. The side pane exists already and the roof pane is made
    // afterwards, so both can show 0.75 only through the one shared instance.
    Car.SetGlassLightTransmission(0.75f);
    UPrimitiveComponent* Roof = Car.AddAssemblyPart("RoofGlass", FVector(0.0, 0.0, 120.0), FVector(30.0, 30.0, 60.0),
                                                    FRotator(0.0, 0.0, 0.0), Glass, nullptr, nullptr);
    ASSERT_NE(Car.GlassMaterial, nullptr);
    EXPECT_EQ(FMaterialSlots::GetMaterial(Side, 0), Car.GlassMaterial);
    EXPECT_EQ(FMaterialSlots::GetMaterial(Roof, 0), Car.GlassMaterial);
    // A glass part is a single four-cornered pane, not a box. Its normal points away from the
    // middle of the vehicle: the pane at Y = -70 faces -Y, and the one at Y = 0 takes +Y.
    EXPECT_EQ(VertexCount(Side), 4);
    EXPECT_EQ(Cast<UProceduralMeshComponent>(Side)->GetProcMeshSection(0)->Normals[0], FVector(0.0, -1.0, 0.0));
    EXPECT_EQ(Cast<UProceduralMeshComponent>(Roof)->GetProcMeshSection(0)->Normals[0], FVector(0.0, 1.0, 0.0));

    const FJsonObject Report = Car.BuildGlassReport();
    // Starts from an empty object, while Panes still holds the body's six names. The two new ones
    // go behind them, which makes eight.
    Expected = FJsonObject();
    Expected.SetNumberField("lightTransmission", 0.75);
    Expected.SetBoolField("parameterFound", true);
    Expected.SetNumberField("materialTransmission", 0.75);
    Expected.SetIntegerField("paneCount", 8);
    Expected.SetIntegerField("sequenceMask", 0);
    Expected.SetIntegerField("assignedPanes", 8);
    Panes.push_back(FJsonValue::MakeString("SideGlass"));
    Panes.push_back(FJsonValue::MakeString("RoofGlass"));
    Expected.SetArrayField("panes", Panes);
    EXPECT_TRUE(Report == Expected) << FJson::Write(Report);
}

TEST_F(KorvathVehicleVisualAssembly, FramePosesSteeringWheelsAndTyresFromThePublishedState)
{
    AKorvathVehicle& Car = StartVehicle();
    Pose(Car,
         [](FKorvathVehicleState& State)
         {
             RestingWheels(State);
             State.SteeringAngle = 0.1;
             State.SteeringRatio = 13.2;
             // Both front wheels get the same deflection and differ in contact alone, so a
             // squashed tyre on wheel 1 would mean the contact flag was ignored.
             State.Wheels[0].bInContact = true;
             State.Wheels[0].TireDeflection = 0.02;
             State.Wheels[1].bInContact = false;
             State.Wheels[1].TireDeflection = 0.02;
         });
    // The steering wheel turns by the road wheel angle times the ratio: 0.1 * 13.2 = 1.32 rad, or
    // 75.63 degrees. The column's pitch must survive the new roll.
    EXPECT_NEAR(Car.SteeringPivot->GetRelativeRotation().Roll, 75.63, 0.005);
    EXPECT_NEAR(Car.SteeringPivot->GetRelativeRotation().Pitch, -14.0, 1e-9);
    ExpectVector(Car.WheelRoots[3]->GetRelativeLocation(), FVector(-145.0, 84.0, -30.0), 1e-9, "wheel root");

    // The carcass's lowest vertex, at -43.5 cm: squashed to -41.7 cm on the ground, kept off it.
    const std::size_t Bottom = 96 * 33;
    // Makes sure the index really picks the lowest vertex before the squash is judged by it. The 2
    // cm deflection lifts this vertex by 1.8 cm.
    ASSERT_NEAR(Car.TireBaseVertices[0][Bottom].Z, -43.5, 1e-5);
    EXPECT_NEAR(Car.TireVertices[0][Bottom].Z, -41.7, 1e-5);
    // The mesh must hold the same vertices as the vehicle's own copy; a reshaping that was not
    // passed on would show here.
    EXPECT_NEAR(Car.TireMeshes[0]->GetProcMeshSection(0)->Positions[Bottom].Z, -41.7, 1e-5);
    EXPECT_NEAR(Car.TireVertices[1][Bottom].Z, -43.5, 1e-5);

    // At rest the tyres keep their shape; a whole turn later too; a real turn reshapes them.
    const std::uint64_t Shaped = TireRevision(Car, 2);
    // Changes nothing, so the tyre has the same inputs as in the pose before. Rewriting thousands
    // of vertices for an unchanged shape would be wasted work.
    Pose(Car, [](FKorvathVehicleState&) {});
    EXPECT_EQ(TireRevision(Car, 2), Shaped) << "at rest";
    // The angle grows without wrapping, so the update has to compare it as a position on the
    // circle. Comparing the plain numbers would reshape the tyre here.
    Pose(Car, [](FKorvathVehicleState& State) { State.Wheels[2].RotationAngle += 2.0 * std::numbers::pi; });
    EXPECT_EQ(TireRevision(Car, 2), Shaped) << "a whole turn";
    Pose(Car, [](FKorvathVehicleState& State) { State.Wheels[2].RotationAngle += 0.5; });
    EXPECT_NE(TireRevision(Car, 2), Shaped) << "half a radian";

    // A smaller wheel shrinks the spinning parts and the tyre alike.
    Pose(
        Car, [](FKorvathVehicleState&) {},
        [](FKorvathVehicleConfiguration& Configuration) { Configuration.Radius = 0.3; });
    // The parts are built for a radius of 0.435 m, so the scale is 0.3 / 0.435 = 0.689655. Y is
    // the axle's direction and stays at 1, which keeps the width. The tyre's lowest vertex goes to
    // -30 cm.
    ExpectVector(Car.SpinRoots[1]->GetRelativeScale3D(), FVector(0.689655, 1.0, 0.689655), 1e-6, "spin root scale");
    EXPECT_NEAR(Car.TireVertices[1][Bottom].Z, -43.5 * 0.3 / 0.435, 1e-5);
}

TEST_F(KorvathVehicleVisualAssembly, SuspensionMeetsItsJointsAndCountsWhatItCannotDraw)
{
    AKorvathVehicle& Car = StartVehicle();
    Pose(Car, RestingWheels);
    // Taken as baselines because updates before this point may have been counted already.
    const std::int32_t Samples = Car.MechanicalSamples;
    const std::int32_t Failures = Car.MechanicalFailures;
    EXPECT_GT(Samples, 0);
    EXPECT_LE(Car.MaximumJointErrorCm, 0.02);
    // The axle is stretched to the distance between its wheels, so the resting 168 cm gives a
    // scale of 1. Its root lies midway between them: for the rear, Y is (-84 + 84) / 2 = 0.
    ExpectVector(Car.AxleRoots[0]->GetRelativeScale3D(), FVector(1.0, 1.0, 1.0), 1e-12, "168 cm apart");
    ExpectVector(Car.AxleRoots[1]->GetRelativeLocation(), FVector(-145.0, 0.0, -30.0), 1e-9, "between its wheels");
    EXPECT_GT(Car.MinimumSpringLengthCm, 10.0);

    // A spring squeezed below 10 cm is a failure: the front axle raised to its spring seats.
    Pose(Car,
         [](FKorvathVehicleState& State)
         {
             // Raises both front wheels by 20 cm. Two springs are affected, yet the failures go up
             // by one, because an update counts as one sample that passes or fails as a whole.
             State.Wheels[0].LocalPosition = {1.45, -0.84, -0.10};
             State.Wheels[1].LocalPosition = {1.45, 0.84, -0.10};
         });
    EXPECT_EQ(Car.MechanicalSamples, Samples + 1);
    EXPECT_EQ(Car.MechanicalFailures, Failures + 1);
    EXPECT_LT(Car.MinimumSpringLengthCm, 10.0);

    // With a link missing nothing of the suspension moves and nothing is counted.
    UPrimitiveComponent* Removed = Car.SuspensionLinks.back();
    // The suspension is posed when its links are complete; with 20 of 21 the whole step is
    // skipped.
    Car.SuspensionLinks.pop_back();
    std::vector<FTransform> Links;
    for (const UPrimitiveComponent* Link : Car.SuspensionLinks)
    {
        Links.push_back(Link->GetRelativeTransform());
    }
    const FTransform Spring = Car.CoilSprings[0]->GetRelativeTransform();
    // The front axle was left raised, so a pose at rest would have to move the links and springs.
    // Finding them exactly where they were shows that the step was skipped, not that there was
    // nothing to do.
    Pose(Car, RestingWheels);
    EXPECT_EQ(Car.MechanicalSamples, Samples + 1);
    for (std::size_t Link = 0; Link < Links.size(); ++Link)
    {
        EXPECT_TRUE(Car.SuspensionLinks[Link]->GetRelativeTransform().Equals(Links[Link], 0.0)) << Link;
    }
    EXPECT_TRUE(Car.CoilSprings[0]->GetRelativeTransform().Equals(Spring, 0.0));
    // Makes the links complete again, so that the next pose is counted and the missing springs
    // alone are tested.
    Car.SuspensionLinks.push_back(Removed);

    // A partial build poses what it has and never reads past an array's end.
    Car.CoilSprings.pop_back();
    Car.UpperSpringSeats.pop_back();
    Car.SpinRoots.pop_back();
    Car.TireMeshes.pop_back();
    Car.TireVertices.pop_back();
    // The arrays now differ in length: three tyre meshes and vertex lists but base normals for
    // one. Tyre 0 is the one that still has everything, so it is the one checked below.
    Car.TireBaseNormals.resize(1);
    Pose(Car,
         [](FKorvathVehicleState& State)
         {
             RestingWheels(State);
             for (FKorvathWheelState& Wheel : State.Wheels)
             {
                 Wheel.RotationAngle = 1.0;
             }
         });
    EXPECT_EQ(Car.MechanicalSamples, Samples + 2);
    // The last spin root left. One radian is 57.29578 degrees, and rolling forward is a negative
    // pitch.
    EXPECT_NEAR(Car.SpinRoots[2]->GetRelativeRotation().Pitch, -57.29577791868204, 1e-9);
    // The first vertex starts at X = 43.5 cm, the tyre's radius, and one radian brings it to about
    // 23.5 cm.
    EXPECT_NEAR(Car.TireVertices[0][0].X, 43.5 * std::cos(1.0), 1e-9) << "a complete tyre is still shaped";
}

TEST_F(KorvathVehicleVisualAssembly, LampCountersRunOnlyInSelfTestsAndFollowTheLampStates)
{
    AKorvathVehicle& Car = StartVehicle();
    Pose(Car, RestingWheels);
    EXPECT_EQ(Car.FrontLightingSamples, 0) << "not a self-test";
    EXPECT_EQ(Car.RearLightSamples, 0) << "not a self-test";

    // The body model brings two lamps of each kind.
    ASSERT_EQ(Car.RearLights.size(), 2u);
    ASSERT_EQ(Car.FrontHaloMaterials.size(), 2u);
    for (UMaterialInstanceDynamic* Instrument : Car.InstrumentMaterials)
    {
        Instrument->SetScalarParameterValue("InstrumentGlow", static_cast<float>(Car.InstrumentGlowOn));
    }
    // A test profile is what switches the lamp counters on; the pose above ran without one and
    // left them at zero.
    Car.TestProfile = "Turn";
    Car.RearLampMode = -1;
    struct FCase
    {
        const char* Name;
        bool bHeadlights;
        double Brake;
        std::int32_t State;
    };
    // The state is two bits: 1 for braking and 2 for the lights, so both together give 3. A brake
    // level of 0.03 already counts as braking.
    const FCase Cases[] = {
        {"off", false, 0.0, 0},
        {"braking", false, 0.5, 1},
        {"lights", true, 0.0, 2},
        {"lights and braking", true, 0.03, 3},
    };
    for (const FCase& Case : Cases)
    {
        {
            // The brake level is neither in the state nor in the configuration that Pose hands
            // out, so it is written here under the same lock.
            FScopeLock Lock(Car.VehicleLock);
            Car.BrakeLightLevel = Case.Brake;
        }
        Car.SetHeadlights(Case.bHeadlights);
        const std::int32_t Seen = Car.RearLightStatesSeen;
        Pose(Car, [](FKorvathVehicleState&) {});
        // Each state seen sets its own bit and clears none. After all four cases the mask is 1 + 2
        // + 4 + 8 = 15.
        EXPECT_EQ(Car.RearLightStatesSeen, Seen | (1 << Case.State)) << Case.Name;
    }
    EXPECT_EQ(Car.RearLightStatesSeen, 15);
    EXPECT_EQ(Car.FrontLightingSamples, 4);
    EXPECT_EQ(Car.FrontLightingFailures, 0);
    EXPECT_EQ(Car.RearLightSamples, 4);
    EXPECT_EQ(Car.RearLightFailures, 0);

    // A lamp that does not show what the switches ask for fails its check.
    Car.FrontHaloMaterials[1]->SetScalarParameterValue("HeadlightGlow", 0.5f);
    // The switches still ask for lights and braking, as in the last case, so the pose leaves both
    // altered values in place for the check to find. One wrong lamp of a pair is enough to fail
    // the sample.
    Car.RearLights[0]->SetIntensity(3.0f);
    Pose(Car, [](FKorvathVehicleState&) {});
    EXPECT_EQ(Car.FrontLightingFailures, 1);
    EXPECT_EQ(Car.RearLightFailures, 1);
    Car.TestProfile.clear();
}

TEST_F(KorvathVehicleVisualAssembly, CaptureUnderASunShowsTheWheelsAndTheFrame)
{
    AKorvathVehicle& Car = StartVehicle();
    Pose(Car, RestingWheels);
    World()->SpawnActor<ADirectionalLight>(FTransform(FRotator(-40.0, 60.0, 0.0)));
    World()->SpawnActor<ASkyLight>();
    // From the left, level with the axles, 6 m out.
    const FTransform ChassisFrame = Car.Chassis->GetComponentTransform();
    FSceneView View;
    View.Origin = ChassisFrame.TransformPosition(FVector(0.0, -600.0, -10.0));
    View.Rotation = (ChassisFrame.GetRotation() * FQuat(FRotator(0.0, 90.0, 0.0))).Rotator();
    View.FieldOfView = 60.0f;
    View.Width = 640;
    View.Height = 360;
    // Takes one picture in a fixed order: the request comes before the draw that fulfils it, and
    // the writes are flushed before the file is read back. The checks are EXPECT because ASSERT
    // cannot be used in a function that returns a value.
    const auto Capture = [&](const std::string& Name)
    {
        const std::string Path = SavedDir + "/" + Name + ".png";
        FScreenshotRequest::RequestScreenshot(Path, false, false);
        EXPECT_TRUE(FRenderModule::Get().DrawWorld(World(), View)) << FRenderModule::Get().GetError();
        EXPECT_EQ(FScreenshotRequest::FlushWrites(), 0);
        FRgbaImage Image;
        EXPECT_TRUE(ReadPngFile(Path, Image)) << Path;
        return Image;
    };
    // Lit by the sun alone: the vehicle's own lamps would set the exposure.
    Car.SetHeadlights(false);
    const FRgbaImage Shown = Capture("Shown");
    // The second picture is the same view without the vehicle's parts, so a difference at a pixel
    // comes from the part drawn there and not from the background.
    for (UPrimitiveComponent* Part : Car.BodyParts)
    {
        Part->SetVisibility(false);
    }
    for (UProceduralMeshComponent* Tire : Car.TireMeshes)
    {
        Tire->SetVisibility(false);
    }
    const FRgbaImage Hidden = Capture("Hidden");

    struct FCase
    {
        const char* Name;
        FVector ChassisPoint; // cm
    };
    // The points lie just outboard of the wheel centres at Y = -84. 38 cm ahead of the centre is
    // still inside the 43.5 cm radius and falls on the sidewall, and 42 cm below it is near the
    // tread.
    const FCase Cases[] = {
        {"front tyre's sidewall", {145.0 + 38.0, -97.0, -30.0}},
        {"rear tyre's tread", {-145.0, -97.0, -30.0 - 42.0}},
        {"front rim", {145.0, -95.0, -30.0}},
        {"chassis rail between the wheels", {0.0, -52.5, -17.0}},
    };
    for (const FCase& Case : Cases)
    {
        FVector2D Pixel;
        // Stops the test when a point cannot be projected, since the pixel would then mean
        // nothing.
        ASSERT_TRUE(View.ProjectWorldToScreen(ChassisFrame.TransformPosition(Case.ChassisPoint), Pixel)) << Case.Name;
        const auto X = static_cast<std::int32_t>(Pixel.X);
        const auto Y = static_cast<std::int32_t>(Pixel.Y);
        EXPECT_GT(ColorDistance(Shown.GetPixel(X, Y), Hidden.GetPixel(X, Y)), 30.0) << Case.Name;
    }
}
