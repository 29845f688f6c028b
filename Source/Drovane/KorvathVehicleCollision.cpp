// The chassis body's collision: the boxes of cab, glass, bumpers, skids and wheels welded into it, their contact
// material, the model's mass properties written into the body, the hit counters, the obstacle self-test set-up
// and the check that the body carries the wheel cores it should.
#include "Drovane/KorvathVehicle.h"

#include "Drovane/Dynamics/KorvathMassProperties.h"
#include "Drovane/Dynamics/KorvathWheelCoreBox.h"
#include "Drovane/KorvathCameraPivot.h"
#include "Drovane/KorvathInertiaFloor.h"
#include "Drovane/KorvathSpringArm.h"
#include "Drovane/KorvathTextMatch.h"
#include "Engine/Framework/World.h"
#include "Engine/Physics/PhysicalMaterial.h"
#include "Engine/Physics/PhysicsBody.h"
#include "Engine/Physics/PhysicsScene.h"
#include "Engine/Scene/BoxComponent.h"
#include "Engine/Scene/Material.h"
#include "Engine/Scene/MaterialSlots.h"
#include "Engine/Scene/StaticMeshComponent.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace
{
// A box whose size and place don't depend on the configuration. BuildBodyCollision adds it once
// and RebuildWheelCollision leaves it alone, because its name matches none of the wheel prefixes
// tested there; a new entry must keep clear of those prefixes.
struct FFixedCollisionBox
{
    const char* Name;
    FVector Extent; // cm, half sizes
    FVector Center; // cm, chassis frame
    FRotator Rotation;
};

// Tilted panes are given by centre and pitch, so moving one means checking both of its edges. The
// windshield's top edge lies at X = 63 - 40 sin 47 = 33.7 and Z = 84.7 + 40 cos 47 = 112, right at
// the front header (34, 110). The two front skids meet end to end in the same way, near X 219, Z
// -27.5.
const FFixedCollisionBox FixedCollisionBoxes[] = {
    {"CollisionCabinLower", {150.0, 78.5, 21.0}, {-65.0, 0.0, 32.0}, {0.0, 0.0, 0.0}},
    {"CollisionHood", {69.0, 75.0, 12.5}, {156.0, 0.0, 35.0}, {0.0, 0.0, 0.0}},
    {"CollisionRoof", {103.5, 68.5, 4.0}, {-69.0, 0.0, 112.0}, {0.0, 0.0, 0.0}},
    {"CollisionFrontHeader", {5.0, 69.0, 5.0}, {34.0, 0.0, 110.0}, {0.0, 0.0, 0.0}},
    {"CollisionRearHeader", {5.0, 69.0, 5.0}, {-173.0, 0.0, 110.0}, {0.0, 0.0, 0.0}},
    {"CollisionFrontBumper", {9.0, 82.0, 15.0}, {228.0, 0.0, 0.0}, {0.0, 0.0, 0.0}},
    {"CollisionRearBumper", {7.0, 80.0, 12.0}, {-230.0, 0.0, -7.0}, {0.0, 0.0, 0.0}},
    {"CollisionTailgate", {4.0, 75.0, 24.0}, {-228.0, 0.0, 30.0}, {0.0, 0.0, 0.0}},
    {"CollisionWindshield", {1.5, 73.0, 40.0}, {63.0, 0.0, 84.7}, {47.0, 0.0, 0.0}},
    {"CollisionRearWindow", {1.5, 73.0, 39.0}, {-200.0, 0.0, 83.6}, {-46.0, 0.0, 0.0}},
    {"CollisionRoofLampBar", {6.0, 58.0, 5.5}, {22.0, 0.0, 130.0}, {0.0, 0.0, 0.0}},
    {"CollisionFrontSkidUpper", {1.5, 48.0, 10.0}, {226.0, 0.0, -20.75}, {-46.0, 0.0, 0.0}},
    {"CollisionFrontSkidLower", {1.5, 43.0, 10.0}, {212.0, 0.0, -34.25}, {-46.0, 0.0, 0.0}},
    {"CollisionRearSkid", {1.5, 45.0, 18.1}, {-226.5, 0.0, -17.0}, {28.0, 0.0, 0.0}},
};

// The kinds of box that depend on the configuration. Each wheel gets one core, one fender, one
// rock housing and two fender tips, so there are twenty in all.
enum class EWheelBoxKind
{
    Core,
    Fender,
    RockHousing,
    FenderTip,
};

// Holds no rotation: the boxes placed this way are added unrotated, and a rebuild changes only
// extent and location.
struct FBoxPlacement
{
    FVector Extent; // cm
    FVector Center; // cm
};

// Wheel 0..3 (FL, FR, RL, RR) of axle sign A (+1 front) and side sign E (+1 right).
std::int32_t WheelIndexOf(int A, int E)
{
    // Any sign other than 1 counts as rear or left. Rear right is A = -1, E = 1, which gives 2 + 1
    // = 3.
    return (A == 1 ? 0 : 2) + (E == 1 ? 1 : 0);
}

// The boxes that follow the wheel geometry. Tip is the fender tip's fore (+1) or aft (-1) end.
FBoxPlacement PlaceWheelBox(EWheelBoxKind Kind, const FKorvathVehicleConfiguration& C, int A, int E, int Tip)
{
    const double W = C.Wheelbase;
    const double T = C.Track;
    // cm: a larger tyre lifts the fenders, a wider one pushes them out.
    const double Rise = std::max(0.0, 100.0 * (C.Radius - 0.435));
    // Half of the extra width goes to each side, hence 50 and not 100: a 0.305 m tyre is 0.04 m
    // wider than 0.265 and moves the fender out 2 cm. A radius of 0.485 m likewise gives a Rise of
    // 5 cm. Smaller tyres give zero, so the boxes never move inwards or down from the base
    // position.
    const double Out = std::max(0.0, 50.0 * (C.TireWidth - 0.265));
    switch (Kind)
    {
    case EWheelBoxKind::Core:
    {
        // The core comes from the shared ComputeWheelCoreBox, in metres, and is scaled to
        // centimetres here. RebuildWheelCollision and the diagnostics call the same function, so
        // all three agree on where a core belongs.
        const FKorvathWheelCoreBox Core = ComputeWheelCoreBox(C, WheelIndexOf(A, E));
        return {FVector(Core.HalfExtent.X * 100.0, Core.HalfExtent.Y * 100.0, Core.HalfExtent.Z * 100.0),
                FVector(Core.Center.X * 100.0, Core.Center.Y * 100.0, Core.Center.Z * 100.0)};
    }
    case EWheelBoxKind::Fender:
        // Half the wheelbase in centimetres is 50 W, so a 2.9 m wheelbase puts the fenders at X =
        // 145 and -145. Dividing by 2.9 and 1.68 scales dimensions that hold at that wheelbase and
        // track: at 3.19 m the half length grows from 30 to 33 cm.
        return {FVector(30.0 * W / 2.9, 3.0, 2.0), FVector(50.0 * A * W, E * (100.0 * T / 1.68 + Out), 14.0 + Rise)};
    case EWheelBoxKind::RockHousing:
        // Only the position follows the configuration; the size is fixed.
        return {FVector(5.0, 5.0, 1.6), FVector(50.0 * A * W, E * (100.4 * T / 1.68 + Out), 15.0 + Rise)};
    case EWheelBoxKind::FenderTip:
        // The tips sit 64 cm fore and aft of the axle at a 2.9 m wheelbase: X = 209 and 81 in
        // front, -81 and -209 at the rear. Tip is a direction along the vehicle, not away from its
        // middle, so +1 is the inner end on the rear axle.
        return {FVector(3.0 * W / 2.9, 2.5 * T / 1.68, 1.5),
                FVector((64.0 * Tip + 145.0 * A) * W / 2.9, E * (100.5 * T / 1.68 + Out), Rise - 56.5)};
    }
    return {};
}

// compare cuts the count to the text's length, so a text shorter than the prefix is simply
// unequal.
bool StartsWith(const std::string& Text, std::string_view Prefix)
{
    return Text.compare(0, Prefix.size(), Prefix) == 0;
}

// The size test has to come first: the subtraction is unsigned and would wrap for a short text,
// making compare throw.
bool EndsWith(const std::string& Text, std::string_view Suffix)
{
    return Text.size() >= Suffix.size() && Text.compare(Text.size() - Suffix.size(), Suffix.size(), Suffix) == 0;
}

bool Contains(const std::string& Text, std::string_view Part)
{
    return Text.find(Part) != std::string::npos;
}

// The wheel a core box belongs to, read back from its name.
std::int32_t CoreWheelIndex(const std::string& Name)
{
    // "CollisionWheelCore1_-1" contains "Core1_" but ends in "-1", not "_1", so it is front left,
    // index 0. With A = -1 the minus sign breaks up "Core1_", so the wheel is taken as rear. The
    // names written in BuildBodyCollision must keep this form.
    return WheelIndexOf(Contains(Name, "Core1_") ? 1 : -1, EndsWith(Name, "_1") ? 1 : -1);
}

std::string FormatCentimetres(const FVector& V)
{
    char Text[128];
    std::snprintf(Text, sizeof(Text), "X=%3.3f Y=%3.3f Z=%3.3f", V.X, V.Y, V.Z);
    return Text;
}
} // namespace

