/*
 * Tests a player controller in a bare game world: key and mouse state over input frames,
 * projection of world points onto the viewport, and ownership of the HUD, pause and input mode.
 * The fixture spawns the controller and a separate camera actor and makes the camera the view
 * target, so projection depends on the camera's transform. Input reaches the controller by direct
 * calls, and a frame ends only when a test calls EndInputFrame.
 */
#include "FrameworkTestTypes.h"

#include <gtest/gtest.h>

namespace
{
class PlayerControllerFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        World = UWorld::CreateWorld(EWorldType::Game);
        // The plain base class is used because ATestPlayerController replaces both tick methods
        // with logging.
        Controller = World->SpawnActor<APlayerController>();
        Camera = World->SpawnActor<ATestLogActor>(FTransform(FVector(0.0, 0.0, 100.0)));
        Controller->SetViewTarget(Camera);
    }
    void TearDown() override
    {
        // The world owns the controller and the camera, so the fixture's pointers must not be used
        // after this.
        World->DestroyWorld(EEndPlayReason::Quit);
        CollectGarbage();
    }
    UWorld* World = nullptr;
    APlayerController* Controller = nullptr;
    ATestLogActor* Camera = nullptr;
};
} // namespace

TEST_F(PlayerControllerFixture, KeyEdgesLastOneFrameAndHeldKeysLastUntilReleased)
{
    struct FStep
    {
        const char* Name;
        const char* Key;
        bool bPressed;
        bool bDown, bJustPressed, bJustReleased;
    };
    // Each step is one frame: input arrives, the state is read, the frame ends.
    const FStep Steps[] = {
        {"press", "SpaceBar", true, true, true, false},
        {"repeat while held", "spacebar", true, true, false, false},
        {"release", "SpaceBar", false, false, false, true},
        {"release again", "SpaceBar", false, false, false, false},
    };
    for (const FStep& Step : Steps)
    {
        Controller->InputKey(Step.Key, Step.bPressed);
        EXPECT_EQ(Controller->IsInputKeyDown("SpaceBar"), Step.bDown) << Step.Name;
        EXPECT_EQ(Controller->WasInputKeyJustPressed("SpaceBar"), Step.bJustPressed) << Step.Name;
        EXPECT_EQ(Controller->WasInputKeyJustReleased("SpaceBar"), Step.bJustReleased) << Step.Name;
        // Clears the pressed and released edges but leaves held keys down, which is why the second
        // step still expects the key to be down.
        Controller->EndInputFrame();
    }

    // Mouse movement adds up within a frame: 3 + 2 gives 5 and -1 - 1 gives -2.
    Controller->InputMouseDelta(3.0f, -1.0f);
    Controller->InputMouseDelta(2.0f, -1.0f);
    Controller->InputMouseWheel(1.0f);
    Controller->InputKey("W", true);
    float DeltaX = 0.0f;
    float DeltaY = 0.0f;
    Controller->GetInputMouseDelta(DeltaX, DeltaY);
    EXPECT_EQ(DeltaX, 5.0f);
    EXPECT_EQ(DeltaY, -2.0f);
    EXPECT_EQ(Controller->GetInputAnalogKeyState("MouseWheelAxis"), 1.0f);
    // A digital key reads as 1 on the analog query while it is held.
    EXPECT_EQ(Controller->GetInputAnalogKeyState("W"), 1.0f);
    // Flushing drops the held key and its fresh pressed edge at once, without waiting for the
    // frame to end.
    Controller->FlushPressedKeys();
    EXPECT_FALSE(Controller->IsInputKeyDown("W"));
    EXPECT_FALSE(Controller->WasInputKeyJustPressed("W"));
    Controller->EndInputFrame();
    Controller->GetInputMouseDelta(DeltaX, DeltaY);
    EXPECT_EQ(DeltaX, 0.0f);
    EXPECT_EQ(Controller->GetInputAnalogKeyState("MouseWheelAxis"), 0.0f);
}

TEST_F(PlayerControllerFixture, ProjectsThroughTheViewTargetOntoTheViewport)
{
    struct FCase
    {
        const char* Name;
        FVector World;
        bool bProjected;
        double X, Y;
    };
    // Camera at z 100 looking along +X with a 90-degree horizontal view on 1920 x 1080: 960 pixels per unit of
    // (sideways offset / distance).
    const FCase Cases[] = {
        {"straight ahead", FVector(500.0, 0.0, 100.0), true, 960.0, 540.0},
        {"right and up", FVector(200.0, 100.0, 150.0), true, 1440.0, 300.0},
        {"left and down", FVector(200.0, -100.0, 0.0), true, 480.0, 1020.0},
        {"beside the screen", FVector(100.0, 300.0, 100.0), false, 3840.0, 540.0},
        {"behind", FVector(-100.0, 0.0, 100.0), false, 0.0, 0.0},
    };
    for (const FCase& Case : Cases)
    {
        FVector2D Screen;
        EXPECT_EQ(Controller->ProjectWorldLocationToScreen(Case.World, Screen), Case.bProjected) << Case.Name;
        // For a point behind the camera only the return value is checked.
        if (Case.World.X > 0.0)
        {
            EXPECT_NEAR(Screen.X, Case.X, 1e-9) << Case.Name;
            EXPECT_NEAR(Screen.Y, Case.Y, 1e-9) << Case.Name;
        }
    }
    // A turned camera: yaw 90 looks along +Y.
    Camera->SetActorRotation(FRotator(0.0, 90.0, 0.0));
    FVector2D Screen;
    // The point lies 200 ahead along +Y and 100 to the right, so X is 960 + 960 * 0.5 = 1440.
    EXPECT_TRUE(Controller->ProjectWorldLocationToScreen(FVector(-100.0, 200.0, 100.0), Screen));
    EXPECT_NEAR(Screen.X, 1440.0, 1e-9) << "the right-hand side of a view along +Y is -X";
}

TEST_F(PlayerControllerFixture, OwnsOneHudAndPauses)
{
    Controller->ClientSetHUD(ATestHUD::StaticClass());
    ATestHUD* First = Controller->GetHUD<ATestHUD>();
    ASSERT_NE(First, nullptr);
    EXPECT_EQ(First->GetOwningPlayerController(), Controller);
    // Setting a HUD replaces the one before it. The count of 1 below shows that the old actor has
    // left the world, and a null class removes the HUD without a successor.
    Controller->ClientSetHUD(ATestHUD::StaticClass());
    EXPECT_NE(Controller->GetHUD(), First);
    EXPECT_EQ(World->GetActors<AHUD>().size(), 1u);
    Controller->ClientSetHUD(nullptr);
    EXPECT_EQ(Controller->GetHUD(), nullptr);

    Controller->SetPause(true);
    EXPECT_TRUE(World->IsPaused());
    Controller->SetInputMode(FInputModeUIOnly().SetLockMouseToViewportBehavior(EMouseLockMode::DoNotLock));
    EXPECT_EQ(Controller->GetInputMode().Routing, EInputRouting::UIOnly);
}
