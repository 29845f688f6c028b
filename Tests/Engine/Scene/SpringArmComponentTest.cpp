#include "Engine/Scene/SpringArmComponent.h"
#include "Engine/Scene/BoxComponent.h"
#include "Engine/Scene/CameraComponent.h"
#include "SceneTestWorld.h"

#include <vector>

namespace
{
// Registers a component built after its actor spawned.
template <typename T> T* Register(T* Component)
{
    if (!Component->IsRegistered())
    {
        Component->RegisterComponent();
    }
    return Component;
}
// Records what the arm hands its blend hook and pulls the camera to the middle of the way to the hit.
class UTestSpringArm : public USpringArmComponent
{
    DROVANE_CLASS(UTestSpringArm, USpringArmComponent)
public:
    UTestSpringArm() = default;
    struct FCall
    {
        FVector Desired;
        FVector Hit;
        bool bHit;
        float DeltaSeconds;
    };
    std::vector<FCall> Calls;
    bool bHalfway = false;

protected:
    FVector BlendLocations(const FVector& Desired, const FVector& Hit, bool bHit, float DeltaSeconds) override
    {
        Calls.push_back({Desired, Hit, bHit, DeltaSeconds});
        const FVector Plain = USpringArmComponent::BlendLocations(Desired, Hit, bHit, DeltaSeconds);
        return bHalfway ? (Plain + Desired) * 0.5 : Plain;
    }
};

using SpringArmComponentTest = SceneTestWorld;
} // namespace

// Each frame the arm sweeps its probe sphere from its origin (plus the target offset) to the end TargetArmLength
// behind it; a blocker in the way brings the camera in to where the sphere stopped, and the blend hook sees the
// desired end, the stop and whether it hit. With the test off the camera stays at the end and the hook is not asked.
TEST_F(SpringArmComponentTest, SweepPullsTheCameraInFrontOfABlocker)
{
    struct FCase
    {
        const char* Name;
        bool bBlocker;
        bool bCollisionTest;
        bool bHalfway;
        double ExpectedX; // cm, world X of the camera
        bool bExpectedHit;
    };
    // Arm origin (0, 0, 170); the blocker's near face at x = -380; probe radius 14 stops the centre at -366.
    const FCase Cases[] = {
        {"clear view", false, true, false, -760.0, false},
        {"blocked", true, true, false, -366.0, true},
        {"blocked, test off", true, false, false, -760.0, false},
        {"blocked, own blend", true, true, true, (-366.0 - 760.0) / 2.0, true},
    };
    for (const FCase& Case : Cases)
    {
        UBoxComponent* Blocker = nullptr;
        if (Case.bBlocker)
        {
            Blocker = SpawnWithRoot<UBoxComponent>("Blocker", FTransform(FVector(-400.0, 0.0, 170.0)));
            Blocker->SetBoxExtent(FVector(20.0, 300.0, 300.0));
            Blocker->SetCollisionProfileName("BlockAll");
            Register(Blocker);
        }
        USceneComponent* Pivot = SpawnWithRoot<USceneComponent>("Pivot", FTransform(FVector(0.0, 0.0, 100.0)));
        auto* Arm = AddChild<UTestSpringArm>(Pivot, "CameraBoom", FTransform(FVector(0.0, 0.0, 40.0)));
        Arm->TargetArmLength = 760.0f;
        Arm->TargetOffset = FVector(0.0, 0.0, 30.0);
        Arm->ProbeSize = 14.0f;
        Arm->bDoCollisionTest = Case.bCollisionTest;
        Arm->bHalfway = Case.bHalfway;
        auto* Camera = NewObject<UCameraComponent>(Pivot->GetOwner(), "ExteriorCamera");
        Camera->SetupAttachment(Arm, USpringArmComponent::SocketName);
        Register(Pivot);
        Register(Arm);
        Register(Camera);
        RunFrames(2);

        EXPECT_NEAR(Camera->GetComponentLocation().X, Case.ExpectedX, 0.5) << Case.Name;
        EXPECT_NEAR(Camera->GetComponentLocation().Y, 0.0, 1e-6) << Case.Name;
        EXPECT_NEAR(Camera->GetComponentLocation().Z, 170.0, 1e-6) << Case.Name;
        EXPECT_EQ(Arm->IsCollisionFixApplied(), Case.bExpectedHit) << Case.Name;
        ASSERT_EQ(Arm->Calls.empty(), !Case.bCollisionTest) << Case.Name;
        if (!Case.bCollisionTest)
        {
            Pivot->GetOwner()->Destroy();
            Blocker->GetOwner()->Destroy();
            continue;
        }
        const UTestSpringArm::FCall& Last = Arm->Calls.back();
        EXPECT_TRUE(Last.Desired.Equals(FVector(-760.0, 0.0, 170.0), 1e-6)) << Case.Name;
        EXPECT_EQ(Last.bHit, Case.bExpectedHit) << Case.Name;
        EXPECT_NEAR(Last.DeltaSeconds, 1.0f / 60.0f, 1e-7) << Case.Name;
        if (Case.bExpectedHit)
        {
            EXPECT_NEAR(Last.Hit.X, -366.0, 0.5) << Case.Name;
        }
        Pivot->GetOwner()->Destroy();
        if (Blocker != nullptr)
        {
            Blocker->GetOwner()->Destroy();
        }
    }
}

