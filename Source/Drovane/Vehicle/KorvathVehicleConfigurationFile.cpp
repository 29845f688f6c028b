/*
 * Maps the vehicle configuration to a JSON object and back by walking one field table, whose
 * entries hold a key, a kind and member pointers. Loading parses the file, applies its members
 * over the contents the caller passes in and sanitises last; saving builds the object, turns it
 * into text and hands that to the settings file helper. Table order matters when reading, because
 * the rear suspension is seeded from the front values at the moment the rear spring rate entry is
 * reached.
 */
#include "Drovane/Vehicle/KorvathVehicleConfigurationFile.h"

#include "Drovane/Shared/KorvathSettingsFile.h"
#include "Drovane/Shared/KorvathTextMatch.h"
#include "Drovane/Shared/Records/KorvathVehicleConfigurationFields.h"
#include "Engine/Core/FileHelper.h"
#include "Engine/Core/Paths.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <vector>

namespace
{
using FConfiguration = FKorvathVehicleConfiguration;

// Works on the values C holds when called, so a front member read after this call would not reach
// the rear. With a front spring rate of 30000 and no rear member in the file, the rear rate ends
// at 30000, whatever it was before.
void SeedRearSuspensionFromFront(FConfiguration& C)
{
    C.RearSpringRate = C.SpringRate;
    C.RearCompressionDamping = C.CompressionDamping;
    C.RearReboundDamping = C.ReboundDamping;
    C.RearRestLength = C.RestLength;
    C.RearMaxCompression = C.MaxCompression;
    C.RearMaxDroop = C.MaxDroop;
    C.RearAntiRollRate = C.AntiRollRate;
}

template <std::size_t N>
void ReadNumberArray(const FJsonObject& Object, std::string_view Key, std::array<double, N>& Values)
{
    std::vector<FJsonValue> Elements;
    // A wrong length rejects the whole array: five gears for six slots change nothing.
    if (!Object.TryGetArrayField(Key, Elements) || Elements.size() != N)
    {
        return;
    }
    for (std::size_t Index = 0; Index < N; ++Index)
    {
        double Value = 0.0;
        // Inside an array of the right length, an element that yields no number keeps its old
        // value while its neighbours are still applied.
        if (Elements[Index].TryGetNumber(Value))
        {
            Values[Index] = Value;
        }
    }
}

template <std::size_t N> std::vector<FJsonValue> NumberArray(const std::array<double, N>& Values)
{
    std::vector<FJsonValue> Elements;
    Elements.reserve(N);
    for (const double Value : Values)
    {
        Elements.push_back(FJsonValue::MakeNumber(Value));
    }
    return Elements;
}
} // namespace

FKorvathVehicleFileLocation GetVehicleConfigurationLocation(const std::optional<std::string>& Requested)
{
    if (Requested && !Requested->empty())
    {
        return {*Requested, true};
    }
    return {FPaths::Combine(FPaths::ConfigurationDir(), "Vehicle.json"), false};
}

void ApplyVehicleConfigurationObject(const FJsonObject& Object, FKorvathVehicleFileContents& Contents)
{
    double Glass = 0.5;
    (void)Object.TryGetNumberField("GlassLightTransmission", Glass);
    // Clamped while still a double: a huge number would not fit a float.
    Contents.GlassLightTransmission = static_cast<float>(std::clamp(Glass, 0.0, 1.0));

    FConfiguration& C = Contents.Configuration;
    for (const FKorvathConfigurationField& Entry : KorvathConfigurationFields::All)
    {
        // An entry without a key has no member in the file, so its field keeps the value it had.
        if (Entry.Key == nullptr)
        {
            continue;
        }
        // Must run before the switch reads this entry; afterwards it would overwrite the rear rate
        // just read with the front one.
        if (Entry.Number == &FConfiguration::RearSpringRate)
        {
            SeedRearSuspensionFromFront(C);
        }
        switch (Entry.Kind)
        {
        case EKorvathConfigurationFieldKind::Number:
            (void)Object.TryGetNumberField(Entry.Key, C.*Entry.Number);
            break;
        case EKorvathConfigurationFieldKind::Flag:
            (void)Object.TryGetBoolField(Entry.Key, C.*Entry.Flag);
            break;
        case EKorvathConfigurationFieldKind::DrivenAxle:
        {
            // Starts empty, so when no text is read the axle becomes 0 and, unlike numbers and
            // flags, does not keep its earlier value.
            std::string Axle;
            (void)Object.TryGetStringField(Entry.Key, Axle);
            C.TwoWheelDriveAxle = KorvathText::EqualsIgnoreCase(Axle, "Front") ? 1 : 0;
            break;
        }
        }
    }
    ReadNumberArray(Object, "PressureBar", C.PressureBar);
    ReadNumberArray(Object, "Gears", C.Gears);
    (void)Object.TryGetBoolField("AnalogClutch", Contents.AnalogClutch);
}

FJsonObject BuildVehicleConfigurationObject(const FKorvathVehicleFileContents& Contents)
{
    const FConfiguration& C = Contents.Configuration;
    FJsonObject Object;
    for (const FKorvathConfigurationField& Entry : KorvathConfigurationFields::All)
    {
        if (Entry.Key == nullptr)
        {
            continue;
        }
        switch (Entry.Kind)
        {
        case EKorvathConfigurationFieldKind::Number:
            Object.SetNumberField(Entry.Key, C.*Entry.Number);
            break;
        case EKorvathConfigurationFieldKind::Flag:
            Object.SetBoolField(Entry.Key, C.*Entry.Flag);
            break;
        case EKorvathConfigurationFieldKind::DrivenAxle:
            // Any value other than 1 is written as "Rear" and reads back as 0.
            Object.SetStringField(Entry.Key, C.TwoWheelDriveAxle == 1 ? "Front" : "Rear");
            break;
        }
    }
    Object.SetArrayField("PressureBar", NumberArray(C.PressureBar));
    Object.SetArrayField("Gears", NumberArray(C.Gears));
    Object.SetBoolField("AnalogClutch", Contents.AnalogClutch);
    Object.SetNumberField("GlassLightTransmission", Contents.GlassLightTransmission);
    Object.SetIntegerField("schemaVersion", 4);
    return Object;
}

std::string WriteVehicleConfigurationText(const FKorvathVehicleFileContents& Contents)
{
    return FFileHelper::NormalizeLineEndingsToCrlf(FJson::Write(BuildVehicleConfigurationObject(Contents)));
}

EKorvathSettingsFileLoad LoadVehicleConfigurationFile(std::string_view Path, FKorvathVehicleFileContents& Contents)
{
    FJsonObject Object;
    // Returning here, before the apply step, is what leaves Contents untouched on failure.
    if (const EKorvathSettingsFileLoad Read = FKorvathSettingsFile::LoadObject(Object, Path);
        Read != EKorvathSettingsFileLoad::Loaded)
    {
        return Read;
    }
    ApplyVehicleConfigurationObject(Object, Contents);
    // Runs after all members are in, so it sees the final combination of values. It covers the
    // configuration only; the glass setting was already clamped while being applied.
    Contents.Configuration.Sanitize();
    return EKorvathSettingsFileLoad::Loaded;
}

bool SaveVehicleConfigurationFile(std::string_view Path, const FKorvathVehicleFileContents& Contents)
{
    return FKorvathSettingsFile::Save(WriteVehicleConfigurationText(Contents), Path);
}
