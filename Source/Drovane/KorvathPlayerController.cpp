/*
 * Ties the lifetime of the settings panel to possession: Possess builds it and adds it to the
 * viewport, while UnPossess and EndPlay share one removal that may run twice, since a missing
 * panel ends it at once.
 */
#include "Drovane/KorvathPlayerController.h"

#include "Drovane/SettingsPanel/KorvathPanel.h"
#include "Drovane/Vehicle/KorvathVehicle.h"
#include "Engine/Slate/GameViewportLayer.h"
#include "Engine/Slate/SlateApplication.h"

AKorvathPlayerController::AKorvathPlayerController()
{
    PrimaryActorTick.bTickEvenWhenPaused = true;
    bShouldPerformFullTickWhenPaused = true;
}

void AKorvathPlayerController::Possess(APawn* InPawn)
{
    Super::Possess(InPawn);
    AKorvathVehicle* Vehicle = Cast<AKorvathVehicle>(GetPawn());
    // An existing panel is kept, so possessing again does not stack a second one on the viewport.
    if (Vehicle == nullptr || SettingsPanel != nullptr || !FSlateApplication::HasGameViewport())
    {
        return;
    }
    SettingsPanel = SNew<SKorvathPanel>(SKorvathPanel::FArguments().Owner(Vehicle));
    FSlateApplication::Get().GetViewportLayer().AddViewportWidgetContent(SettingsPanel, SKorvathPanel::ViewportZOrder);
    Vehicle->SettingsPanel = SettingsPanel;
}

void AKorvathPlayerController::UnPossess()
{
    // Comes before the base call, while GetPawn can still return the vehicle whose panel pointer
    // must be cleared.
    RemoveSettingsPanel();
    Super::UnPossess();
}

void AKorvathPlayerController::EndPlay(EEndPlayReason Reason)
{
    RemoveSettingsPanel();
    Super::EndPlay(Reason);
}

void AKorvathPlayerController::RemoveSettingsPanel()
{
    if (SettingsPanel == nullptr)
    {
        return;
    }
    if (AKorvathVehicle* Vehicle = Cast<AKorvathVehicle>(GetPawn()))
    {
        Vehicle->SettingsPanel.reset();
    }
    if (FSlateApplication::HasGameViewport())
    {
        FSlateApplication::Get().GetViewportLayer().RemoveViewportWidgetContent(SettingsPanel);
    }
    SettingsPanel.reset();
}