// With camera lag the end follows a moved arm by the share LagSpeed x dt of the remaining gap each frame.
TEST_F(SpringArmComponentTest, CameraLagTrailsAMovedArm)
{
    USceneComponent* Pivot = SpawnWithRoot<USceneComponent>("Pivot", FTransform(FVector(0.0, 0.0, 100.0)));
    auto* Arm = AddChild<USpringArmComponent>(Pivot, "CameraBoom", FTransform());
    Arm->TargetArmLength = 500.0f;
    Arm->bEnableCameraLag = true;
    Arm->CameraLagSpeed = 6.0f;
    auto* Camera = NewObject<UCameraComponent>(Pivot->GetOwner(), "ExteriorCamera");
    Camera->SetupAttachment(Arm, USpringArmComponent::SocketName);
    Register(Pivot);
    Register(Arm);
    Register(Camera);
    RunFrames(1);
    Pivot->SetWorldLocation(FVector(0.0, 600.0, 100.0));
    double Expected = 0.0;
    for (int Frame = 0; Frame < 3; ++Frame)
    {
        RunFrames(1);
        Expected += (600.0 - Expected) * (6.0 * static_cast<double>(1.0f / 60.0f));
        EXPECT_NEAR(Camera->GetComponentLocation().Y, Expected, 1e-6) << Frame;
        EXPECT_NEAR(Camera->GetComponentLocation().X, -500.0, 1e-6) << Frame;
    }
}

// The camera is the view while it is active: its world place and field of view, which is kept in [5, 170].
TEST_F(SpringArmComponentTest, ActiveCameraGivesTheOwnersView)
{
    UCameraComponent* Camera =
        SpawnWithRoot<UCameraComponent>("DriverCamera", FTransform(FRotator(-10.0, 90.0, 0.0), FVector(5, 6, 7)));
    Register(Camera);
    Camera->SetFieldOfView(83.0f);
    FMinimalViewInfo View;
    ASSERT_TRUE(Camera->GetCameraView(View));
    EXPECT_EQ(View.FOV, 83.0f);
    EXPECT_TRUE(View.Location.Equals(FVector(5, 6, 7), 1e-9));
    EXPECT_NEAR(View.Rotation.Yaw, 90.0, 1e-9);
    FMinimalViewInfo FromActor;
    Camera->GetOwner()->CalcCamera(0.0f, FromActor);
    EXPECT_EQ(FromActor.FOV, 83.0f);

    Camera->SetFieldOfView(500.0f);
    EXPECT_EQ(Camera->GetFieldOfView(), 170.0f);
    Camera->Deactivate();
    EXPECT_FALSE(Camera->GetCameraView(View));
}
