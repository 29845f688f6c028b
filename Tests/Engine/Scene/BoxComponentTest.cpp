/*
 * Runs small worlds frame by frame and checks how box components and their physics bodies follow
 * each other. A frame is cut into fixed steps of 0.005 s, and an actor that asks for it is called
 * back once per step, where it may push its body. Boxes welded to a chassis become shapes of the
 * chassis body yet still report their own hits. Velocities and teleports set between frames reach
 * the body when the next frame steps it. Most tests use the fixture's world; the repeat test
 * builds and destroys its own.
 */
#include "Engine/Scene/BoxComponent.h"
#include "Engine/Physics/PhysicalMaterial.h"
#include "Engine/Physics/PhysicsBody.h"
#include "Engine/Physics/WorldPhysicsScene.h"
#include "Engine/Scene/ProceduralMeshComponent.h"
#include "SceneTestWorld.h"

#include <map>
#include <string>
#include <tuple>

namespace
{
// Counts its physics callbacks and the step lengths it was given.
class ATestAsyncActor : public AActor
{
    DROVANE_CLASS(ATestAsyncActor, AActor)
public:
    ATestAsyncActor() { bAsyncPhysicsTickEnabled = true; }
    void AsyncPhysicsTickActor(float DeltaTime, float SimTime) override
    {
        ++Calls;
        LastDelta = DeltaTime;
        LastSimTime = SimTime;
    }
    int Calls = 0;
    float LastDelta = 0.0f;
    // Starts below the time of the first step, which is 0, so an actor that was never called can
    // be told from one called once.
    float LastSimTime = -1.0f;
};

// Pushes its box body from the physics thread, as the vehicle does with the model's force.
class ATestPushedActor : public AActor
{
    DROVANE_CLASS(ATestPushedActor, AActor)
public:
    ATestPushedActor() { bAsyncPhysicsTickEnabled = true; }
    void AsyncPhysicsTickActor(float, float) override
    {
        auto* Root = Cast<UPrimitiveComponent>(GetRootComponent());
        FPhysicsBody* Body = Root != nullptr ? Root->GetPhysicsBody() : nullptr;
        // A step that finds no primitive root or no body pushes nothing and isn't counted, so
        // Steps is the number of pushes made, not of callbacks.
        if (Body != nullptr)
        {
            Body->SetObjectState(EObjectStateType::Dynamic);
            // Given anew in each step. If a push were lost or carried into the next step, the
            // final speed checked below would be off.
            Body->AddAcceleration(FVector(100.0, 0.0, 0.0));
            Body->AddTorque(FVector(0.0, 0.0, 2.0e5));
            ++Steps;
        }
    }
    int Steps = 0;
};

class BoxComponentTest : public SceneTestWorld
{
protected:
    // Two triangles sharing the diagonal from corner 0 to corner 2 form a level square, 100 m a
    // side, at height Z.
    UProceduralMeshComponent* MakeFloor(double Z)
    {
        UProceduralMeshComponent* Floor = SpawnWithRoot<UProceduralMeshComponent>("Floor");
        Floor->SetCollisionProfileName("BlockAll");
        Floor->RegisterComponent();
        const std::vector<FVector> Square = {{-5000, -5000, Z}, {5000, -5000, Z}, {5000, 5000, Z}, {-5000, 5000, Z}};
        Floor->CreateMeshSection(0, Square, std::vector<std::int32_t>{0, 2, 1, 0, 3, 2}, {}, {}, {}, {}, true);
        return Floor;
    }
};
} // namespace

TEST_F(BoxComponentTest, FramesRunFixedStepsWithTheActorsPhysicsCallback)
{
    auto* Actor = World->SpawnActor<ATestAsyncActor>();
    // Counted as a difference, so steps taken before the frames under test don't matter.
    const std::uint64_t StepsBefore = UWorldPhysicsScene::Get(World)->GetStepCount();
    RunFrames(60); // one second
    const std::uint64_t Steps = UWorldPhysicsScene::Get(World)->GetStepCount() - StepsBefore;
    // 60 frames of 1/60 s make 1 s, and 1 / 0.005 = 200 steps. A frame isn't a whole number of
    // steps (3.33), so the rest must be carried over to the next frame. The last callback gets 199
    // * 0.005 = 0.995 s, the time at which its step begins.
    EXPECT_EQ(Steps, 200u);
    EXPECT_EQ(Actor->Calls, 200);
    EXPECT_EQ(Actor->LastDelta, 0.005f);
    EXPECT_NEAR(Actor->LastSimTime, 199 * 0.005, 1e-4);

    // Paused frames take no steps and leave no time to catch up: the 3 frames afterwards are 0.05
    // s, exactly 10 steps, which takes 200 to 210.
    World->SetPaused(true);
    RunFrames(10);
    EXPECT_EQ(Actor->Calls, 200);
    World->SetPaused(false);
    RunFrames(3);
    EXPECT_EQ(Actor->Calls, 210);
}

