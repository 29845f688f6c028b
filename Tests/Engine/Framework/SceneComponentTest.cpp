/*
 * Checks the transform rules of scene components: relative and absolute placement, attachment
 * rules and sockets, world setters, visibility and the destruction of a parent. The fixture places
 * a parent at height 50 with a yaw of 90 degrees, so relative and world coordinates differ and a
 * mix-up of the two shows in the numbers. Most tests attach children to that parent, change one
 * thing and compare world positions. Where cases share a parent or arm, each case puts it back
 * before the next one starts.
 */
#include "FrameworkTestTypes.h"

#include <gtest/gtest.h>

namespace
{
// A component with one socket, "End", 200 cm along its X axis.
class UTestArmComponent : public USceneComponent
{
    DROVANE_CLASS(UTestArmComponent, USceneComponent)
public:
    bool DoesSocketExist(std::string_view SocketName) const override { return SocketName == "End"; }
    // Handles only "End" in world space and leaves the rest to the base class. The left factor
    // applies first, so the offset is turned and moved by the component: with the arm at (0, 10,
    // 50) and a yaw of 90, the socket lies at (0, 210, 50).
    FTransform GetSocketTransform(std::string_view SocketName, ERelativeTransformSpace Space) const override
    {
        if (SocketName == "End" && Space == ERelativeTransformSpace::World)
        {
            return FTransform(FVector(200.0, 0.0, 0.0)) * GetComponentTransform();
        }
        return USceneComponent::GetSocketTransform(SocketName, Space);
    }
};

// Turning by 90 degrees leaves tiny rounding errors, so positions are compared with a tolerance
// instead of exactly.
void ExpectNear(const FVector& Actual, const FVector& Expected, const std::string& What)
{
    EXPECT_NEAR(Actual.X, Expected.X, 1e-9) << What;
    EXPECT_NEAR(Actual.Y, Expected.Y, 1e-9) << What;
    EXPECT_NEAR(Actual.Z, Expected.Z, 1e-9) << What;
}

class SceneComponentFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        World = UWorld::CreateWorld(EWorldType::Game);
        Actor = World->SpawnActor<ATestLogActor>();
        Parent = Actor->Root;
        Parent->SetRelativeLocationAndRotation(FVector(0.0, 0.0, 50.0), FRotator(0.0, 90.0, 0.0));
    }
    void TearDown() override
    {
        World->DestroyWorld(EEndPlayReason::Quit);
        CollectGarbage();
    }
    // The child starts with no offset, so it sits exactly on Parent until a test moves it. It is
    // attached before it is registered, and Actor is its outer.
    USceneComponent* MakeChild(const char* Name)
    {
        USceneComponent* Child = NewObject<USceneComponent>(Actor, Name);
        Child->SetupAttachment(Parent);
        Child->RegisterComponent();
        return Child;
    }
    UWorld* World = nullptr;
    ATestLogActor* Actor = nullptr;
    USceneComponent* Parent = nullptr;
};
} // namespace

