// The vehicle's game-thread entry points that change the running vehicle: configuration apply, the simulation
// pause, the settings menu and the way back to the main screen.
#include "Drovane/Vehicle/KorvathVehicle.h"

#include "Drovane/Dynamics/Vehicle/KorvathWheelCoreBox.h"
#include "Drovane/Environment/KorvathEnvironment.h"
#include "Drovane/Session/KorvathSession.h"
#include "Drovane/Shared/KorvathLocalization.h"
#include "Drovane/Shared/KorvathMapNames.h"
#include "Drovane/Vehicle/KorvathVehicleStateEquality.h"
#include "Engine/Framework/GameplayStatics.h"
#include "Engine/Framework/InputMode.h"
#include "Engine/Framework/PlayerController.h"
#include "Engine/Scene/BoxComponent.h"
#include "Engine/Slate/Widget.h"

namespace
{
// Maps a refusal to the Spanish line shown to the driver. Three refusals have their own advice;
// the default branch takes the rest, including StopFirst, and asks for the vehicle to be stopped,
// so a refusal added later gets that text until it has its own case.
const char* RefusalText(EKorvathConfigurationRefusal Refusal)
{
    switch (Refusal)
    {
    case EKorvathConfigurationRefusal::ReleaseThrottle:
        return "Soltá el acelerador antes de acoplar la transmisión.";
    case EKorvathConfigurationRefusal::NeutralOrClutch:
        return "Seleccioná neutro o desembragá; en automática mantené el freno.";
    case EKorvathConfigurationRefusal::WheelsSlipping:
        return "Esperá a que las ruedas dejen de patinar antes de acoplar.";
    default:
        return "Detené el vehículo para cambiar este ajuste.";
    }
}
} // namespace

// Works in two stages: compare and apply under VehicleLock, then update collision, visuals, mass
// and the status message once the lock is released. Configuration is changed for the caller even
// when the result is false, because sanitizing and the two RCS masses are written into it before
// the model decides. With bRequireStopped set, a flying vehicle is refused without asking the
// model.
bool AKorvathVehicle::ApplyConfiguration(FKorvathVehicleConfiguration& Configuration, bool bRequireStopped)
{
    Configuration.Sanitize();
    // The factor 0.01 turns the engine's centimetres per second into metres per second, so a
    // chassis moving at 1500 is passed on as 15.
    const double ComponentSpeed = Chassis->GetPhysicsLinearVelocity().Size() * 0.01;
    const double ComponentAngularSpeed = Chassis->GetPhysicsAngularVelocityInRadians().Size();

    bool bDiffers = false;
    bool bBoxesDiffer = false;
    EKorvathConfigurationRefusal Result = EKorvathConfigurationRefusal::Applied;
    {
        FScopeLock Lock(VehicleLock);
        // The RCS equipment and air masses stay those of the running model, whatever the caller
        // sent. They are copied before the comparisons below, so a stale mass in the request can't
        // count as a difference.
        Configuration.RcsEquipmentMass = Model.Configuration.RcsEquipmentMass;
        Configuration.RcsAirMass = Model.Configuration.RcsAirMass;
        // Both comparisons need the old configuration, so they must come before the model applies
        // the new one; afterwards there would be nothing left to compare with.
        bDiffers = DiffersBeyondModeFlags(Model.Configuration, Configuration);
        bBoxesDiffer = WheelCoreBoxesDiffer(Model.Configuration, Configuration);
        const FKorvathVehicleState Before = Model.State;
        if (bRequireStopped && RcsFlightState.Flying)
        {
            Result = EKorvathConfigurationRefusal::StopFirst;
        }
        else
        {
            // The model receives a copy, so the caller's Configuration keeps the sanitized values
            // it was compared with.
            FKorvathVehicleConfiguration Candidate = Configuration;
            // The larger of the stored body speed and the chassis component's speed is used, and
            // likewise for rotation. If one reads 0 and the other 3, the model is given 3, so a
            // single low reading can't make a moving vehicle look stopped.
            Result = Model.ApplyConfiguration(Candidate, DriverInput, std::max(BodySpeed, ComponentSpeed),
                                              std::max(BodyAngularSpeed, ComponentAngularSpeed), bRequireStopped);
            if (Result == EKorvathConfigurationRefusal::Applied)
            {
                ++ConfigurationApplications;
                if (!bDiffers)
                {
                    // A change of mode flags alone must leave the vehicle state exactly as it was.
                    // The copy taken before the apply is compared with the state after it, and the
                    // two counters record how often this was checked and how often it failed.
                    ++ModePreservationChecks;
                    if (!VehicleStatesEqual(Before, Model.State))
                    {
                        ++ModePreservationFailures;
                    }
                }
                // The snapshot is refreshed only after a successful apply, while the lock is still
                // held, so it matches the model's state at that moment.
                StateSnapshot = Model.State;
            }
        }
    }

    if (Result != EKorvathConfigurationRefusal::Applied)
    {
        SetStatusMessage(RefusalText(Result), 4.0f);
        return false;
    }
    // Wheel collision and the RCS layout are rebuilt only when the wheel boxes changed, and mass
    // properties are pushed only for a difference beyond mode flags. A pure mode switch therefore
    // touches neither.
    if (bBoxesDiffer)
    {
        RebuildWheelCollision();
        RefreshRcsVisualLayout();
    }
    if (bDiffers)
    {
        ApplyMassPropertiesToChassis();
    }
    SetStatusMessage(bDiffers ? "Configuración aplicada; estado y registro conservados."
                              : "Modo aplicado; estado y registro conservados.",
                     3.0f);
    return true;
}