// Creates the 48 boxes: 14 fixed ones and 17 on each side. Chassis must exist before the call.
// Call it once per vehicle, since each call appends to CollisionParts, which the diagnostics count
// against the shapes on the body.
void AKorvathVehicle::BuildBodyCollision()
{
    if (BodyContactMaterial == nullptr)
    {
        BodyContactMaterial = NewObject<UPhysicalMaterial>(this, "BodyContactMaterial");
    }
    BodyContactMaterial->Friction = 0.65;
    BodyContactMaterial->StaticFriction = 0.8;
    BodyContactMaterial->Restitution = 0.0;
    // With a restitution of zero, taking the minimum lets the body's zero win over a bouncy
    // surface, so the vehicle doesn't rebound. The flag on the next line makes this mode replace
    // the default one.
    BodyContactMaterial->RestitutionCombineMode = EFrictionCombineMode::Min;
    BodyContactMaterial->bOverrideRestitutionCombineMode = true;
    Chassis->SetPhysMaterialOverride(BodyContactMaterial);

    // Attachment comes before the location and rotation so that both are read in the chassis
    // frame. Size, place, profile and material are set before registration and welding, so the
    // shape joins the body in its final form.
    const auto AddBox =
        [this](const std::string& Name, const FVector& Extent, const FVector& Center, const FRotator& Rotation)
    {
        UBoxComponent* Box = NewObject<UBoxComponent>(this, Name);
        Box->SetupAttachment(Chassis);
        Box->SetBoxExtent(Extent, true);
        Box->SetRelativeLocation(Center);
        Box->SetRelativeRotation(Rotation);
        Box->SetCollisionProfileName("PhysicsActor");
        Box->SetPhysMaterialOverride(BodyContactMaterial);
        Box->SetGenerateOverlapEvents(false);
        // Hit events are raised only for components that ask for them; without this BodyHit would
        // not be called for the box.
        Box->SetNotifyRigidBodyCollision(true);
        Box->OnComponentHit.Add(
            [this](UPrimitiveComponent* HitComponent, AActor* OtherActor, UPrimitiveComponent* OtherComponent,
                   FVector NormalImpulse, const FHitResult& Hit)
            { BodyHit(HitComponent, OtherActor, OtherComponent, NormalImpulse, Hit); });
        Box->RegisterComponent();
        Box->WeldTo(Chassis);
        // This list is how RebuildWheelCollision finds the boxes again, and its size enters the
        // shape count check.
        CollisionParts.push_back(Box);
    };

    for (const FFixedCollisionBox& Fixed : FixedCollisionBoxes)
    {
        AddBox(Fixed.Name, Fixed.Extent, Fixed.Center, Fixed.Rotation);
    }

    // One local copy serves the whole loop, so the boxes of all four wheels are worked out from
    // the same values.
    const FKorvathVehicleConfiguration Configuration = GetConfigurationSnapshot();
    // The longest name, "CollisionFenderTip-1_-1_-1", has 26 characters and fits with room to
    // spare.
    char Name[64];
    for (const int E : {-1, 1})
    {
        for (const int A : {-1, 1})
        {
            FBoxPlacement P = PlaceWheelBox(EWheelBoxKind::Core, Configuration, A, E, 0);
            // The name is the only record of which wheel a box belongs to. RebuildWheelCollision
            // reads axle and side back from it, so a change of format has to be made in both
            // places.
            std::snprintf(Name, sizeof(Name), "CollisionWheelCore%d_%d", A, E);
            AddBox(Name, P.Extent, P.Center, FRotator(0.0, 0.0, 0.0));
            P = PlaceWheelBox(EWheelBoxKind::Fender, Configuration, A, E, 0);
            std::snprintf(Name, sizeof(Name), "CollisionFender%d_%d", A, E);
            AddBox(Name, P.Extent, P.Center, FRotator(0.0, 0.0, 0.0));
            P = PlaceWheelBox(EWheelBoxKind::RockHousing, Configuration, A, E, 0);
            std::snprintf(Name, sizeof(Name), "CollisionRockHousing%d_%d", A, E);
            AddBox(Name, P.Extent, P.Center, FRotator(0.0, 0.0, 0.0));
            for (const int S : {-1, 1})
            {
                P = PlaceWheelBox(EWheelBoxKind::FenderTip, Configuration, A, E, S);
                // The order here is axle, tip end, side. The tip end stands in the middle, which
                // is why these names need a parser of their own.
                std::snprintf(Name, sizeof(Name), "CollisionFenderTip%d_%d_%d", A, S, E);
                AddBox(Name, P.Extent, P.Center, FRotator(0.0, 0.0, 0.0));
            }
        }
        // For mirroring left to right, Y and roll change sign while X, Z and pitch stay the same.
        const double e = E;
        std::snprintf(Name, sizeof(Name), "CollisionMirror%d", E);
        AddBox(Name, FVector(9.0, 5.0, 5.0), FVector(55.0, 97.0 * e, 71.5), FRotator(0.0, 0.0, 0.0));
        std::snprintf(Name, sizeof(Name), "CollisionAPillar%d", E);
        // Shares the windshield's centre X, centre Z and pitch, so the pillar runs along the edge
        // of the pane. Change them together.
        AddBox(Name, FVector(3.0, 3.0, 40.5), FVector(63.0, 73.5 * e, 84.7), FRotator(47.0, 0.0, 0.0));
        std::snprintf(Name, sizeof(Name), "CollisionBPillar%d", E);
        AddBox(Name, FVector(3.0, 3.0, 27.5), FVector(-38.5, 73.5 * e, 83.6), FRotator(0.0, 0.0, 10.6 * e));
        std::snprintf(Name, sizeof(Name), "CollisionCPillar%d", E);
        AddBox(Name, FVector(8.0, 3.5, 28.5), FVector(-160.0, 73.0 * e, 83.6), FRotator(-23.0, 0.0, 10.6 * e));
        std::snprintf(Name, sizeof(Name), "CollisionSideWindow%d", E);
        AddBox(Name, FVector(103.0, 1.5, 26.0), FVector(-68.0, 73.5 * e, 83.6), FRotator(0.0, 0.0, 10.6 * e));
        std::snprintf(Name, sizeof(Name), "CollisionRunningBoard%d", E);
        AddBox(Name, FVector(86.0, 8.0, 3.0), FVector(-2.0, 87.0 * e, -16.0), FRotator(0.0, 0.0, 0.0));
        std::snprintf(Name, sizeof(Name), "CollisionRackRail%d", E);
        AddBox(Name, FVector(90.0, 2.0, 4.7), FVector(-68.0, 58.0 * e, 124.0), FRotator(0.0, 0.0, 0.0));
    }
}

