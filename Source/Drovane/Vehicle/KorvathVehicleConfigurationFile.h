// Vehicle.json: where it lives, how its members map onto the vehicle configuration and the two settings the vehicle
// keeps beside it, and its text form. Plain functions, so the file format can be read and written without a vehicle.
#pragma once

#include "Drovane/Shared/KorvathSettingsFile.h"

#include "Drovane/Shared/Records/KorvathVehicleConfiguration.h"
#include "Engine/Core/Json.h"

#include <optional>
#include <string>
#include <string_view>

// Everything Vehicle.json holds: the keyed fields of the configuration plus the glass and clutch settings.
struct FKorvathVehicleFileContents
{
    FKorvathVehicleConfiguration Configuration;
    float GlassLightTransmission = 0.5f; // [0, 1], fraction of light the glass lets through
    bool AnalogClutch = false;           // the clutch pedal is read as an analogue axis
};

// Where Vehicle.json is read and written.
struct FKorvathVehicleFileLocation
{
    std::string Path;
    // KorvathConfigurationPath= named the file: the default file's skip switch does not apply, and save-all leaves
    // the other settings files alone.
    bool bExplicit = false;
};

// Requested (the KorvathConfigurationPath= value) when it is not empty, else Configuration/Vehicle.json in the
// saved-data folder.
FKorvathVehicleFileLocation GetVehicleConfigurationLocation(const std::optional<std::string>& Requested);

// Applies the members of a Vehicle.json object on top of Contents, field by field: a missing member or one of the
// wrong type leaves its field as it was. The glass setting restarts from 0.5 before its member is read (and is
// clamped to [0, 1]), the rear
// suspension restarts from the front values before the rear members are read, the driven axle is the front only
// for the text "Front" (any letter case), and PressureBar and Gears apply only with exactly 4 and 6 elements. The
// result is not sanitised.
void ApplyVehicleConfigurationObject(const FJsonObject& Object, FKorvathVehicleFileContents& Contents);

// The Vehicle.json object of Contents: the 77 scalar keys, PressureBar, Gears, AnalogClutch, GlassLightTransmission
// and schemaVersion 4, in that order.
FJsonObject BuildVehicleConfigurationObject(const FKorvathVehicleFileContents& Contents);

// The file's text: the JSON writer's layout with CR LF line ends (the caller adds the byte-order mark).
std::string WriteVehicleConfigurationText(const FKorvathVehicleFileContents& Contents);

// Reads the file at Path into Contents (see ApplyVehicleConfigurationObject), then sanitises the configuration.
// Contents is changed only when the result is Loaded. A file that is there but not Loaded is kept by the next save
// (FKorvathSettingsFile).
EKorvathSettingsFileLoad LoadVehicleConfigurationFile(std::string_view Path, FKorvathVehicleFileContents& Contents);

// Creates the folder with its missing parents, keeps a refused file under a free ".rejected" name and replaces the
// file through a temporary file, so a failed write leaves the previous file whole. True when the new file is in
// place.
bool SaveVehicleConfigurationFile(std::string_view Path, const FKorvathVehicleFileContents& Contents);
