/*
 * Builds the thruster gas appearance in layers: record defaults, then the file's keys, then
 * command-line overrides, then a last sanitise. ReadRcsAppearance runs those steps in that order,
 * while the overrides are gathered separately and passed in. Loading and saving both go through
 * FKorvathSettingsFile and share its record of refused paths: a load that rejects a file marks it
 * there, and a later save moves the marked file aside before writing.
 */
#include "Drovane/Shared/KorvathRcsAppearanceFile.h"

#include "Drovane/Shared/KorvathSettingsFile.h"
#include "Engine/Core/CommandLine.h"
#include "Engine/Core/FileHelper.h"
#include "Engine/Core/Json.h"
#include "Engine/Core/Parse.h"
#include "Engine/Core/Paths.h"

namespace
{
// Keeps "not given" apart from "off": an absent switch gives nullopt, so the file's flag stands,
// while a given one always yields a value. "2" gives true; "0" and "yes" give false, the latter
// because a failed parse counts as 0.
std::optional<bool> ReadSwitch(std::string_view Name)
{
    const std::optional<std::string> Text = FCommandLine::Value(Name);
    if (!Text)
    {
        return std::nullopt;
    }
    const std::optional<std::int64_t> Whole = FParse::Int64(*Text);
    return Whole.value_or(0) != 0;
}

// Narrowing first keeps a huge finite value defined: 1e300 becomes the largest float, which the
// later sanitise clamps to the field's upper bound.
void Override(const std::optional<double>& Value, float& Field)
{
    if (Value)
    {
        Field = NarrowRcsAppearanceNumber(*Value);
    }
}
} // namespace

const char* GetRcsAppearanceLoadStatusWord(EKorvathRcsAppearanceLoad Load)
{
    switch (Load)
    {
    case EKorvathRcsAppearanceLoad::LoadedV1:
        return "loaded-v1";
    case EKorvathRcsAppearanceLoad::UnsupportedVersion:
        return "unsupported-version-defaults";
    case EKorvathRcsAppearanceLoad::InvalidJson:
        return "invalid-json-defaults";
    // Leaves the switch for the shared return below, which also covers a value outside the
    // enumerators.
    case EKorvathRcsAppearanceLoad::Defaults:
        break;
    }
    return "defaults";
}

std::string GetRcsAppearanceConfigurationPath(const std::optional<std::string>& Requested)
{
    if (Requested && !Requested->empty())
    {
        return *Requested;
    }
    return FPaths::Combine(FPaths::ConfigurationDir(), "RcsVisuals.json");
}

EKorvathRcsAppearanceLoad LoadRcsAppearanceFile(std::string_view Path, FKorvathRcsAppearance& Appearance)
{
    // Reset before reading, so the early returns hand back defaults and not whatever the caller's
    // record held.
    Appearance = FKorvathRcsAppearance();
    FJsonObject Object;
    switch (FKorvathSettingsFile::LoadObject(Object, Path))
    {
    case EKorvathSettingsFileLoad::NotRead:
        return EKorvathRcsAppearanceLoad::Defaults;
    case EKorvathSettingsFileLoad::Invalid:
        return EKorvathRcsAppearanceLoad::InvalidJson;
    case EKorvathSettingsFileLoad::Loaded:
        break;
    }
    // Preset to the supported version, so a file without the key passes the check below. The
    // comparison is made in double: 1.0 is accepted, 1.5 and 2 are refused.
    double Version = FKorvathRcsAppearance::SchemaVersion;
    (void)Object.TryGetNumberField("schemaVersion", Version);
    if (Version != FKorvathRcsAppearance::SchemaVersion)
    {
        // LoadObject refuses only what it cannot read or parse. This file parsed well, so without
        // this call the next save would replace it.
        FKorvathSettingsFile::Refuse(Path);
        return EKorvathRcsAppearanceLoad::UnsupportedVersion;
    }
    Appearance.FromJson(Object);
    return EKorvathRcsAppearanceLoad::LoadedV1;
}

