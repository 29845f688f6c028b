// The vehicle's own settings file and telemetry: Vehicle.json loaded at start and written by save-all together with
// the other settings files, and the telemetry CSV recorded while the player asks for it.
#include "Drovane/Vehicle/KorvathVehicle.h"

#include "Drovane/Environment/KorvathEnvironment.h"
#include "Drovane/Vehicle/KorvathVehicleConfigurationFile.h"
#include "Engine/Core/FileHelper.h"
#include "Engine/Core/Guid.h"
#include "Engine/Core/Paths.h"
#include "Engine/Framework/SceneComponent.h"

#include <ctime>

namespace
{
// Shown when only the files with their own path switch were written and the rest were deliberately left alone.
constexpr std::string_view PartialSaveMessage =
    "Sólo se guardaron los archivos con ruta indicada; el resto de la configuración no se guardó.";
// Shown when a row could not be written: the recording stops rather than silently losing rows.
constexpr std::string_view TelemetryWriteErrorMessage = "Error al escribir el registro CSV; registro finalizado.";

constexpr double DegreesToRadians = KorvathMath::Pi / 180.0;

// A switch that was given but left empty counts as not given, so callers test one condition
// instead of two.
bool HasValue(const std::optional<std::string>& Value)
{
    return Value && !Value->empty();
}
} // namespace

// Reads the file into a local Contents and touches the vehicle only once the load has succeeded.
// SaveAllConfiguration resolves its path with the same call, which is what lets
// RoundTripVehicleConfiguration read back what it has just written.
void AKorvathVehicle::LoadVehicleConfiguration()
{
    const FKorvathVehicleFileLocation Location = GetVehicleConfigurationLocation(Switches.Files.ConfigurationPath);
    // An explicit path wins over the ignore switch. With the switch on and no explicit path,
    // nothing is loaded and the model keeps what it had, so a round trip would then compare
    // against a default configuration.
    if (!Location.bExplicit && Switches.Files.bIgnoreVehicleConfiguration)
    {
        return;
    }
    FKorvathVehicleFileContents Contents;
    // Contents starts from the live configuration and clutch, so whatever the loader leaves
    // untouched in these two keeps its present value.
    Contents.Configuration = GetConfigurationSnapshot();
    Contents.AnalogClutch = AnalogClutch;
    switch (LoadVehicleConfigurationFile(Location.Path, Contents))
    {
    case EKorvathSettingsFileLoad::NotRead:
        return;
    case EKorvathSettingsFileLoad::Invalid:
        SetStatusMessage("Configuración inválida; se usan los valores base.", 5.0f);
        return;
    case EKorvathSettingsFileLoad::Loaded:
        break;
    }
    SetGlassLightTransmission(Contents.GlassLightTransmission);
    AnalogClutch = Contents.AnalogClutch;
    // Taken only after the file has been read, and held to the end of the function, so other
    // holders of the lock see the new configuration, the reset and the gear as one change.
    FScopeLock Lock(VehicleLock);
    Model.Configuration = Contents.Configuration;
    Model.Reset();
    // Must follow Reset, so that the gear ends at 0 whatever Reset leaves there.
    Model.State.Gear = 0;
}

void AKorvathVehicle::SaveAllConfiguration()
{
    const FKorvathVehicleFileLocation Location = GetVehicleConfigurationLocation(Switches.Files.ConfigurationPath);
    // With its own Vehicle.json path the run leaves the player's other settings files alone; those are then
    // reported as not saved rather than counted as saved.
    const bool bExplicit = Location.bExplicit;
    bool bAnyFailed = false;
    bool bAnySkipped = false;
    // Runs or skips one save and records the outcome. A failure does not stop the later saves; it
    // only decides the message at the end.
    const auto Save = [&](bool bSkip, auto&& SaveOne)
    {
        if (bSkip)
        {
            bAnySkipped = true;
        }
        else if (!SaveOne())
        {
            bAnyFailed = true;
        }
    };
    Save(bExplicit, [this] { return SaveDrivingProfile(); });
    AKorvathEnvironment* Environment = SceneController.Get();
    if (Environment != nullptr)
    {
        Save(bExplicit, [Environment] { return Environment->SaveEnvironmentSettings(); });
    }
    // A file with its own path switch is still written in an explicit run: with both paths given,
    // bSkip is true && !true, so false. Without an explicit vehicle path it is false in either
    // case.
    Save(bExplicit && !HasValue(Switches.Files.RcsConfigurationPath), [this] { return SaveRcsConfiguration(); });
    Save(bExplicit && !HasValue(Switches.Files.RcsVisualConfigurationPath), [this] { return SaveRcsAppearance(); });

    FKorvathVehicleFileContents Contents;
    Contents.Configuration = GetConfigurationSnapshot();
    Contents.AnalogClutch = AnalogClutch;
    Contents.GlassLightTransmission = GlassLightTransmission;
    Save(false, [&] { return SaveVehicleConfigurationFile(Location.Path, Contents); });

    // A failure outranks a skip: if one file failed and another was skipped, only the failure is
    // reported.
    if (bAnyFailed)
    {
        SetStatusMessage("No se pudo guardar toda la configuración. Revisá los permisos de la carpeta.", 5.0f);
    }
    else if (bAnySkipped)
    {
        SetStatusMessage(PartialSaveMessage, 5.0f);
    }
    else
    {
        SetStatusMessage("Vehículo, RCS, apariencia, ambiente y periféricos guardados.", 5.0f);
    }
}

