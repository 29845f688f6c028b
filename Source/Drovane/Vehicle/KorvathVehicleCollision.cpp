// The chassis body's collision: the boxes of cab, glass, bumpers, skids and wheels welded into it, their contact
// material, the model's mass properties written into the body, the hit counters, the obstacle self-test set-up
// and the check that the body carries the wheel cores it should.
#include "Drovane/Vehicle/KorvathVehicle.h"

#include "Drovane/Dynamics/Vehicle/KorvathMassProperties.h"
#include "Drovane/Dynamics/Vehicle/KorvathWheelCoreBox.h"
#include "Drovane/Shared/KorvathTextMatch.h"
#include "Drovane/Vehicle/KorvathCameraPivot.h"
#include "Drovane/Vehicle/KorvathInertiaFloor.h"
#include "Drovane/Vehicle/KorvathSpringArm.h"
#include "Engine/Framework/World.h"
#include "Engine/Physics/PhysicalMaterial.h"
#include "Engine/Physics/PhysicsBody.h"
#include "Engine/Physics/PhysicsScene.h"
#include "Engine/Scene/BoxComponent.h"
#include "Engine/Scene/Material.h"
#include "Engine/Scene/MaterialSlots.h"
#include "Engine/Scene/StaticMeshComponent.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

namespace
{
// A box whose size and place do not depend on the configuration. RebuildWheelCollision finds boxes
// by name and leaves these alone, so their names must not match one made by WheelBoxName.
struct FFixedCollisionBox
{
    const char* Name;
    FVector Extent; // cm, half sizes
    FVector Center; // cm, chassis frame
    FRotator Rotation;
};

// Tilted boxes are placed so that their edges meet their neighbours. The windshield reaches 40 cm
// up from (63, 84.7) at 47 degrees, so its top edge is near X 34 and Z 112, inside the front
// header. The rear window meets the rear header in the same way near X -172 and Z 111. Changing
// one angle or centre opens a gap unless the neighbour follows.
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

// The kind selects both the formula in PlaceWheelBox and the name in WheelBoxName. A new kind
// needs a case in each and an entry in WheelBoxSlots.
enum class EWheelBoxKind
{
    Core,
    Fender,
    RockHousing,
    FenderTip,
};

// Carries no rotation: boxes that follow the wheels stay aligned with the chassis axes.
struct FBoxPlacement
{
    FVector Extent; // cm
    FVector Center; // cm
};

// Wheel 0..3 (FL, FR, RL, RR) of axle sign A (+1 front) and side sign E (+1 right).
std::int32_t WheelIndexOf(int A, int E)
{
    // Rear right, A -1 and E 1, gives 2 + 1 = 3.
    return (A == 1 ? 0 : 2) + (E == 1 ? 1 : 0);
}

// The boxes that follow the wheel geometry. Tip is the fender tip's fore (+1) or aft (-1) end.
FBoxPlacement PlaceWheelBox(EWheelBoxKind Kind, const FKorvathVehicleConfiguration& C, int A, int E, int Tip)
{
    const double W = C.Wheelbase;
    const double T = C.Track;
    // cm: a larger tyre lifts the fenders, a wider one pushes them out.
    const double Rise = std::max(0.0, 100.0 * (C.Radius - 0.435));
    // Half of the extra width goes to each side, hence 50 rather than 100: a 0.305 m tyre pushes
    // the fenders out by 2 cm. A radius of 0.485 m lifts them by 5 cm. Smaller tyres than the
    // reference sizes give 0, so fenders are not lowered or pulled in.
    const double Out = std::max(0.0, 50.0 * (C.TireWidth - 0.265));
    switch (Kind)
    {
    case EWheelBoxKind::Core:
    {
        // The core box comes in metres and is scaled to centimetres. BuildCollisionDiagnostics
        // uses the same function for its expected values, so the two cannot drift apart.
        const FKorvathWheelCoreBox Core = ComputeWheelCoreBox(C, WheelIndexOf(A, E));
        return {FVector(Core.HalfExtent.X * 100.0, Core.HalfExtent.Y * 100.0, Core.HalfExtent.Z * 100.0),
                FVector(Core.Center.X * 100.0, Core.Center.Y * 100.0, Core.Center.Z * 100.0)};
    }
    case EWheelBoxKind::Fender:
        // 50 times the wheelbase in metres is half of it in centimetres, which puts the fender
        // over its axle. Divisors 2.9 and 1.68 are the wheelbase and track at which the scaled
        // numbers apply unchanged.
        return {FVector(30.0 * W / 2.9, 3.0, 2.0), FVector(50.0 * A * W, E * (100.0 * T / 1.68 + Out), 14.0 + Rise)};
    case EWheelBoxKind::RockHousing:
        return {FVector(5.0, 5.0, 1.6), FVector(50.0 * A * W, E * (100.4 * T / 1.68 + Out), 15.0 + Rise)};
    case EWheelBoxKind::FenderTip:
        // The tips sit 64 cm before and behind the axle and stretch with the wheelbase. For the
        // front axle at 2.9 m they lie at X 209 and 81; at 3.19 m, at 229.9 and 89.1.
        return {FVector(3.0 * W / 2.9, 2.5 * T / 1.68, 1.5),
                FVector((64.0 * Tip + 145.0 * A) * W / 2.9, E * (100.5 * T / 1.68 + Out), Rise - 56.5)};
    }
    return {};
}

// One box that follows the wheel geometry: its kind, wheel (axle sign A, side sign E) and fender-tip end.
struct FWheelBoxSlot
{
    EWheelBoxKind Kind;
    int A;
    int E;
    int Tip; // 0 unless a fender tip
};

// The name is the only link between a component and its slot. BuildBodyCollision creates boxes
// with it and FindWheelBoxSlot compares against it, so a change of format here serves both. The
// aft tip of the rear right fender becomes CollisionFenderTip-1_-1_1, with Tip before the side.
std::string WheelBoxName(const FWheelBoxSlot& Slot)
{
    char Name[64] = {};
    switch (Slot.Kind)
    {
    case EWheelBoxKind::Core:
        std::snprintf(Name, sizeof(Name), "CollisionWheelCore%d_%d", Slot.A, Slot.E);
        break;
    case EWheelBoxKind::Fender:
        std::snprintf(Name, sizeof(Name), "CollisionFender%d_%d", Slot.A, Slot.E);
        break;
    case EWheelBoxKind::RockHousing:
        std::snprintf(Name, sizeof(Name), "CollisionRockHousing%d_%d", Slot.A, Slot.E);
        break;
    case EWheelBoxKind::FenderTip:
        std::snprintf(Name, sizeof(Name), "CollisionFenderTip%d_%d_%d", Slot.A, Slot.Tip, Slot.E);
        break;
    }
    return Name;
}

// The five boxes of one wheel, in the order they are made.
std::array<FWheelBoxSlot, 5> WheelBoxSlots(int A, int E)
{
    // The two fender tips differ only in Tip, which keeps their names apart.
    return {{{EWheelBoxKind::Core, A, E, 0},
             {EWheelBoxKind::Fender, A, E, 0},
             {EWheelBoxKind::RockHousing, A, E, 0},
             {EWheelBoxKind::FenderTip, A, E, -1},
             {EWheelBoxKind::FenderTip, A, E, 1}}};
}

// The wheel-following box a collision part's name belongs to; empty for the fixed boxes.
std::optional<FWheelBoxSlot> FindWheelBoxSlot(const std::string& Name)
{
    // Builds the 20 possible names and compares whole strings instead of parsing, so a name that
    // merely begins like a wheel box is not taken for one.
    for (const int E : {-1, 1})
    {
        for (const int A : {-1, 1})
        {
            for (const FWheelBoxSlot& Slot : WheelBoxSlots(A, E))
            {
                if (WheelBoxName(Slot) == Name)
                {
                    return Slot;
                }
            }
        }
    }
    return std::nullopt;
}

std::string FormatCentimetres(const FVector& V)
{
    char Text[128];
    std::snprintf(Text, sizeof(Text), "X=%3.3f Y=%3.3f Z=%3.3f", V.X, V.Y, V.Z);
    return Text;
}
} // namespace