std::string WriteRcsAppearanceText(const FKorvathRcsAppearance& Appearance)
{
    // The newline is added before the conversion, so the last line gets CR LF too.
    return FFileHelper::NormalizeLineEndingsToCrlf(FJson::Write(Appearance.ToJson()) + "\n");
}

bool SaveRcsAppearanceFile(std::string_view Path, const FKorvathRcsAppearance& Appearance)
{
    // A file the start never read (the default file skipped) may be of another version; reading it now marks it
    // refused, so the save keeps it aside instead of writing over it.
    if (!FKorvathSettingsFile::IsRefused(Path))
    {
        // A scratch record: the load resets its target, which must not be the appearance about to
        // be saved.
        FKorvathRcsAppearance Existing;
        (void)LoadRcsAppearanceFile(Path, Existing);
    }
    return FKorvathSettingsFile::Save(WriteRcsAppearanceText(Appearance), Path);
}

FKorvathRcsAppearanceOverrides ReadRcsAppearanceOverrides()
{
    FKorvathRcsAppearanceOverrides Overrides;
    Overrides.Density = FCommandLine::Value<double>("KorvathRcsVisualDensity");
    Overrides.Width = FCommandLine::Value<double>("KorvathRcsVisualWidth");
    Overrides.Length = FCommandLine::Value<double>("KorvathRcsVisualLength");
    Overrides.AirLifetime = FCommandLine::Value<double>("KorvathRcsVisualAirLifetime");
    Overrides.GroundLifetime = FCommandLine::Value<double>("KorvathRcsVisualGroundLifetime");
    Overrides.Turbulence = FCommandLine::Value<double>("KorvathRcsVisualTurbulence");
    Overrides.Quality = FCommandLine::Value<double>("KorvathRcsVisualQuality");
    Overrides.Enabled = ReadSwitch("KorvathRcsVisualEnabled");
    Overrides.GroundInteraction = ReadSwitch("KorvathRcsVisualGroundInteraction");
    return Overrides;
}

void ApplyRcsAppearanceOverrides(const FKorvathRcsAppearanceOverrides& Overrides, FKorvathRcsAppearance& Appearance)
{
    Override(Overrides.Density, Appearance.Density);
    Override(Overrides.Width, Appearance.Width);
    Override(Overrides.Length, Appearance.Length);
    Override(Overrides.AirLifetime, Appearance.AirLifetime);
    Override(Overrides.GroundLifetime, Appearance.GroundLifetime);
    Override(Overrides.Turbulence, Appearance.Turbulence);
    Override(Overrides.Quality, Appearance.Quality);
    // Tests whether the switch was given, not its value, so a given "0" still gets through to turn
    // the flag off.
    if (Overrides.Enabled)
    {
        Appearance.Enabled = *Overrides.Enabled;
    }
    if (Overrides.GroundInteraction)
    {
        Appearance.GroundInteraction = *Overrides.GroundInteraction;
    }
}

FKorvathRcsAppearanceReading ReadRcsAppearance(const std::optional<std::string>& RequestedPath,
                                               bool bIgnoreVehicleConfiguration,
                                               const FKorvathRcsAppearanceOverrides& Overrides)
{
    FKorvathRcsAppearanceReading Reading;
    // An empty path counts as not named. A named file is read even when the vehicle configuration
    // is ignored; that flag skips only the default file.
    const bool bNamed = RequestedPath && !RequestedPath->empty();
    if (bNamed || !bIgnoreVehicleConfiguration)
    {
        Reading.Load = LoadRcsAppearanceFile(GetRcsAppearanceConfigurationPath(RequestedPath), Reading.Appearance);
    }
    ApplyRcsAppearanceOverrides(Overrides, Reading.Appearance);
    // The load sanitised its own result, but the overrides came after it: a Density override of 9
    // is brought down to 4 here.
    Reading.Appearance.Sanitize();
    return Reading;
}
