// The telemetry CSV the vehicle records while the player asks for it: the file's name, its 170 columns (header and
// rows) and the append-only file it is written to.
#pragma once

#include "Drovane/Dynamics/Vehicle/KorvathVehicleState.h"
#include "Drovane/Rcs/KorvathRcsFlightCommand.h"
#include "Drovane/Shared/Records/KorvathRcsState.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <string_view>

// The thruster columns of one row.
struct FKorvathRcsTelemetryInputs
{
    FKorvathRcsState State;           // the locked copy of the working state
    FKorvathRcsFlightCommand Command; // the published flight command
    bool bSimulationPaused = false;   // the vehicle's simulation pause
    bool bFastRecharge = false;       // the thruster settings' fast recharge
    double VerticalSpeed = 0.0;       // m/s, world z velocity of the chassis body
};

// Everything one telemetry row prints.
struct FKorvathTelemetryRowInputs
{
    FKorvathVehicleState State;            // the published state snapshot
    double Location[3] = {};               // m, world location of the vehicle's root; 0 without one
    double BodyRoll = 0.0;                 // rad, roll of the root's world rotation
    double BodyPitch = 0.0;                // rad, pitch of the root's world rotation
    double ForceFeedback[3] = {};          // wheel command [-1, 1], low and high rumble [0, 1] of the last frame
    double SimulatedForceFeedback[3] = {}; // the brake self-test's simulated output; 0 outside it
    FKorvathRcsTelemetryInputs Rcs;
    std::string TrackId;                // the track of the file name: letters, digits, '-' and '_' only
    bool bFourWheelDrive = false;       // configuration
    std::int32_t TwoWheelDriveAxle = 0; // configuration: 1 front, else rear
};

// The number of columns of the header and of every row.
inline constexpr std::size_t KorvathTelemetryColumnCount = 170;

// Keeps letters, digits, '-' and '_' and turns every other byte into '_', so that a name can neither leave its
// folder in a path nor split a CSV field.
std::string RestrictTelemetryName(std::string_view Name);

// "<track>_<profile>_<YYYYmmdd_HHMMSS>.<tag>.csv" with both names restricted, an empty profile read as "Drive", and
// the tag the first 8 characters of the GUID text.
std::string BuildTelemetryFileName(std::string_view TrackId, std::string_view TestProfile, const std::tm& LocalTime,
                                   std::string_view GuidText);

// The column names, comma-separated, ending in CR LF.
std::string BuildTelemetryHeader();
// One row, ending in CR LF.
std::string FormatTelemetryRow(const FKorvathTelemetryRowInputs& Inputs);

// The 47 thruster columns, each name or value preceded by a comma.
void AppendRcsTelemetryHeader(std::string& Out);
void AppendRcsTelemetryColumns(std::string& Out, const FKorvathRcsTelemetryInputs& Inputs);

// A file written from its start, each write pushed to the operating system at once so that a full disk or a lost
// folder shows up on the write that met it. Not copyable; closes itself when destroyed.
class FKorvathTelemetryFile
{
public:
    FKorvathTelemetryFile() = default;
    FKorvathTelemetryFile(const FKorvathTelemetryFile&) = delete;
    FKorvathTelemetryFile& operator=(const FKorvathTelemetryFile&) = delete;
    ~FKorvathTelemetryFile();

    // Creates or truncates the file (the folder must exist). False when it cannot be opened; a file already open
    // is closed first.
    [[nodiscard]] bool Open(const std::string& Path);
    // True when every byte reached the operating system.
    [[nodiscard]] bool Write(std::string_view Bytes);
    // True when the file was open and closed without error.
    [[nodiscard]] bool Close();
    bool IsOpen() const { return File != nullptr; }
    const std::string& GetPath() const { return Path; }

private:
    std::FILE* File = nullptr;
    std::string Path;
};