// Fits the existing wheel boxes to the current configuration, in place: none is created, destroyed
// or welded again. Call it after a change to wheelbase, track, radius or tyre width. It leaves the
// mass properties to ApplyMassPropertiesToChassis.
void AKorvathVehicle::RebuildWheelCollision()
{
    const FKorvathVehicleConfiguration Configuration = GetConfigurationSnapshot();
    for (UBoxComponent* Box : CollisionParts)
    {
        if (Box == nullptr)
        {
            continue;
        }
        const std::string& Name = Box->GetName();
        if (StartsWith(Name, "CollisionWheelCore"))
        {
            const FKorvathWheelCoreBox Core = ComputeWheelCoreBox(Configuration, CoreWheelIndex(Name));
            Box->SetBoxExtent(FVector(Core.HalfExtent.X * 100.0, Core.HalfExtent.Y * 100.0, Core.HalfExtent.Z * 100.0),
                              false);
            Box->SetRelativeLocation(FVector(Core.Center.X * 100.0, Core.Center.Y * 100.0, Core.Center.Z * 100.0));
        }
        else if ((StartsWith(Name, "CollisionFender") && !StartsWith(Name, "CollisionFenderTip")) ||
                 StartsWith(Name, "CollisionRockHousing"))
        {
            // "CollisionFender1_-1" contains "1_" but not "-1_", so it is front;
            // "CollisionFender-1_1" contains both, so it is rear. This works only with two signs
            // in the name: in a fender tip's name "-1_" could just as well come from the tip end.
            const int A = (!Contains(Name, "1_") || Contains(Name, "-1_")) ? -1 : 1;
            const int E = EndsWith(Name, "_1") ? 1 : -1;
            const EWheelBoxKind Kind =
                StartsWith(Name, "CollisionRockHousing") ? EWheelBoxKind::RockHousing : EWheelBoxKind::Fender;
            const FBoxPlacement P = PlaceWheelBox(Kind, Configuration, A, E, 0);
            Box->SetBoxExtent(P.Extent, false);
            Box->SetRelativeLocation(P.Center);
        }
        else if (StartsWith(Name, "CollisionFenderTip"))
        {
            // For "CollisionFenderTip1_-1_1" the underscores are at 19 and 22: the text between
            // them gives S = -1, the rest gives E = 1, and the prefix gives A = 1. A name without
            // a second underscore leaves its box as it was.
            const std::size_t First = Name.find('_');
            const std::size_t Second = First == std::string::npos ? std::string::npos : Name.find('_', First + 1);
            if (Second == std::string::npos)
            {
                continue;
            }
            const int S = std::atoi(Name.substr(First + 1, Second - First - 1).c_str());
            const int E = std::atoi(Name.substr(Second + 1).c_str());
            const int A = StartsWith(Name, "CollisionFenderTip1_") ? 1 : -1;
            const FBoxPlacement P = PlaceWheelBox(EWheelBoxKind::FenderTip, Configuration, A, E, S);
            Box->SetBoxExtent(P.Extent, false);
            Box->SetRelativeLocation(P.Center);
        }
    }
    // Counts rebuilds, including those that changed nothing. The diagnostics report it, so a
    // reader can tell whether a rebuild has happened since the last report.
    CollisionRevision += 1;
}

