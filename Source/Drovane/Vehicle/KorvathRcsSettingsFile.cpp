/*
 * Converts the thruster kit's settings to and from JSON and loads or saves them at a given path.
 * Two tables pair keys with pointers to fields, and both the writer and the reader walk them, so a
 * new entry works in both directions; the integer ModeButton is handled separately in each. Saving
 * goes from settings to object to text to disk. Loading fills a fresh record from the parsed
 * object, sanitises it and only then hands it to the caller.
 */
#include "Drovane/Vehicle/KorvathRcsSettingsFile.h"

#include "Drovane/Shared/KorvathSettingsFile.h"
#include "Engine/Core/FileHelper.h"
#include "Engine/Core/Paths.h"

namespace
{
using FSettings = FKorvathRcsSettings;

// Key names a double field; Settings.*Field then reads or writes it in whichever record is passed.
struct FNumberKey
{
    const char* Key;
    double FSettings::*Field;
};

struct FFlagKey
{
    const char* Key;
    bool FSettings::*Field;
};

// In the order the file lists them.
constexpr FNumberKey NumberKeys[] = {
    {"AirCapacityKg", &FSettings::AirCapacityKg},
    {"DryMassKg", &FSettings::DryMassKg},
    {"VerticalThrustN", &FSettings::VerticalThrustN},
    {"HorizontalThrustN", &FSettings::HorizontalThrustN},
    {"ExhaustVelocity", &FSettings::ExhaustVelocity},
    {"ValveSeconds", &FSettings::ValveSeconds},
    {"MaximumFlowKgS", &FSettings::MaximumFlowKgS},
    {"FullPressureBar", &FSettings::FullPressureBar},
    {"CutoffPressureBar", &FSettings::CutoffPressureBar},
    {"RegulatorPressureBar", &FSettings::RegulatorPressureBar},
    {"ReserveFraction", &FSettings::ReserveFraction},
    {"CompressorPowerKw", &FSettings::CompressorPowerKw},
    {"CompressorEfficiency", &FSettings::CompressorEfficiency},
    {"EnergyCapacityKwh", &FSettings::EnergyCapacityKwh},
    {"AngularResponse", &FSettings::AngularResponse},
    {"FastRechargeSeconds", &FSettings::FastRechargeSeconds},
    {"PitchAuthority", &FSettings::PitchAuthority},
};

constexpr FFlagKey FlagKeys[] = {
    {"Installed", &FSettings::Installed},       {"AngularDamping", &FSettings::AngularDamping},
    {"AutoRecharge", &FSettings::AutoRecharge}, {"InvertPitch", &FSettings::InvertPitch},
    {"FastRecharge", &FSettings::FastRecharge}, {"PitchInertiaCompensation", &FSettings::PitchInertiaCompensation},
};
} // namespace

std::string GetRcsConfigurationPath(const std::optional<std::string>& Requested)
{
    if (Requested && !Requested->empty())
    {
        return *Requested;
    }
    return FPaths::Combine(FPaths::ConfigurationDir(), "Rcs.json");
}

FJsonObject WriteRcsSettingsJson(const FKorvathRcsSettings& Settings)
{
    FJsonObject Object;
    // ApplyRcsSettingsObject does not read this number; it matches fields by key alone.
    Object.SetIntegerField("schemaVersion", 4);
    for (const FNumberKey& Entry : NumberKeys)
    {
        Object.SetNumberField(Entry.Key, Settings.*Entry.Field);
    }
    for (const FFlagKey& Entry : FlagKeys)
    {
        Object.SetBoolField(Entry.Key, Settings.*Entry.Field);
    }
    Object.SetIntegerField("ModeButton", Settings.ModeButton);
    return Object;
}

void ApplyRcsSettingsObject(const FJsonObject& Object, FKorvathRcsSettings& Settings)
{
    // The incoming value doubles as the fallback, so the caller chooses it by what it passes in.
    for (const FNumberKey& Entry : NumberKeys)
    {
        (void)Object.TryGetNumberField(Entry.Key, Settings.*Entry.Field);
    }
    for (const FFlagKey& Entry : FlagKeys)
    {
        (void)Object.TryGetBoolField(Entry.Key, Settings.*Entry.Field);
    }
    // Saturated while still a number: a value beyond the 32-bit range would otherwise be undefined to convert.
    (void)Object.TryGetInt32Field("ModeButton", Settings.ModeButton);
}

std::string WriteRcsSettingsText(const FKorvathRcsSettings& Settings)
{
    return FFileHelper::NormalizeLineEndingsToCrlf(FJson::Write(WriteRcsSettingsJson(Settings)));
}

EKorvathSettingsFileLoad LoadRcsSettingsFile(std::string_view Path, FKorvathRcsSettings& Settings)
{
    FJsonObject Object;
    if (const EKorvathSettingsFileLoad Read = FKorvathSettingsFile::LoadObject(Object, Path);
        Read != EKorvathSettingsFileLoad::Loaded)
    {
        return Read;
    }
    // Starting from a default record rather than from Settings keeps the caller's old values from
    // filling in for keys the file lacks.
    FKorvathRcsSettings Read;
    ApplyRcsSettingsObject(Object, Read);
    // Must come after the apply step, which copies values without checking their ranges, and
    // before the caller's record is overwritten.
    Read.Sanitize();
    Settings = Read;
    return EKorvathSettingsFileLoad::Loaded;
}

bool SaveRcsSettingsFile(std::string_view Path, const FKorvathRcsSettings& Settings)
{
    return FKorvathSettingsFile::Save(WriteRcsSettingsText(Settings), Path);
}