// Creates the boxes and welds them to the chassis, so that together they act as one rigid body.
// Chassis must exist. The boxes are kept in CollisionParts, which RebuildWheelCollision later
// walks and BuildCollisionDiagnostics counts.
void AKorvathVehicle::BuildBodyCollision()
{
    if (BodyContactMaterial == nullptr)
    {
        BodyContactMaterial = NewObject<UPhysicalMaterial>(this, "BodyContactMaterial");
    }
    BodyContactMaterial->Friction = 0.65;
    BodyContactMaterial->StaticFriction = 0.8;
    BodyContactMaterial->Restitution = 0.0;
    // Taking the smaller restitution of the two surfaces, with 0 on this side, means that the body
    // does not bounce off a springy surface. The override flag is needed for this combine mode to
    // be used.
    BodyContactMaterial->RestitutionCombineMode = EFrictionCombineMode::Min;
    BodyContactMaterial->bOverrideRestitutionCombineMode = true;
    Chassis->SetPhysMaterialOverride(BodyContactMaterial);

    const auto AddBox =
        [this](const std::string& Name, const FVector& Extent, const FVector& Center, const FRotator& Rotation)
    {
        UBoxComponent* Box = NewObject<UBoxComponent>(this, Name);
        Box->SetupAttachment(Chassis);
        // Size and pose are set before the box is registered and welded, so the chassis body takes
        // it over in the right place.
        Box->SetBoxExtent(Extent, true);
        Box->SetRelativeLocation(Center);
        Box->SetRelativeRotation(Rotation);
        Box->SetCollisionProfileName("PhysicsActor");
        Box->SetPhysMaterialOverride(BodyContactMaterial);
        Box->SetGenerateOverlapEvents(false);
        // Without this flag the hit event bound below would not fire.
        Box->SetNotifyRigidBodyCollision(true);
        Box->OnComponentHit.Add(
            [this](UPrimitiveComponent* HitComponent, AActor* OtherActor, UPrimitiveComponent* OtherComponent,
                   FVector NormalImpulse, const FHitResult& Hit)
            { BodyHit(HitComponent, OtherActor, OtherComponent, NormalImpulse, Hit); });
        Box->RegisterComponent();
        Box->WeldTo(Chassis);
        CollisionParts.push_back(Box);
    };

    for (const FFixedCollisionBox& Fixed : FixedCollisionBoxes)
    {
        AddBox(Fixed.Name, Fixed.Extent, Fixed.Center, Fixed.Rotation);
    }

    // One snapshot for all wheels, so the boxes of the four corners agree with each other.
    const FKorvathVehicleConfiguration Configuration = GetConfigurationSnapshot();
    char Name[64];
    for (const int E : {-1, 1})
    {
        for (const int A : {-1, 1})
        {
            for (const FWheelBoxSlot& Slot : WheelBoxSlots(A, E))
            {
                const FBoxPlacement P = PlaceWheelBox(Slot.Kind, Configuration, Slot.A, Slot.E, Slot.Tip);
                AddBox(WheelBoxName(Slot), P.Extent, P.Center, FRotator(0.0, 0.0, 0.0));
            }
        }
        // The side sign as a factor: Y positions and roll angles below change sign with it, which
        // makes the right side the mirror image of the left.
        const double e = E;
        std::snprintf(Name, sizeof(Name), "CollisionMirror%d", E);
        AddBox(Name, FVector(9.0, 5.0, 5.0), FVector(55.0, 97.0 * e, 71.5), FRotator(0.0, 0.0, 0.0));
        std::snprintf(Name, sizeof(Name), "CollisionAPillar%d", E);
        // Same X, Z and pitch as the windshield, so the pillars run along its edges.
        AddBox(Name, FVector(3.0, 3.0, 40.5), FVector(63.0, 73.5 * e, 84.7), FRotator(47.0, 0.0, 0.0));
        std::snprintf(Name, sizeof(Name), "CollisionBPillar%d", E);
        AddBox(Name, FVector(3.0, 3.0, 27.5), FVector(-38.5, 73.5 * e, 83.6), FRotator(0.0, 0.0, 10.6 * e));
        std::snprintf(Name, sizeof(Name), "CollisionCPillar%d", E);
        AddBox(Name, FVector(8.0, 3.5, 28.5), FVector(-160.0, 73.0 * e, 83.6), FRotator(-23.0, 0.0, 10.6 * e));
        std::snprintf(Name, sizeof(Name), "CollisionSideWindow%d", E);
        AddBox(Name, FVector(103.0, 1.5, 26.0), FVector(-68.0, 73.5 * e, 83.6), FRotator(0.0, 0.0, 10.6 * e));
        std::snprintf(Name, sizeof(Name), "CollisionRunningBoard%d", E);
        // The visible step supports end inside this box.
        AddBox(Name, FVector(86.0, 8.0, 3.0), FVector(-2.0, 87.0 * e, -16.0), FRotator(0.0, 0.0, 0.0));
        std::snprintf(Name, sizeof(Name), "CollisionRackRail%d", E);
        AddBox(Name, FVector(90.0, 2.0, 4.7), FVector(-68.0, 58.0 * e, 124.0), FRotator(0.0, 0.0, 0.0));
    }
}