// Gives the chassis the mass, centre of mass and inertia of the vehicle model in place of values
// derived from the collision boxes. The component is updated first and the body is written
// afterwards, because UpdateMassProperties would otherwise replace the inertia set here.
void AKorvathVehicle::ApplyMassPropertiesToChassis()
{
    Chassis->BodyInstance.InertiaTensorScale = FVector(1.0, 1.0, 1.0);
    const FKorvathMassProperties Mass = ComputeMassProperties(GetConfigurationSnapshot());
    const FVector CenterOfMass(Mass.CenterOfMass.X * 100.0, Mass.CenterOfMass.Y * 100.0, Mass.CenterOfMass.Z * 100.0);
    Chassis->SetMassOverrideInKg(Mass.MassKg, true);
    Chassis->SetCenterOfMass(CenterOfMass);
    Chassis->UpdateMassProperties();

    // Without a physics body only the component's own settings are made, so call this again once
    // the body exists.
    if (FPhysicsBody* Body = Chassis->GetPhysicsBody())
    {
        // Starting from the body's present values means the inertia already there stays when the
        // model's is not usable.
        FPhysicsMassProperties Properties = Body->GameGetMassProperties();
        Properties.Mass = Mass.MassKg;
        Properties.CenterOfMass = CenterOfMass;
        const FKorvathCourseVector& A0 = Mass.PrincipalAxes.Rows[0];
        const FKorvathCourseVector& A1 = Mass.PrincipalAxes.Rows[1];
        // Two perpendicular axes determine the third, so the third row isn't read.
        Properties.RotationOfMass = FQuat(FMatrix::MakeFromXY(FVector(A0.X, A0.Y, A0.Z), FVector(A1.X, A1.Y, A1.Z)));
        const FKorvathCourseVector& I = Mass.PrincipalInertia;
        if (HasUsablePrincipalInertia(I))
        {
            // Metres squared to centimetres squared is a factor of 1e4: 2500 kg m2 becomes 2.5e7
            // kg cm2.
            Properties.PrincipalInertia = FVector(I.X * 1e4, I.Y * 1e4, I.Z * 1e4);
        }
        Body->GameSetMassProperties(Properties);
    }

    FBodyInstance& Instance = Chassis->BodyInstance;
    Instance.bOverrideMaxDepenetrationVelocity = true;
    // In cm/s. The limit makes a deep overlap resolve at 1.5 m/s at most instead of throwing the
    // vehicle out.
    Instance.MaxDepenetrationVelocity = 150.0;
    Instance.bOverrideSolverIterations = true;
    Instance.PositionSolverIterationCount = 12;
    Instance.VelocitySolverIterationCount = 4;
    Chassis->SetAngularDamping(0.12);
    // The panes are only 3 cm thick. At 30 m/s and 60 steps a second the body moves 50 cm in a
    // step and could pass a thin obstacle without continuous detection.
    Chassis->SetUseCCD(true);
    // Comes last so that it sees the limits, iteration counts and damping set above.
    Chassis->ApplyBodySettings();
}