TEST_F(SceneComponentFixture, WorldTransformFollowsTheParentUnlessAbsolute)
{
    struct FCase
    {
        const char* Name;
        bool bAbsoluteLocation;
        bool bAbsoluteRotation;
        FVector ExpectedLocation;
        FVector ExpectedForward;
    };
    // Parent: at z 50, yawed 90 degrees, so its X axis points along world +Y.
    const FCase Cases[] = {
        {"relative", false, false, FVector(0.0, 100.0, 50.0), FVector(0.0, 1.0, 0.0)},
        {"absolute location", true, false, FVector(100.0, 0.0, 0.0), FVector(0.0, 1.0, 0.0)},
        {"absolute rotation", false, true, FVector(0.0, 100.0, 50.0), FVector(1.0, 0.0, 0.0)},
        {"absolute both", true, true, FVector(100.0, 0.0, 0.0), FVector(1.0, 0.0, 0.0)},
    };
    for (const FCase& Case : Cases)
    {
        USceneComponent* Child = MakeChild(Case.Name);
        Child->SetUsingAbsoluteLocation(Case.bAbsoluteLocation);
        Child->SetUsingAbsoluteRotation(Case.bAbsoluteRotation);
        Child->SetRelativeLocation(FVector(100.0, 0.0, 0.0));
        ExpectNear(Child->GetComponentLocation(), Case.ExpectedLocation, Case.Name);
        ExpectNear(Child->GetForwardVector(), Case.ExpectedForward, Case.Name);
        // Moving the parent carries only the relative parts along.
        Parent->SetRelativeLocation(FVector(0.0, 0.0, 80.0));
        // The parent rises from 50 to 80, so a relative child gains 30 in height and an absolute
        // one stays where it was.
        const FVector Moved =
            Case.bAbsoluteLocation ? Case.ExpectedLocation : Case.ExpectedLocation + FVector(0.0, 0.0, 30.0);
        ExpectNear(Child->GetComponentLocation(), Moved, std::string(Case.Name) + " after the parent moved");
        // Puts the parent back for the next case, whose expected values assume a height of 50.
        Parent->SetRelativeLocation(FVector(0.0, 0.0, 50.0));
        Child->DestroyComponent();
    }
}

TEST_F(SceneComponentFixture, ReattachKeepsWhatTheRuleSays)
{
    UTestArmComponent* Arm = NewObject<UTestArmComponent>(Actor, "Arm");
    Arm->SetupAttachment(Parent);
    // Under the turned parent this offset of 10 along X puts the arm at world (0, 10, 50).
    Arm->SetRelativeLocation(FVector(10.0, 0.0, 0.0));
    Arm->RegisterComponent();

    struct FCase
    {
        const char* Name;
        FAttachmentTransformRules Rules;
        const char* Socket;
        FVector ExpectedWorld;
    };
    // The child starts at relative (0, 0, 20) under Parent: world (0, 0, 70).
    const FCase Cases[] = {
        {"keep world", FAttachmentTransformRules::KeepWorldTransform, "", FVector(0.0, 0.0, 70.0)},
        {"keep relative", FAttachmentTransformRules::KeepRelativeTransform, "", FVector(0.0, 10.0, 70.0)},
        {"snap to socket", FAttachmentTransformRules::SnapToTargetNotIncludingScale, "End", FVector(0.0, 210.0, 50.0)},
        {"keep relative at socket", FAttachmentTransformRules::KeepRelativeTransform, "End", FVector(0.0, 210.0, 70.0)},
    };
    for (const FCase& Case : Cases)
    {
        USceneComponent* Child = MakeChild(Case.Name);
        Child->SetRelativeLocation(FVector(0.0, 0.0, 20.0));
        // The child already hangs below Parent, so this also covers moving from one parent to
        // another.
        ASSERT_TRUE(Child->AttachToComponent(Arm, Case.Rules, Case.Socket)) << Case.Name;
        EXPECT_EQ(Child->GetAttachParent(), Arm) << Case.Name;
        EXPECT_EQ(Child->GetAttachSocketName(), Case.Socket) << Case.Name;
        ExpectNear(Child->GetComponentLocation(), Case.ExpectedWorld, Case.Name);
        // The socket follows its component.
        Arm->SetRelativeLocation(FVector(20.0, 0.0, 0.0));
        // Another 10 along the arm's relative X is 10 along world Y. Even the "keep world" child
        // moves, because that rule only preserves its place at the moment of attaching.
        ExpectNear(Child->GetComponentLocation(), Case.ExpectedWorld + FVector(0.0, 10.0, 0.0),
                   std::string(Case.Name) + " after the arm moved");
        Arm->SetRelativeLocation(FVector(10.0, 0.0, 0.0));
        Child->DestroyComponent();
    }
    // Arm hangs below Parent, so this link would close a loop and resolving a world transform
    // would never end. The call has to refuse it and report false, just as when a component is
    // attached to itself.
    EXPECT_FALSE(Parent->AttachToComponent(Arm, FAttachmentTransformRules::KeepWorldTransform))
        << "a component cannot be attached below its own child";
    EXPECT_FALSE(Arm->AttachToComponent(Arm, FAttachmentTransformRules::KeepWorldTransform));
}