void AKorvathVehicle::ToggleTelemetryRecording()
{
    if (TelemetryWriter != nullptr)
    {
        // The result of Close has to be kept before reset destroys the writer, since it chooses
        // the message.
        const bool bClean = TelemetryWriter->Close();
        TelemetryWriter.reset();
        bTelemetryRecording = false;
        SetStatusMessage(bClean ? std::string_view("Registro de telemetría finalizado.") : TelemetryWriteErrorMessage,
                         4.0f);
        return;
    }

    const AKorvathEnvironment* Environment = SceneController.Get();
    const std::string TrackId =
        RestrictTelemetryName(Environment != nullptr ? Environment->GetTrackId() : std::string("exhibition"));
    std::tm LocalTime{};
    const std::time_t Now = std::time(nullptr);
    localtime_r(&Now, &LocalTime);
    const std::string Folder = FPaths::Combine(FPaths::SavedDir(), "Telemetry");
    // The fresh GUID tells apart recordings that share track, profile and time.
    const std::string Path =
        FPaths::Combine(Folder, BuildTelemetryFileName(TrackId, TestProfile, LocalTime, FGuid::NewGuid().ToString()));

    // The writer stays local until the header is written. Each early return therefore leaves
    // TelemetryWriter null, and WriteTelemetryRow keeps doing nothing.
    auto Writer = std::make_unique<FKorvathTelemetryFile>();
    if (!FPaths::MakeDirectoryTree(Folder) || !Writer->Open(Path))
    {
        SetStatusMessage("No se pudo abrir el registro CSV.", 4.0f);
        return;
    }
    // The three leading bytes are the UTF-8 byte order mark, which tells spreadsheet programs how
    // to decode the text. If this write fails, the file is closed and then deleted, so no
    // headerless recording is left behind.
    if (!Writer->Write("\xEF\xBB\xBF" + BuildTelemetryHeader()))
    {
        (void)Writer->Close();
        (void)FFileHelper::DeleteFile(Path);
        SetStatusMessage("No se pudo abrir el registro CSV.", 4.0f);
        return;
    }
    TelemetryWriter = std::move(Writer);
    // Rows use this stored id, so it stays the same for the whole recording even if the
    // environment's track changes.
    TelemetryTrackId = TrackId;
    bTelemetryRecording = true;
    SetStatusMessage("Registro CSV activado en Saved/Telemetry.", 4.0f);
}

void AKorvathVehicle::WriteTelemetryRow(const FKorvathVehicleState& Snapshot)
{
    if (TelemetryWriter == nullptr)
    {
        return;
    }
    FKorvathTelemetryRowInputs Inputs;
    Inputs.State = Snapshot;
    // Without a root component, position, roll and pitch keep the defaults of Inputs and the row
    // is still written.
    if (const USceneComponent* Root = GetRootComponent())
    {
        const FVector Location = Root->GetComponentLocation();
        // Divided by 100 like the vertical speed below: 250 becomes 2.5.
        Inputs.Location[0] = Location.X / 100.0;
        Inputs.Location[1] = Location.Y / 100.0;
        Inputs.Location[2] = Location.Z / 100.0;
        const FRotator Rotation = Root->GetComponentRotation();
        Inputs.BodyRoll = Rotation.Roll * DegreesToRadians;
        Inputs.BodyPitch = Rotation.Pitch * DegreesToRadians;
    }
    Inputs.ForceFeedback[0] = ForceFeedback.FfbCommand;
    Inputs.ForceFeedback[1] = ForceFeedback.RumbleLow;
    Inputs.ForceFeedback[2] = ForceFeedback.RumbleHigh;
    Inputs.Rcs.State = GetRcsState();
    {
        // The block releases the lock before the row is formatted and written, so file output does
        // not hold up other users of the lock.
        FScopeLock Lock(VehicleLock);
        Inputs.Rcs.Command = RcsFlightCommand;
        Inputs.Rcs.bSimulationPaused = bSimulationPaused;
        Inputs.Rcs.bFastRecharge = RcsSystem.Settings.FastRecharge;
    }
    Inputs.Rcs.VerticalSpeed = GetVelocity().Z / 100.0;
    Inputs.TrackId = TelemetryTrackId;
    const FKorvathVehicleConfiguration Configuration = GetConfigurationSnapshot();
    Inputs.bFourWheelDrive = Configuration.FourWheelDrive;
    Inputs.TwoWheelDriveAxle = Configuration.TwoWheelDriveAxle;

    if (!TelemetryWriter->Write(FormatTelemetryRow(Inputs)))
    {
        (void)TelemetryWriter->Close();
        // With the writer gone, later calls return at the null check, so the error is shown once
        // and not for each row.
        TelemetryWriter.reset();
        bTelemetryRecording = false;
        SetStatusMessage(TelemetryWriteErrorMessage, 5.0f);
    }
}

// Ends a recording without a status message. It can be called repeatedly or with no recording
// open.
void AKorvathVehicle::CloseTelemetry()
{
    if (TelemetryWriter != nullptr)
    {
        (void)TelemetryWriter->Close();
        TelemetryWriter.reset();
    }
    bTelemetryRecording = false;
}