// Shared by all the welded boxes. It counts events, not impacts, so one crash that touches several
// boxes can raise the count several times.
void AKorvathVehicle::BodyHit(UPrimitiveComponent*, AActor*, UPrimitiveComponent* OtherComponent, FVector NormalImpulse,
                              const FHitResult&)
{
    ++BodyHitCount;
    // The null test keeps a hit without a component from matching while TestObstacle is itself
    // null.
    if (OtherComponent != nullptr && OtherComponent == TestObstacle)
    {
        ++ObstacleHitCount;
    }
    // Impulses arrive in kg cm/s; dividing by 100 gives N s, so 50000 is recorded as 500. The peak
    // only rises here.
    PeakBodyImpulseNs = std::max(PeakBodyImpulseNs, NormalImpulse.Size() / 100.0);
}

// Puts the vehicle into the starting pose of an obstacle test, chosen by TestProfile, and does
// nothing for other profiles. Chassis, camera pivot and spring arm must exist by then.
void AKorvathVehicle::SetUpObstacleTest()
{
    using KorvathText::EqualsIgnoreCase;
    using KorvathText::StartsWithIgnoreCase;
    const std::string& Profile = TestProfile;
    if (!StartsWithIgnoreCase(Profile, "Obstacle"))
    {
        return;
    }

    // These defaults hold for an "Obstacle" profile with no case of its own below: level, 100 cm
    // up.
    double Height = 100.0; // cm
    double Roll = 0.0;     // degrees
    FVector LinearVelocity;
    FVector AngularVelocity;
    // A prefix test, so the plain, roof and side posts share one start height and speed.
    const bool bPost = StartsWithIgnoreCase(Profile, "ObstaclePost");
    if (EqualsIgnoreCase(Profile, "ObstacleRoof"))
    {
        Height = 170.0;
        Roll = 180.0;
    }
    else if (EqualsIgnoreCase(Profile, "ObstacleRollover"))
    {
        Height = 220.0;
        Roll = 110.0;
        AngularVelocity = FVector(-3.2, 0.0, 0.0);
    }
    else if (EqualsIgnoreCase(Profile, "ObstacleSide"))
    {
        Height = 115.0;
        Roll = 90.0;
    }
    else if (bPost)
    {
        Height = 92.447;
        // 4 m/s towards the post 5 m ahead. The front bumper reaches 237 cm before the origin and
        // the post's near face is at 495 cm, so 258 cm remain, about 0.65 s.
        LinearVelocity = FVector(400.0, 0.0, 0.0);
    }

    if (bPost && GetWorld() != nullptr)
    {
        const bool bRoof = EqualsIgnoreCase(Profile, "ObstaclePostRoof");
        const bool bSide = EqualsIgnoreCase(Profile, "ObstaclePostSide");
        AActor* PostActor = GetWorld()->SpawnActor<AActor>();
        if (PostActor != nullptr)
        {
            UBoxComponent* Post = NewObject<UBoxComponent>(PostActor, "DiagnosticPost");
            PostActor->SetRootComponent(Post);
            Post->SetCollisionProfileName("BlockAll");
            // Half heights that go with the centres below: the plain post spans Z 0 to 240, the
            // roof one 195 to 215. With the vehicle at 92.447 the front header's centre is at
            // about 202, within the roof post's span.
            const FVector Extent(5.0, 5.0, bRoof ? 10.0 : (bSide ? 12.0 : 120.0));
            Post->SetBoxExtent(Extent);
            Post->SetWorldLocation(
                FVector(12500.0, 10000.0 + (bSide ? 75.0 : 0.0), bRoof ? 205.0 : (bSide ? 143.0 : 120.0)));
            Post->RegisterComponent();
            // BodyHit compares against this component, so only contacts with the post count as
            // obstacle hits. The mesh below is for show and has no collision.
            TestObstacle = Post;

            UStaticMeshComponent* Shown = NewObject<UStaticMeshComponent>(PostActor, "DiagnosticPostMesh");
            Shown->SetupAttachment(Post);
            Shown->SetStaticMesh(CubeMesh);
            // Turns half sizes into the scale of a 100 cm cube: 5 cm gives 0.1, a post 10 cm wide.
            Shown->SetRelativeScale3D(Extent * 0.02);
            Shown->SetCollisionEnabled(ECollisionEnabled::NoCollision);
            FMaterialSlots::SetMaterial(Shown, 0, UMaterial::Load("/Game/Materials/M_XSafety.M_XSafety"));
            Shown->RegisterComponent();
        }
    }

    SetActorLocationAndRotation(FVector(12000.0, 10000.0, Height), FRotator(0.0, 0.0, Roll), false,
                                ETeleportType::TeleportPhysics);
    Chassis->SetPhysicsLinearVelocity(LinearVelocity);
    Chassis->SetPhysicsAngularVelocityInRadians(AngularVelocity);

    ObstacleTestStart[0] = 12000.0;
    ObstacleTestStart[1] = 10000.0;
    {
        // The lock covers just the write to the model state and is released before the camera is
        // reset.
        FScopeLock Lock(VehicleLock);
        Model.State.Gear = 0;
    }
    // The camera parts are reset after the teleport so that they start from the new pose.
    CameraPivot->ResetToVehicle();
    SpringArm->ResetArmBlend();
}

