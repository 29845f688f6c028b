// The menu keys as a player presses them: window key events reach both the widgets and the game's input, then the
// frame runs. Each press toggles the menu exactly once, whichever side acted on it.
#include "KorvathPanelTestWorld.h"

#include "Engine/Framework/FrameHooks.h"
#include "Engine/Input/InputModule.h"
#include "Engine/Input/InputSystem.h"
#include "Engine/Slate/SlateModule.h"

#include <SDL.h>

namespace
{
class KorvathPanelKeysWorld : public KorvathPanelTestWorld
{
protected:
    void SetUp() override
    {
        FInputSystem::Get().Reset();
        FInputModule::Startup();
        FSlateModule::Get().Startup();
        KorvathPanelTestWorld::SetUp();
        Frames(5);
    }

    void TearDown() override
    {
        FSlateModule::Get().Shutdown();
        FInputModule::Shutdown();
        FInputSystem::Get().Reset();
        KorvathPanelTestWorld::TearDown();
    }

    // Frames as the application runs them: the frame's start (focus, input dispatch), then the engine's tick.
    void Frames(int Count)
    {
        for (int Frame = 0; Frame < Count; ++Frame)
        {
            FFrameHooks::OnBeginFrame().Broadcast(*Engine);
            Engine->Tick(1.0f / 60.0f);
            Engine->EndFrame();
        }
    }

    static void SendKey(SDL_Keycode Code, bool bDown, bool bRepeat = false)
    {
        SDL_Event Event{};
        Event.type = bDown ? SDL_KEYDOWN : SDL_KEYUP;
        Event.key.keysym.sym = Code;
        Event.key.repeat = bRepeat ? 1 : 0;
        FFrameHooks::OnNativeEvent().Broadcast(Event);
    }

    // A press, a few frames, the release, a few frames.
    void Press(SDL_Keycode Code)
    {
        SendKey(Code, true);
        Frames(3);
        SendKey(Code, false);
        Frames(3);
    }
};
} // namespace

TEST_F(KorvathPanelKeysWorld, EveryPressOfTabOrEscapeTogglesTheMenuOnce)
{
    AKorvathVehicle* Car = Vehicle();
    ASSERT_FALSE(Car->bSettingsMenuOpen);
    struct FStep
    {
        const char* Name;
        SDL_Keycode Key;
        bool bOpenAfter;
    };
    const FStep Steps[] = {
        {"Tab opens", SDLK_TAB, true},
        {"Tab closes", SDLK_TAB, false},
        {"Tab opens again", SDLK_TAB, true},
        {"Escape closes", SDLK_ESCAPE, false},
        {"Escape while closed", SDLK_ESCAPE, false},
        {"Tab opens", SDLK_TAB, true},
    };
    for (const FStep& Step : Steps)
    {
        SCOPED_TRACE(Step.Name);
        const std::uint64_t Toggles = Car->SettingsMenuToggles;
        const bool bOpenBefore = Car->bSettingsMenuOpen;
        Press(Step.Key);
        EXPECT_EQ(Car->bSettingsMenuOpen, Step.bOpenAfter);
        EXPECT_EQ(Car->SettingsMenuToggles - Toggles, bOpenBefore != Step.bOpenAfter ? 1u : 0u);
        EXPECT_EQ(Panel()->GetPanelVisibility(), Step.bOpenAfter ? EVisibility::Visible : EVisibility::Collapsed);
    }
}

TEST_F(KorvathPanelKeysWorld, AHeldTabDoesNotFlickerThePanel)
{
    AKorvathVehicle* Car = Vehicle();
    Press(SDLK_TAB);
    ASSERT_TRUE(Car->bSettingsMenuOpen);
    const std::uint64_t Toggles = Car->SettingsMenuToggles;
    SendKey(SDLK_TAB, true);
    Frames(1);
    for (int Repeat = 0; Repeat < 10; ++Repeat)
    {
        SendKey(SDLK_TAB, true, true);
        Frames(1);
    }
    SendKey(SDLK_TAB, false);
    Frames(2);
    EXPECT_FALSE(Car->bSettingsMenuOpen);
    EXPECT_EQ(Car->SettingsMenuToggles - Toggles, 1u);
}