TEST_F(BoxComponentTest, PhysicsCallbackForcesActInTheirStepAndFrameRunsRepeatExactly)
{
    // Builds a world of its own, so that nothing from the first run can leak into the second.
    auto Run = []
    {
        UWorld* RunWorld = UWorld::CreateWorld(EWorldType::Game);
        RunWorld->BeginPlay();
        auto* Actor = RunWorld->SpawnActor<ATestPushedActor>();
        UBoxComponent* Box = NewObject<UBoxComponent>(Actor, "Crate");
        Actor->SetRootComponent(Box);
        Box->SetBoxExtent(FVector(50, 40, 30));
        Box->SetCollisionProfileName("PhysicsActor");
        Box->SetSimulatePhysics(true);
        // Without gravity and linear damping the push alone sets the speed, which should reach 100
        // cm/s after one second.
        Box->SetEnableGravity(false);
        Box->SetLinearDamping(0.0);
        Box->RegisterComponent();
        for (int Frame = 0; Frame < 60; ++Frame)
        {
            RunWorld->Tick(1.0f / 60.0f);
        }
        // Copied out by value before the world and its objects are destroyed.
        const FTransform Pose = Box->GetComponentTransform();
        const FVector Velocity = Box->GetPhysicsLinearVelocity();
        const int Steps = Actor->Steps;
        RunWorld->DestroyWorld(EEndPlayReason::Quit);
        CollectGarbage();
        return std::make_tuple(Pose, Velocity, Steps);
    };
    const auto [FirstPose, FirstVelocity, FirstSteps] = Run();
    const auto [SecondPose, SecondVelocity, SecondSteps] = Run();
    EXPECT_EQ(FirstSteps, 200);
    // Every step's push acted in that step: 200 steps of 100 cm/s2.
    EXPECT_NEAR(FirstVelocity.X, 100.0 * 200 * 0.005, 0.01);
    EXPECT_EQ(FirstSteps, SecondSteps);
    // Compared without tolerance: two runs with the same input must agree to the last bit.
    EXPECT_EQ(FirstPose.GetLocation(), SecondPose.GetLocation());
    EXPECT_EQ(FirstPose.GetRotation(), SecondPose.GetRotation());
    EXPECT_EQ(FirstVelocity, SecondVelocity);
}