// Compares the wheel cores actually on the physics body with those computed afresh from the
// configuration, which shows whether a rebuild reached the body. With no chassis or body the shape
// count is 0 and the result is not valid.
FJsonObject AKorvathVehicle::BuildCollisionDiagnostics() const
{
    FJsonObject Out;
    const FKorvathVehicleConfiguration Configuration = GetConfigurationSnapshot();
    std::vector<FJsonValue> Cores;
    std::int32_t ShapeCount = 0;
    bool bCoresExact = true;
    if (FPhysicsBody* Body = Chassis != nullptr ? Chassis->GetPhysicsBody() : nullptr)
    {
        // Held over the whole loop, so the count and the shapes read by index belong together.
        FScopeLock SceneLock(Body->GetScene().GetLock());
        ShapeCount = Body->GetShapeCount();
        for (std::int32_t Index = 0; Index < ShapeCount; ++Index)
        {
            const UPrimitiveComponent* Owner = Body->GetShape(Index).OwnerComponent;
            if (Owner == nullptr || !StartsWith(Owner->GetName(), "CollisionWheelCore"))
            {
                continue;
            }
            // The bounds equal the box itself only because the cores are added without rotation.
            const FBox Bounds = Body->GetShapeLocalBounds(Index);
            const FVector Center = (Bounds.Min + Bounds.Max) * 0.5;
            const FVector Half = (Bounds.Max - Bounds.Min) * 0.5;
            const FKorvathWheelCoreBox Core = ComputeWheelCoreBox(Configuration, CoreWheelIndex(Owner->GetName()));
            const FVector ExpectedCenter(Core.Center.X * 100.0, Core.Center.Y * 100.0, Core.Center.Z * 100.0);
            const FVector ExpectedHalf(Core.HalfExtent.X * 100.0, Core.HalfExtent.Y * 100.0, Core.HalfExtent.Z * 100.0);
            const double CenterError = (ExpectedCenter - Center).Size();
            const double ExtentError = (ExpectedHalf - Half).Size();
            // One core off by 0.02 cm or more fails the whole check. The error is a vector length:
            // 0.01 cm on two axes is 0.014 and passes.
            bCoresExact = bCoresExact && CenterError < 0.02 && ExtentError < 0.02;
            FJsonObject Entry;
            Entry.SetStringField("name", Owner->GetName());
            Entry.SetStringField("centerCm", FormatCentimetres(Center));
            Entry.SetStringField("halfSizeCm", FormatCentimetres(Half));
            Entry.SetNumberField("centerErrorCm", CenterError);
            Entry.SetNumberField("extentErrorCm", ExtentError);
            Cores.push_back(FJsonValue::MakeObject(std::move(Entry)));
        }
    }
    // The flag starts out true, so the count of four is what catches missing cores. One shape is
    // expected beyond the boxes in CollisionParts: 48 boxes need 49 shapes. This has to be worked
    // out before Cores is moved away below.
    const bool bValid =
        bCoresExact && Cores.size() == 4 && ShapeCount == static_cast<std::int32_t>(CollisionParts.size()) + 1;
    Out.SetArrayField("cores", std::move(Cores));
    Out.SetIntegerField("shapeCount", ShapeCount);
    Out.SetBoolField("valid", bValid);
    Out.SetIntegerField("revision", CollisionRevision);
    return Out;
}