void AKorvathVehicle::SetSimulationPaused(bool bPaused)
{
    {
        FScopeLock Lock(VehicleLock);
        // Asking for the current state returns here, before any thrust command is cleared or
        // device feedback is stopped, so repeated calls have no effect.
        if (bSimulationPaused == bPaused)
        {
            return;
        }
        // Thrust commands are zeroed on resuming as well as on pausing, so a command held before
        // the change isn't carried across it.
        bSimulationPaused = bPaused;
        RcsFlightCommand.Collective = 0.0;
        RcsFlightCommand.Left = 0;
        RcsFlightCommand.Right = 0;
    }
    RcsFlightState.ToggleLatched = true;
    KeyboardRcsThrust = 0.0;
    UGameplayStatics::SetGamePaused(this, bPaused);
    StopDeviceFeedback();
}

void AKorvathVehicle::ToggleSettingsMenu()
{
    bSettingsMenuOpen = !bSettingsMenuOpen;
    ++SettingsMenuToggles;
    // Opening the menu pauses the simulation only in flight; if it is already paused the call
    // changes nothing. On the ground the vehicle keeps running behind the menu, and closing the
    // menu never resumes a paused simulation.
    if (bSettingsMenuOpen && (RcsFlightState.Flying || IsSimulationPaused()))
    {
        SetSimulationPaused(true);
    }
    APlayerController* PlayerController = Cast<APlayerController>(GetController());
    if (PlayerController == nullptr)
    {
        return;
    }
    PlayerController->SetShowMouseCursor(bSettingsMenuOpen);
    if (bSettingsMenuOpen)
    {
        PlayerController->SetInputMode(FInputModeGameAndUI().SetWidgetToFocus(SettingsPanel));
    }
    else
    {
        PlayerController->SetInputMode(FInputModeGameOnly());
    }
}

// Order matters here: settings are saved and the vehicle's values handed to the session before
// OpenLevel replaces the level this actor lives in. Without a session nothing happens and the
// player stays on the track.
void AKorvathVehicle::ReturnToMainScreen()
{
    UKorvathSession* Session = UKorvathSession::Get(this);
    if (Session == nullptr)
    {
        return;
    }
    // A failed save is shown, but never keeps the player on the track: a read-only saved-data folder would
    // otherwise leave no way back to the track selection.
    Session->ReturnStatusMessage.clear();
    if (AKorvathEnvironment* Environment = SceneController.Get())
    {
        if (!Environment->SaveEnvironmentSettings())
        {
            StatusMessage = Environment->EnvironmentStatusMessage;
            StatusMessageSeconds = 5.0f;
            Session->ReturnStatusMessage = Environment->EnvironmentStatusMessage;
        }
    }

    FKorvathCarriedVehicleSettings Carried;
    {
        // The configuration and RCS values are copied under one lock, so they belong to the same
        // moment.
        FScopeLock Lock(VehicleLock);
        Carried.Configuration = Model.Configuration;
        Carried.RcsSettings = RcsSystem.Settings;
        Carried.RcsState = RcsSystem.State;
    }
    Carried.DrivingProfile = DrivingProfile;
    Carried.RcsAppearance = RcsAppearance;
    Carried.AnalogClutch = AnalogClutch;
    Carried.HeadlightsOn = HeadlightsOn;
    Carried.GlassLightTransmission = GlassLightTransmission;
    Session->StoreCarriedSettings(Carried);
    Session->bReturnToTrackSelection = true;

    StopDeviceFeedback();
    CloseTelemetry();
    // The pause is lifted before the level change, whether or not the simulation was paused.
    UGameplayStatics::SetGamePaused(this, false);
    if (APlayerController* PlayerController = Cast<APlayerController>(GetController()))
    {
        PlayerController->FlushPressedKeys();
    }
    UGameplayStatics::OpenLevel(this, KorvathMaps::MainScreen, true);
}

// Falls back to "exhibition" when no environment is available.
std::string AKorvathVehicle::GetCurrentTrackId() const
{
    if (const AKorvathEnvironment* Environment = SceneController.Get())
    {
        return Environment->GetTrackId();
    }
    return "exhibition";
}
