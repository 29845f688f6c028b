// The vehicle's side of the driving devices: DrivingDevices.json loaded at start and saved with the rest, the profile
// applied and calibrated from the panel, and the wheel's force and the pad's rumble stopped whenever driving pauses.
#include "Drovane/Vehicle/KorvathVehicle.h"

#include "Drovane/Input/KorvathDirectInputManager.h"
#include "Drovane/Shared/KorvathDrivingProfileFile.h"
#include "Drovane/Shared/KorvathLocalization.h"
#include "Engine/Input/Gamepads.h"

// DrivingProfile is the one copy of the device settings that loading, saving, calibration and
// channel reads share. A load replaces it only on a Loaded result; anything else leaves the
// current profile in force. Calibration goes through ApplyDrivingProfile, which sanitizes the new
// profile and stops the devices before storing it, and the result stays in memory until
// SaveDrivingProfile writes it. InputDeviceManager can still be null, so the methods that use it
// check first.
void AKorvathVehicle::LoadDrivingProfile()
{
    // An explicitly named file is always read.
    if (Switches.Files.bIgnoreVehicleConfiguration && !IsDrivingProfilePathExplicit())
    {
        return;
    }
    FKorvathDrivingProfile Loaded;
    switch (LoadDrivingProfileFile(GetDrivingProfilePath(), Loaded))
    {
    case EKorvathSettingsFileLoad::NotRead:
        return;
    case EKorvathSettingsFileLoad::Invalid:
        SetStatusMessage("Perfil de periféricos inválido; se usa teclado/mando.", 5.0f);
        return;
    case EKorvathSettingsFileLoad::Loaded:
        DrivingProfile = Loaded;
        return;
    }
}

bool AKorvathVehicle::SaveDrivingProfile()
{
    if (SaveDrivingProfileFile(GetDrivingProfilePath(), DrivingProfile))
    {
        return true;
    }
    SetStatusMessage("No se pudo guardar el perfil de periféricos.", 5.0f);
    return false;
}

void AKorvathVehicle::ApplyDrivingProfile(const FKorvathDrivingProfile& Profile)
{
    FKorvathDrivingProfile Sanitized = Profile;
    Sanitized.Sanitize();
    // Stopped before the profile is replaced, so that no force or rumble commanded under the old
    // settings outlasts them.
    StopDeviceFeedback();
    DrivingProfile = Sanitized;
    PreviousWheelSteering = 0.0;
}

void AKorvathVehicle::StopDeviceFeedback()
{
    if (InputDeviceManager != nullptr)
    {
        InputDeviceManager->StopForceFeedback();
    }
    // A negative index means no pad is rumbling. Going back to -1 after the stop keeps a repeated
    // call from writing to the pad again.
    if (LastRumblePad >= 0)
    {
        (void)FGamepads::SetState(LastRumblePad, 0, 0);
        LastRumblePad = -1;
    }
    FfbLastCommand = 0.0;
    ForceFeedback = FKorvathForceFeedbackOutput();
}

void AKorvathVehicle::CalibrateAxisPoint(std::int32_t Channel, std::int32_t Point)
{
    // Checked before Channel is used as an index. Anything out of range is ignored without a
    // message.
    if (Channel < 0 || Channel > 3 || Point < 0 || Point > 2 || InputDeviceManager == nullptr)
    {
        return;
    }
    const FKorvathDeviceChannels Channels = InputDeviceManager->ReadChannels(DrivingProfile);
    if (!Channels.Valid[Channel])
    {
        SetStatusMessage("Seleccioná un dispositivo y eje conectado antes de calibrar.", 5.0f);
        return;
    }
    // The point is set on a copy, so the change reaches DrivingProfile only through
    // ApplyDrivingProfile.
    FKorvathDrivingProfile Profile = DrivingProfile;
    FKorvathAxisProfile& Axis = Profile.Axes[static_cast<std::size_t>(Channel)];
    const double Reading = Channels.Values[Channel];
    switch (Point)
    {
    case 0:
        Axis.minimum = Reading;
        break;
    case 1:
        Axis.center = Reading;
        break;
    default:
        Axis.maximum = Reading;
        break;
    }
    // One bit per point: minimum 1, center 2, maximum 4, so 7 means all three were recorded.
    // Recording a point again leaves the mask as it was.
    Axis.calibrationMask |= 1 << Point;
    ApplyDrivingProfile(Profile);
    SetStatusMessage("Punto de calibración registrado. Guardar configuración conserva el perfil.", 5.0f);
}

std::vector<FKorvathInputDeviceInfo> AKorvathVehicle::GetInputDevices() const
{
    if (InputDeviceManager == nullptr)
    {
        return {};
    }
    return InputDeviceManager->GetDevices();
}

std::string AKorvathVehicle::GetInputDeviceStatusText() const
{
    // A missing axis takes precedence over the manager's own status text.
    if (bWheelInvalid)
    {
        return Localize("Falta un eje configurado: freno aplicado. Desactivá el perfil para usar teclado/mando.");
    }
    if (InputDeviceManager != nullptr)
    {
        return InputDeviceManager->GetStatusText();
    }
    return Localize("Inicializando periféricos");
}