// To be called after a change of wheelbase, track or tyre size. The existing boxes are resized and
// moved in place, so CollisionParts and the hit bindings stay as they are.
void AKorvathVehicle::RebuildWheelCollision()
{
    const FKorvathVehicleConfiguration Configuration = GetConfigurationSnapshot();
    for (UBoxComponent* Box : CollisionParts)
    {
        if (Box == nullptr)
        {
            continue;
        }
        if (const std::optional<FWheelBoxSlot> Slot = FindWheelBoxSlot(Box->GetName()))
        {
            const FBoxPlacement P = PlaceWheelBox(Slot->Kind, Configuration, Slot->A, Slot->E, Slot->Tip);
            Box->SetBoxExtent(P.Extent, false);
            Box->SetRelativeLocation(P.Center);
        }
    }
    // Counts calls, even those that changed nothing. The diagnostics report it as the revision.
    CollisionRevision += 1;
}

// Brings mass, centre of mass and inertia of the physics body in line with the model's
// configuration. The model works in metres and the engine in centimetres, so lengths are
// multiplied by 100.
void AKorvathVehicle::ApplyMassPropertiesToChassis()
{
    // The inertia is given outright below, so it must not be scaled as well.
    Chassis->BodyInstance.InertiaTensorScale = FVector(1.0, 1.0, 1.0);
    const FKorvathMassProperties Mass = ComputeMassProperties(GetConfigurationSnapshot());
    const FVector CenterOfMass(Mass.CenterOfMass.X * 100.0, Mass.CenterOfMass.Y * 100.0, Mass.CenterOfMass.Z * 100.0);
    Chassis->SetMassOverrideInKg(Mass.MassKg, true);
    Chassis->SetCenterOfMass(CenterOfMass);
    Chassis->UpdateMassProperties();

    // The engine derives inertia from the shapes, so the model's own values are written directly
    // into the body. This comes after UpdateMassProperties, whose calculation would otherwise
    // replace them. Without a body this part is skipped and the settings below still apply.
    if (FPhysicsBody* Body = Chassis->GetPhysicsBody())
    {
        FPhysicsMassProperties Properties = Body->GameGetMassProperties();
        Properties.Mass = Mass.MassKg;
        Properties.CenterOfMass = CenterOfMass;
        const FKorvathCourseVector& A0 = Mass.PrincipalAxes.Rows[0];
        const FKorvathCourseVector& A1 = Mass.PrincipalAxes.Rows[1];
        // Two axes are enough because the third is perpendicular to both. The rotation tells the
        // body in which directions the principal inertias act.
        Properties.RotationOfMass = FQuat(FMatrix::MakeFromXY(FVector(A0.X, A0.Y, A0.Z), FVector(A1.X, A1.Y, A1.Z)));
        const FKorvathCourseVector& I = Mass.PrincipalInertia;
        if (HasUsablePrincipalInertia(I))
        {
            // From kg m2 to kg cm2 the factor is 100 squared: 2500 becomes 25,000,000. If the
            // values are not usable, the body keeps the inertia it had.
            Properties.PrincipalInertia = FVector(I.X * 1e4, I.Y * 1e4, I.Z * 1e4);
        }
        Body->GameSetMassProperties(Properties);
    }

    FBodyInstance& Instance = Chassis->BodyInstance;
    Instance.bOverrideMaxDepenetrationVelocity = true;
    // Limits how fast overlapping bodies are pushed apart to 1.5 m/s, so a vehicle placed slightly
    // inside something is not flung away.
    Instance.MaxDepenetrationVelocity = 150.0;
    Instance.bOverrideSolverIterations = true;
    Instance.PositionSolverIterationCount = 12;
    Instance.VelocitySolverIterationCount = 4;
    Chassis->SetAngularDamping(0.12);
    // Continuous detection matters for thin boxes. The glass is 3 cm thick, and at 10 m/s the body
    // moves about 17 cm in a sixtieth of a second.
    Chassis->SetUseCCD(true);
    // Comes last so that it picks up the instance fields set above.
    Chassis->ApplyBodySettings();
}

