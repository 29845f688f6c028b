/*
 * Keeps at most one card on the viewport layer and takes it down from the frame hook. The map-load
 * event only sets a flag; a later frame start checks that flag together with the elapsed time, so
 * whichever condition is met last decides when the card goes.
 */
#include "Engine/Slate/LoadingScreen.h"

#include "Engine/Core/PlatformTime.h"
#include "Engine/Framework/FrameHooks.h"
#include "Engine/Framework/WorldDelegates.h"
#include "Engine/Slate/GameViewportLayer.h"
#include "Engine/Slate/SlateApplication.h"

FLoadingScreen& FLoadingScreen::Get()
{
    static FLoadingScreen Instance;
    return Instance;
}

void FLoadingScreen::BindHooks()
{
    if (bHooksBound)
    {
        return;
    }
    // The handles are dropped, so without this flag each setup would add another pair of
    // callbacks.
    bHooksBound = true;
    (void)FWorldDelegates::PostLoadMapWithWorld().Add([this](UWorld*) { NotifyMapLoaded(); });
    (void)FFrameHooks::OnBeginFrame().Add([this](UGameEngine&) { BeginFrame(FPlatformTime::Seconds()); });
}

void FLoadingScreen::SetupLoadingScreen(const FLoadingScreenAttributes& Attributes)
{
    // Runs before the null check, so a setup without a widget still takes down the current card.
    StopLoadingScreen();
    if (Attributes.Widget == nullptr)
    {
        return;
    }
    BindHooks();
    Shown = Attributes.Widget;
    ShownSince = FPlatformTime::Seconds();
    MinimumSeconds = Attributes.MinimumLoadingScreenDisplayTime;
    bMapLoaded = false;
    FSlateApplication::Get().GetViewportLayer().AddViewportWidgetContent(Shown, CardZOrder);
}

void FLoadingScreen::NotifyMapLoaded()
{
    bMapLoaded = Shown != nullptr;
}

void FLoadingScreen::BeginFrame(double NowSeconds)
{
    if (Shown != nullptr && bMapLoaded && NowSeconds - ShownSince >= MinimumSeconds)
    {
        StopLoadingScreen();
    }
}

void FLoadingScreen::StopLoadingScreen()
{
    if (Shown != nullptr)
    {
        FSlateApplication::Get().GetViewportLayer().RemoveViewportWidgetContent(Shown);
    }
    Shown = nullptr;
    bMapLoaded = false;
}