TEST_F(BoxComponentTest, WeldedChassisRestsOnTheFloorAndItsHitsNameTheChildBox)
{
    UProceduralMeshComponent* Floor = MakeFloor(0.0);
    // The wheel cores reach 55 + 20 = 75 cm below the chassis centre, so from 120 the body drops
    // 45 cm before it touches.
    UBoxComponent* Chassis = SpawnWithRoot<UBoxComponent>("PhysicalChassis", FTransform(FVector(0, 0, 120)));
    Chassis->SetBoxExtent(FVector(212, 78, 30));
    Chassis->SetCollisionProfileName("PhysicsActor");
    Chassis->SetSimulatePhysics(true);
    Chassis->SetNotifyRigidBodyCollision(true);
    Chassis->RegisterComponent();
    auto* Material = NewObject<UPhysicalMaterial>(Chassis->GetOwner(), "BodyContact");
    Material->Friction = 0.65;
    Material->StaticFriction = 0.8;
    // Zero restitution with the Min rule gives a contact without bounce, whatever the floor's own
    // restitution.
    Material->Restitution = 0.0;
    Material->RestitutionCombineMode = EFrictionCombineMode::Min;
    Material->bOverrideRestitutionCombineMode = true;
    struct FPart
    {
        const char* Name;
        FVector Extent;
        FVector Centre;
    };
    // The order is relied on below: 0 to 3 are the wheel cores and 4 is the roof.
    const FPart Parts[] = {
        {"CollisionWheelCore1_-1", {20, 13, 20}, {145, -84, -55}},
        {"CollisionWheelCore1_1", {20, 13, 20}, {145, 84, -55}},
        {"CollisionWheelCore-1_-1", {20, 13, 20}, {-145, -84, -55}},
        {"CollisionWheelCore-1_1", {20, 13, 20}, {-145, 84, -55}},
        {"CollisionRoof", {103.5, 68.5, 4}, {-69, 0, 112}},
    };
    std::vector<UBoxComponent*> Boxes;
    for (const FPart& Part : Parts)
    {
        UBoxComponent* Box = AddChild<UBoxComponent>(Chassis, Part.Name, FTransform(Part.Centre));
        Box->SetBoxExtent(Part.Extent);
        Box->SetCollisionProfileName("PhysicsActor");
        Box->SetPhysMaterialOverride(Material);
        Box->SetNotifyRigidBodyCollision(true);
        Box->RegisterComponent();
        ASSERT_TRUE(Box->WeldTo(Chassis)) << Part.Name;
        Boxes.push_back(Box);
    }
    FPhysicsBody* Body = Chassis->GetPhysicsBody();
    ASSERT_NE(Body, nullptr);
    // One shape for the chassis and one for each of the five parts, all in a single body.
    EXPECT_EQ(Body->GetShapeCount(), 6);
    EXPECT_EQ(Boxes[0]->GetPhysicsBody(), Body);

    std::map<std::string, int> HitsBy;
    int FloorHits = 0;
    for (UBoxComponent* Box : Boxes)
    {
        Box->OnComponentHit.Add(
            [&](UPrimitiveComponent* Hit, AActor* OtherActor, UPrimitiveComponent* Other, FVector Impulse,
                const FHitResult& Result)
            {
                ++HitsBy[Hit->GetName()];
                // Counts a hit only if component, actor and hit result all name the floor. The
                // total must later equal the four wheels' hits, so no wheel may have reported
                // anything else.
                FloorHits +=
                    Other == Floor && OtherActor == Floor->GetOwner() && Result.GetComponent() == Floor ? 1 : 0;
                EXPECT_GE(Impulse.Z, 0.0);
                EXPECT_GT(Result.ImpactNormal.Z, 0.99);
            });
    }
    int ChassisHits = 0;
    Chassis->OnComponentHit.Add([&](UPrimitiveComponent*, AActor*, UPrimitiveComponent*, FVector, const FHitResult&)
                                { ++ChassisHits; });
    // Set after welding; the mass read back is exactly this value, with nothing added for the
    // parts.
    Chassis->SetMassOverrideInKg(1850.0);
    RunFrames(120);

    // The wheel cores (half height 20, centre 55 below the body) stand on the floor.
    EXPECT_NEAR(Chassis->GetComponentLocation().Z, 75.0, 0.1);
    EXPECT_EQ(Chassis->GetMass(), 1850.0);
    // At rest the chassis underside is 75 - 30 = 45 cm above the floor. Its body does touch
    // through the wheels, but those hits go to the welded boxes.
    EXPECT_EQ(ChassisHits, 0);
    // Uses count because operator[] would insert an entry for the roof.
    EXPECT_EQ(HitsBy.count("CollisionRoof"), 0u);
    for (int Wheel = 0; Wheel < 4; ++Wheel)
    {
        EXPECT_GT(HitsBy[Parts[Wheel].Name], 100) << Parts[Wheel].Name;
    }
    EXPECT_EQ(FloorHits, HitsBy[Parts[0].Name] + HitsBy[Parts[1].Name] + HitsBy[Parts[2].Name] + HitsBy[Parts[3].Name]);

    // A welded box changes size and place in the body without becoming a new shape.
    Boxes[4]->SetBoxExtent(FVector(90, 60, 5));
    Boxes[4]->SetRelativeLocation(FVector(-60, 0, 118));
    EXPECT_EQ(Body->GetShapeCount(), 6);
    for (std::int32_t Index = 0; Index < Body->GetShapeCount(); ++Index)
    {
        // Found by its owner, so the test doesn't rely on the order of shapes in the body.
        if (Body->GetShape(Index).OwnerComponent == Boxes[4])
        {
            const FBox Local = Body->GetShapeLocalBounds(Index);
            EXPECT_TRUE(Local.GetCenter().Equals(FVector(-60, 0, 118), 1e-9));
            EXPECT_TRUE(Local.GetExtent().Equals(FVector(90, 60, 5), 1e-9));
        }
    }
}

TEST_F(BoxComponentTest, GameThreadVelocityAndTeleportReachTheBodyAtTheNextStep)
{
    MakeFloor(0.0);
    UBoxComponent* Box = SpawnWithRoot<UBoxComponent>("Crate", FTransform(FVector(0, 0, 30)));
    Box->SetBoxExtent(FVector(30, 30, 30));
    Box->SetCollisionProfileName("PhysicsActor");
    Box->SetSimulatePhysics(true);
    Box->RegisterComponent();
    RunFrames(30);
    // The box stands with its centre at 30, so 30.5 puts it half a centimetre above the floor in
    // its new place.
    Box->GetOwner()->TeleportTo(FVector(1000, 0, 30.5), FRotator(0, 90, 0));
    Box->SetPhysicsLinearVelocity(FVector(0, 200, 0));
    // The new velocity can be read back at once, before any step has run.
    EXPECT_EQ(Box->GetPhysicsLinearVelocity(), FVector(0, 200, 0));
    // One frame is three whole steps; at 200 cm/s the box moves about 3 cm along Y, while X and
    // yaw must keep the teleported values.
    RunFrames(1);
    EXPECT_NEAR(Box->GetComponentLocation().X, 1000.0, 0.5);
    EXPECT_GT(Box->GetComponentLocation().Y, 0.0);
    EXPECT_NEAR(Box->GetComponentRotation().Yaw, 90.0, 0.5);
}