// Bound to the hit event of every box made in BuildBodyCollision. It counts events and not
// separate collisions, so one contact can add several.
void AKorvathVehicle::BodyHit(UPrimitiveComponent* HitComponent, AActor*, UPrimitiveComponent* OtherComponent,
                              FVector NormalImpulse, const FHitResult& Hit)
{
    ++BodyHitCount;
    // The null check comes first because TestObstacle may be null as well, and two nulls must not
    // count as a hit.
    if (OtherComponent != nullptr && OtherComponent == TestObstacle)
    {
        ++ObstacleHitCount;
    }
    RecordContactTestHit(HitComponent, OtherComponent, NormalImpulse, Hit);
    // The impulse arrives in kg cm/s. Divided by 100 it is in newton seconds, so 50000 is recorded
    // as 500.
    PeakBodyImpulseNs = std::max(PeakBodyImpulseNs, NormalImpulse.Size() / 100.0);
}

// Places the vehicle for one of the obstacle profiles and returns at once for others. A profile
// that starts with Obstacle but matches no case below is set down level at 100 cm.
void AKorvathVehicle::SetUpObstacleTest()
{
    using KorvathText::EqualsIgnoreCase;
    using KorvathText::StartsWithIgnoreCase;
    const std::string& Profile = TestProfile;
    if (!StartsWithIgnoreCase(Profile, "Obstacle"))
    {
        return;
    }

    double Height = 100.0; // cm
    double Roll = 0.0;     // degrees
    FVector LinearVelocity;
    FVector AngularVelocity;
    // A prefix match, so the plain, roof and side posts share one starting height and speed.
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
        // Keeps the vehicle rolling about its long axis at 3.2 rad/s, about 183 degrees per
        // second.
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
        // 4 m/s towards the post. For the plain post, 500 cm away, the front bumper reaches 237 cm
        // ahead and the post 5 cm back, which leaves 258 cm or about 0.65 seconds.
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
            const FVector Extent(5.0, 5.0, bRoof ? 10.0 : (bSide ? 12.0 : 120.0));
            Post->SetBoxExtent(Extent);
            // The plain post stands from 0 to 240 cm. The roof variant is a short block from 195
            // to 215, level with the front header and too high for the hood. The side variant is
            // moved 75 cm to the right to catch the edge of the body.
            Post->SetWorldLocation(
                FVector(12500.0, 10000.0 + (bSide ? 75.0 : 0.0), bRoof ? 205.0 : (bSide ? 143.0 : 120.0)));
            Post->RegisterComponent();
            // BodyHit compares against this component to count obstacle hits.
            TestObstacle = Post;

            UStaticMeshComponent* Shown = NewObject<UStaticMeshComponent>(PostActor, "DiagnosticPostMesh");
            Shown->SetupAttachment(Post);
            Shown->SetStaticMesh(CubeMesh);
            // The extent is a half size, so 0.02 gives the full size for a cube mesh 100 cm
            // across: 120 becomes 2.4, or 240 cm.
            Shown->SetRelativeScale3D(Extent * 0.02);
            // The mesh is for show. With collision on, it would compete with the box that BodyHit
            // recognises.
            Shown->SetCollisionEnabled(ECollisionEnabled::NoCollision);
            FMaterialSlots::SetMaterial(Shown, 0, UMaterial::Load("/Game/Materials/M_XSafety.M_XSafety"));
            Shown->RegisterComponent();
        }
    }

    SetActorLocationAndRotation(FVector(12000.0, 10000.0, Height), FRotator(0.0, 0.0, Roll), false,
                                ETeleportType::TeleportPhysics);
    // Set after the teleport, so that motion from before does not carry over into the test.
    Chassis->SetPhysicsLinearVelocity(LinearVelocity);
    Chassis->SetPhysicsAngularVelocityInRadians(AngularVelocity);

    ObstacleTestStart[0] = 12000.0;
    ObstacleTestStart[1] = 10000.0;
    {
        FScopeLock Lock(VehicleLock);
        // Neutral keeps the engine from driving the wheels during the impact.
        Model.State.Gear = 0;
    }
    // The vehicle has just jumped, so the camera is reset instead of blending across the distance.
    CameraPivot->ResetToVehicle();
    SpringArm->ResetArmBlend();
}

