// RcsVisuals.json: where it lives, how reading it ends, its text form, and the command-line switches that override
// what it holds. Plain functions, so the file can be read and written without a vehicle.
#pragma once

#include "Drovane/Shared/Records/KorvathRcsAppearance.h"

#include <optional>
#include <string>
#include <string_view>

// How the last reading of the file ended.
enum class EKorvathRcsAppearanceLoad
{
    Defaults,           // no file was read: skipped, missing or unreadable
    LoadedV1,           // a JSON object of schema version 1 (or none given); its keys were read
    UnsupportedVersion, // a JSON object of another schema version: nothing was read from it
    InvalidJson,        // not JSON, or its top level no object
};

// The word the visuals report gives for Load as its "loadStatus".
const char* GetRcsAppearanceLoadStatusWord(EKorvathRcsAppearanceLoad Load);

// Requested (the KorvathRcsVisualConfigurationPath= value, used as it stands) when it is not empty, else
// Configuration/RcsVisuals.json in the saved-data folder.
std::string GetRcsAppearanceConfigurationPath(const std::optional<std::string>& Requested);

// Reads the file at Path. Appearance becomes the defaults, with the file's keys on top when the result is LoadedV1,
// sanitised. A file of another version is kept aside by the next save rather than replaced.
EKorvathRcsAppearanceLoad LoadRcsAppearanceFile(std::string_view Path, FKorvathRcsAppearance& Appearance);

// The file's text: the JSON writer's layout, every line, the last one included, ended by CR LF (the save adds the
// byte-order mark).
std::string WriteRcsAppearanceText(const FKorvathRcsAppearance& Appearance);

// Creates the folder with its missing parents and replaces the file through a temporary file, so a failed write
// leaves the previous file whole. A file there of another version, or no JSON object, is kept aside first, whether
// or not it was read at the start. True when the new file is in place.
bool SaveRcsAppearanceFile(std::string_view Path, const FKorvathRcsAppearance& Appearance);

// The appearance switches of the command line; a field is empty when its switch is not given.
struct FKorvathRcsAppearanceOverrides
{
    std::optional<double> Density;        // KorvathRcsVisualDensity
    std::optional<double> Width;          // KorvathRcsVisualWidth
    std::optional<double> Length;         // KorvathRcsVisualLength
    std::optional<double> AirLifetime;    // KorvathRcsVisualAirLifetime, s
    std::optional<double> GroundLifetime; // KorvathRcsVisualGroundLifetime, s
    std::optional<double> Turbulence;     // KorvathRcsVisualTurbulence
    std::optional<double> Quality;        // KorvathRcsVisualQuality
    // A whole number: non-zero is on; zero, or a value that is no whole number, is off.
    std::optional<bool> Enabled;           // KorvathRcsVisualEnabled
    std::optional<bool> GroundInteraction; // KorvathRcsVisualGroundInteraction
};

// A number switch whose value is no number counts as not given.
FKorvathRcsAppearanceOverrides ReadRcsAppearanceOverrides();

// Writes every given override into Appearance, numbers narrowed to float; the result is not sanitised.
void ApplyRcsAppearanceOverrides(const FKorvathRcsAppearanceOverrides& Overrides, FKorvathRcsAppearance& Appearance);

// The appearance a vehicle starts with: the file at the requested path, or the default file unless the vehicle
// files are to be ignored, then the overrides on top, sanitised.
struct FKorvathRcsAppearanceReading
{
    FKorvathRcsAppearance Appearance;
    EKorvathRcsAppearanceLoad Load = EKorvathRcsAppearanceLoad::Defaults;
};
FKorvathRcsAppearanceReading ReadRcsAppearance(const std::optional<std::string>& RequestedPath,
                                               bool bIgnoreVehicleConfiguration,
                                               const FKorvathRcsAppearanceOverrides& Overrides);