TEST_F(SceneComponentFixture, WorldSettersAndPreciseScale)
{
    Parent->SetRelativeScale3D(FVector(2.0, 2.0, 2.0));
    USceneComponent* Child = MakeChild("Floor");
    Child->SetWorldLocation(FVector(0.0, 0.0, -10.0));
    // The setter solves for the relative value: (-10 - 50) / 2 = -30, from the parent's height of
    // 50 and scale of 2.
    ExpectNear(Child->GetRelativeLocation(), FVector(0.0, 0.0, -30.0), "relative location under a scaled parent");
    ExpectNear(Child->GetComponentLocation(), FVector(0.0, 0.0, -10.0), "world location");
    Child->SetWorldScale3D(FVector(10000.0, 10000.0, 0.2));
    // Compared exactly on purpose: a detour through float would change 0.2. The relative value is
    // 0.2 / 2 = 0.1.
    EXPECT_EQ(Child->GetComponentScale().Z, 0.2) << "double precision end to end";
    EXPECT_EQ(Child->GetRelativeScale3D().Z, 0.1);
    Child->SetWorldRotation(FRotator(0.0, 0.0, 0.0));
    ExpectNear(Child->GetForwardVector(), FVector(1.0, 0.0, 0.0), "world rotation");
    // A world yaw of 0 below a parent turned by 90 needs a relative yaw of -90.
    EXPECT_NEAR(Child->GetRelativeRotation().Yaw, -90.0, 1e-9);
}

TEST_F(SceneComponentFixture, VisibilityPropagatesOnlyWhenAsked)
{
    USceneComponent* Child = MakeChild("Lamp");
    USceneComponent* Grandchild = NewObject<USceneComponent>(Actor, "Lens");
    // The grandchild is never registered, so the flag has to reach it through the attachment
    // alone, across two levels.
    Grandchild->SetupAttachment(Child);
    struct FStep
    {
        const char* Name;
        bool bVisible;
        bool bPropagate;
        bool bParent, bChild, bGrandchild;
    };
    // The steps build on each other. IsVisible reports a component's own flag, not its parent's:
    // the children stay visible when only the parent is hidden, and stay hidden when only the
    // parent is shown again.
    const FStep Steps[] = {
        {"hide parent alone", false, false, false, true, true},
        {"hide with children", false, true, false, false, false},
        {"show parent alone", true, false, true, false, false},
        {"show with children", true, true, true, true, true},
    };
    for (const FStep& Step : Steps)
    {
        Parent->SetVisibility(Step.bVisible, Step.bPropagate);
        EXPECT_EQ(Parent->IsVisible(), Step.bParent) << Step.Name;
        EXPECT_EQ(Child->IsVisible(), Step.bChild) << Step.Name;
        EXPECT_EQ(Grandchild->IsVisible(), Step.bGrandchild) << Step.Name;
    }
}

TEST_F(SceneComponentFixture, DestroyingAParentLeavesItsChildrenInPlace)
{
    USceneComponent* Middle = MakeChild("Middle");
    Middle->SetRelativeLocation(FVector(100.0, 0.0, 0.0));
    USceneComponent* Leaf = NewObject<USceneComponent>(Actor, "Leaf");
    Leaf->SetupAttachment(Middle);
    Leaf->SetRelativeLocation(FVector(0.0, 0.0, 5.0));
    // Middle lies at (0, 100, 50) and Leaf 5 above it, so this is (0, 100, 55). With the parent
    // gone, Leaf must still report that world position although it was stored as a relative one.
    const FVector Before = Leaf->GetComponentLocation();
    Middle->DestroyComponent();
    EXPECT_EQ(Leaf->GetAttachParent(), nullptr);
    ExpectNear(Leaf->GetComponentLocation(), Before, "children are not promoted, and keep their place");
    EXPECT_FALSE(Leaf->IsGarbage());
    // Zero shows both that Middle left the list and that Leaf was not moved up to take its place.
    EXPECT_EQ(Parent->GetAttachChildren().size(), 0u);
}