// Reads the shapes from the physics body and not from the components, so it shows whether a
// rebuild really reached the simulation.
FJsonObject AKorvathVehicle::BuildCollisionDiagnostics() const
{
    FJsonObject Out;
    const FKorvathVehicleConfiguration Configuration = GetConfigurationSnapshot();
    std::vector<FJsonValue> Cores;
    std::int32_t ShapeCount = 0;
    bool bCoresExact = true;
    if (FPhysicsBody* Body = Chassis != nullptr ? Chassis->GetPhysicsBody() : nullptr)
    {
        // Held while the shapes are read, so the scene cannot change them in between.
        FScopeLock SceneLock(Body->GetScene().GetLock());
        ShapeCount = Body->GetShapeCount();
        for (std::int32_t Index = 0; Index < ShapeCount; ++Index)
        {
            const UPrimitiveComponent* Owner = Body->GetShape(Index).OwnerComponent;
            // Shapes without an owner, fixed boxes and the other wheel-following boxes are passed
            // over here, but they still count in ShapeCount.
            const std::optional<FWheelBoxSlot> Slot =
                Owner != nullptr ? FindWheelBoxSlot(Owner->GetName()) : std::nullopt;
            if (!Slot || Slot->Kind != EWheelBoxKind::Core)
            {
                continue;
            }
            const FBox Bounds = Body->GetShapeLocalBounds(Index);
            // Half of the bounds equals the box's half size because the cores are not rotated.
            // Bounds from X 100 to 190 give centre 145 and half size 45.
            const FVector Center = (Bounds.Min + Bounds.Max) * 0.5;
            const FVector Half = (Bounds.Max - Bounds.Min) * 0.5;
            const FKorvathWheelCoreBox Core = ComputeWheelCoreBox(Configuration, WheelIndexOf(Slot->A, Slot->E));
            const FVector ExpectedCenter(Core.Center.X * 100.0, Core.Center.Y * 100.0, Core.Center.Z * 100.0);
            const FVector ExpectedHalf(Core.HalfExtent.X * 100.0, Core.HalfExtent.Y * 100.0, Core.HalfExtent.Z * 100.0);
            const double CenterError = (ExpectedCenter - Center).Size();
            const double ExtentError = (ExpectedHalf - Half).Size();
            // The limit is 0.2 mm on the length of the error vector. One core outside it makes the
            // whole check fail.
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
    // The extra one is the chassis' own shape. BuildBodyCollision makes 14 fixed boxes, 20 at the
    // wheels and 14 in side pairs, so 48 parts and 49 shapes are expected. Without a physics body
    // there are no cores and the result is invalid, even though bCoresExact is still true.
    const bool bValid =
        bCoresExact && Cores.size() == 4 && ShapeCount == static_cast<std::int32_t>(CollisionParts.size()) + 1;
    // Moved out only now, because the check above still needs the number of cores.
    Out.SetArrayField("cores", std::move(Cores));
    Out.SetIntegerField("shapeCount", ShapeCount);
    Out.SetBoolField("valid", bValid);
    Out.SetIntegerField("revision", CollisionRevision);
    return Out;
}
