/*
 * Feeds hand-built SDL events to FSlateModule::HandleNativeEvent and counts the clicks that reach
 * a button. The widget has to be shown first, because painting a frame gives it the geometry that
 * the mouse part aims at, and it needs keyboard focus before the key events.
 */
#include "Engine/Slate/SlateModule.h"

#include "Engine/Slate/Button.h"
#include "Engine/Slate/VerticalBox.h"

#include "SlateTestSupport.h"

#include <SDL.h>

using SlateModule = FSlateTest;

TEST_F(SlateModule, WindowEventsReachWidgetsAsEngineKeysAndPointerEvents)
{
    int Clicks = 0;
    const std::shared_ptr<SButton> Button = SNew<SButton>(SButton::FArguments()
                                                              .Text("Conducir")
                                                              .OnClicked(
                                                                  [&Clicks]
                                                                  {
                                                                      ++Clicks;
                                                                      return FReply::Handled();
                                                                  }));
    Show(
        SNew<SVerticalBox>(SVerticalBox::FArguments() + SVerticalBox::Slot().AutoHeight().HAlign(HAlign_Left)[Button]));
    App().SetKeyboardFocus(Button);

    // Zero-initialised, so the first press carries repeat 0; the second differs only in that flag.
    SDL_Event Key{};
    Key.type = SDL_KEYDOWN;
    Key.key.keysym.sym = SDLK_RETURN;
    FSlateModule::Get().HandleNativeEvent(Key);
    Key.key.repeat = 1;
    FSlateModule::Get().HandleNativeEvent(Key);
    EXPECT_EQ(Clicks, 1) << "Enter clicks once; the window's repeat is a repeat";

    const FVector2D Centre = CentreOf(Button);
    SDL_Event Mouse{};
    Mouse.type = SDL_MOUSEMOTION;
    // SDL positions are whole pixels, so the cast drops any fraction of the centre. The cursor
    // check at the end casts the same way, or a centre such as 70.5 would not match.
    Mouse.motion.x = static_cast<Sint32>(Centre.X);
    Mouse.motion.y = static_cast<Sint32>(Centre.Y);
    FSlateModule::Get().HandleNativeEvent(Mouse);
    EXPECT_TRUE(Button->IsHovered());
    // SDL_Event is a union, so the button fields are filled in afresh after the motion event. The
    // release below changes only the type and keeps this button and position.
    Mouse.type = SDL_MOUSEBUTTONDOWN;
    Mouse.button.button = SDL_BUTTON_LEFT;
    Mouse.button.x = static_cast<Sint32>(Centre.X);
    Mouse.button.y = static_cast<Sint32>(Centre.Y);
    FSlateModule::Get().HandleNativeEvent(Mouse);
    Mouse.type = SDL_MOUSEBUTTONUP;
    FSlateModule::Get().HandleNativeEvent(Mouse);
    // One click came from Enter and one from the press and release; hovering alone adds none.
    EXPECT_EQ(Clicks, 2);
    EXPECT_EQ(App().GetCursorPos(), FVector2D(static_cast<Sint32>(Centre.X), static_cast<Sint32>(Centre.Y)));
}
