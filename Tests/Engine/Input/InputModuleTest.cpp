/*
 * Follows window focus from the engine's viewport into the input system: Startup hooks the frame
 * start, each broadcast copies the focus, and Shutdown unhooks it. The input system is global, so
 * it is reset at both ends.
 */
#include "Engine/Input/InputModule.h"

#include "Engine/Framework/FrameHooks.h"
#include "Engine/Framework/GameEngine.h"
#include "Engine/Input/Gamepads.h"
#include "Engine/Input/InputSystem.h"

#include <gtest/gtest.h>

TEST(InputModule, FrameStartTakesTheViewportsFocusAndHeadlessRunsOpenNoPads)
{
    FInputSystem::Get().Reset();
    FInputModule::Startup();
    UGameEngine* Engine = NewObject<UGameEngine>(nullptr);
    Engine->SetRunMode(true, true);
    Engine->GetViewport().bHasFocus = false;
    FFrameHooks::OnBeginFrame().Broadcast(*Engine);
    EXPECT_FALSE(FInputSystem::Get().IsGameWindowForeground());
    EXPECT_EQ(FGamepads::GetBackend(), nullptr);
    Engine->GetViewport().bHasFocus = true;
    FFrameHooks::OnBeginFrame().Broadcast(*Engine);
    EXPECT_TRUE(FInputSystem::Get().IsGameWindowForeground());

    FInputModule::Shutdown();
    // The input system last saw focus, so it would turn false here if the hook were still bound.
    Engine->GetViewport().bHasFocus = false;
    FFrameHooks::OnBeginFrame().Broadcast(*Engine);
    EXPECT_TRUE(FInputSystem::Get().IsGameWindowForeground()) << "unbound";
    Engine->MarkAsGarbage();
    CollectGarbage();
    FInputSystem::Get().Reset();
}
