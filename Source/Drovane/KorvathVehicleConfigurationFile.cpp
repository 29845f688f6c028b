/*
 * Carries the vehicle configuration to and from a JSON file. One table of keys and member pointers
 * drives both directions, so a scalar setting is read and written under the same name; arrays and
 * the two values outside the configuration are handled beside it. Loading reads the text, parses
 * it, lays the keys found over the caller's contents and then sanitizes the configuration. Saving
 * builds the object, turns it into text and hands that to the settings file code. The path comes
 * from the command line or from the configuration directory.
 */
#include "Drovane/KorvathVehicleConfigurationFile.h"

#include "Drovane/KorvathTextMatch.h"
#include "Drovane/Shared/KorvathSettingsFile.h"
#include "Engine/Core/CommandLine.h"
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

// Tells the reader and the writer which member pointer of an entry to use, or that the entry needs
// special handling.
enum class EKeyKind
{
    Number,
    Flag,
    DrivenAxle, // TwoWheelDriveAxle: the text "Front" or "Rear"
};

// Number is set only for Number entries and Flag only for Flag entries; the driven axle has
// neither. Check Kind before using a pointer, since going through a null one is undefined. A new
// key also needs the table's length raised, and a length that is too large would leave entries
// with a null Key.
struct FScalarKey
{
    const char* Key;
    EKeyKind Kind;
    double FConfiguration::*Number;
    bool FConfiguration::*Flag;
};

// The parameter type ties the kind to the field, so a bool field can't be entered as a number by
// mistake.
constexpr FScalarKey NumberKey(const char* Key, double FConfiguration::*Field)
{
    return {Key, EKeyKind::Number, Field, nullptr};
}

constexpr FScalarKey FlagKey(const char* Key, bool FConfiguration::*Field)
{
    return {Key, EKeyKind::Flag, nullptr, Field};
}

// The scalar keys in the order the file is written. Reading follows the same order; it matters only in that the rear
// suspension is seeded from the front values just before RearSpringRate.
constexpr std::array<FScalarKey, 77> ScalarKeys = {
    NumberKey("SprungMass", &FConfiguration::SprungMass),
    NumberKey("UnsprungMass", &FConfiguration::UnsprungMass),
    NumberKey("Wheelbase", &FConfiguration::Wheelbase),
    NumberKey("Track", &FConfiguration::Track),
    NumberKey("ComHeightOffset", &FConfiguration::ComHeightOffset),
    NumberKey("Radius", &FConfiguration::Radius),
    NumberKey("TireWidth", &FConfiguration::TireWidth),
    NumberKey("WheelInertia", &FConfiguration::WheelInertia),
    NumberKey("SpringRate", &FConfiguration::SpringRate),
    NumberKey("CompressionDamping", &FConfiguration::CompressionDamping),
    NumberKey("ReboundDamping", &FConfiguration::ReboundDamping),
    NumberKey("RestLength", &FConfiguration::RestLength),
    NumberKey("MaxCompression", &FConfiguration::MaxCompression),
    NumberKey("MaxDroop", &FConfiguration::MaxDroop),
    NumberKey("AntiRollRate", &FConfiguration::AntiRollRate),
    NumberKey("TireStiffness", &FConfiguration::TireStiffness),
    NumberKey("TireDamping", &FConfiguration::TireDamping),
    NumberKey("LongitudinalStiffness", &FConfiguration::LongitudinalStiffness),
    NumberKey("LateralStiffness", &FConfiguration::LateralStiffness),
    NumberKey("RelaxationLength", &FConfiguration::RelaxationLength),
    NumberKey("PeakTorque", &FConfiguration::PeakTorque),
    NumberKey("EngineInertia", &FConfiguration::EngineInertia),
    NumberKey("IdleRpm", &FConfiguration::IdleRpm),
    NumberKey("MaxRpm", &FConfiguration::MaxRpm),
    NumberKey("ReverseRatio", &FConfiguration::ReverseRatio),
    NumberKey("FinalDrive", &FConfiguration::FinalDrive),
    NumberKey("LowRangeRatio", &FConfiguration::LowRangeRatio),
    NumberKey("Efficiency", &FConfiguration::Efficiency),
    NumberKey("ClutchCapacity", &FConfiguration::ClutchCapacity),
    NumberKey("MaxBrakeTorque", &FConfiguration::MaxBrakeTorque),
    NumberKey("BrakeFrontFraction", &FConfiguration::BrakeFrontFraction),
    NumberKey("DragArea", &FConfiguration::DragArea),
    NumberKey("AmbientC", &FConfiguration::AmbientC),
    NumberKey("SteeringDegrees", &FConfiguration::SteeringDegrees),
    NumberKey("SteeringRate", &FConfiguration::SteeringRate),
    NumberKey("DeadZone", &FConfiguration::DeadZone),
    FlagKey("Automatic", &FConfiguration::Automatic),
    FlagKey("AssistedClutch", &FConfiguration::AssistedClutch),
    FlagKey("FourWheelDrive", &FConfiguration::FourWheelDrive),
    FlagKey("LowRange", &FConfiguration::LowRange),
    FlagKey("FrontLock", &FConfiguration::FrontLock),
    FlagKey("RearLock", &FConfiguration::RearLock),
    FlagKey("LimitedSlip", &FConfiguration::LimitedSlip),
    FlagKey("Abs", &FConfiguration::Abs),
    {"TwoWheelDriveAxle", EKeyKind::DrivenAxle, nullptr, nullptr},
    NumberKey("SteeringResponseSeconds", &FConfiguration::SteeringResponseSeconds),
    NumberKey("GamepadSteeringExponent", &FConfiguration::GamepadSteeringExponent),
    NumberKey("BrakeApplySeconds", &FConfiguration::BrakeApplySeconds),
    NumberKey("BrakeReleaseSeconds", &FConfiguration::BrakeReleaseSeconds),
    NumberKey("BrakeHeatCapacity", &FConfiguration::BrakeHeatCapacity),
    NumberKey("BrakeCooling", &FConfiguration::BrakeCooling),
    NumberKey("BrakeFadeStart", &FConfiguration::BrakeFadeStart),
    NumberKey("BrakeFadeEnd", &FConfiguration::BrakeFadeEnd),
    NumberKey("HillHoldSeconds", &FConfiguration::HillHoldSeconds),
    NumberKey("DescentSpeed", &FConfiguration::DescentSpeed),
    FlagKey("Ebd", &FConfiguration::Ebd),
    FlagKey("HillStartAssist", &FConfiguration::HillStartAssist),
    FlagKey("HillDescent", &FConfiguration::HillDescent),
    NumberKey("RearSpringRate", &FConfiguration::RearSpringRate),
    NumberKey("RearCompressionDamping", &FConfiguration::RearCompressionDamping),
    NumberKey("RearReboundDamping", &FConfiguration::RearReboundDamping),
    NumberKey("RearRestLength", &FConfiguration::RearRestLength),
    NumberKey("RearMaxCompression", &FConfiguration::RearMaxCompression),
    NumberKey("RearMaxDroop", &FConfiguration::RearMaxDroop),
    NumberKey("RearAntiRollRate", &FConfiguration::RearAntiRollRate),
    NumberKey("FrontAxleRollInertia", &FConfiguration::FrontAxleRollInertia),
    NumberKey("RearAxleRollInertia", &FConfiguration::RearAxleRollInertia),
    NumberKey("FrontRadiusArmLength", &FConfiguration::FrontRadiusArmLength),
    NumberKey("RearRadiusArmLength", &FConfiguration::RearRadiusArmLength),
    NumberKey("DriverMass", &FConfiguration::DriverMass),
    NumberKey("PassengerMass", &FConfiguration::PassengerMass),
    NumberKey("CargoMass", &FConfiguration::CargoMass),
    NumberKey("RoofMass", &FConfiguration::RoofMass),
    NumberKey("FuelMass", &FConfiguration::FuelMass),
    NumberKey("CargoOffsetY", &FConfiguration::CargoOffsetY),
    FlagKey("FrontBarConnected", &FConfiguration::FrontBarConnected),
    FlagKey("RearBarConnected", &FConfiguration::RearBarConnected),
};

// Lets a file that holds only front values drive both axles: with SpringRate 30000 and no
// RearSpringRate the rear gets 30000 too. It overwrites whatever rear values the contents held
// before the load, and rear keys in the file then replace the seeded ones.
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

// Takes the array only if it has exactly N elements; otherwise the old values all stay. Within a
// fitting array, an element that isn't accepted as a number keeps its old value while its
// neighbours are still updated.
template <std::size_t N>
void ReadNumberArray(const FJsonObject& Object, std::string_view Key, std::array<double, N>& Values)
{
    std::vector<FJsonValue> Elements;
    if (!Object.TryGetArrayField(Key, Elements) || Elements.size() != N)
    {
        return;
    }
    for (std::size_t Index = 0; Index < N; ++Index)
    {
        double Value = 0.0;
        if (Elements[Index].TryGetNumber(Value))
        {
            Values[Index] = Value;
        }
    }
}

// Writes all N values, the length ReadNumberArray insists on when the file is read back.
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

FKorvathVehicleFileLocation GetVehicleConfigurationLocation()
{
    const std::optional<std::string> Requested = FCommandLine::Value("KorvathConfigurationPath");
    // An option given with an empty value counts as not given. The second member of the result
    // tells the caller whether the path was requested on the command line.
    if (Requested && !Requested->empty())
    {
        return {*Requested, true};
    }
    return {FPaths::Combine(FPaths::ConfigurationDir(), "Vehicle.json"), false};
}

// Lays the object over Contents: most missing keys keep the value already there. Exceptions are
// the glass transmission, the driven axle and the rear suspension, which fall back to 0.5, the
// rear axle and the front values. Ranges of the configuration are not checked here;
// LoadVehicleConfigurationFile calls Sanitize afterwards.
void ApplyVehicleConfigurationObject(const FJsonObject& Object, FKorvathVehicleFileContents& Contents)
{
    double Glass = 0.5;
    (void)Object.TryGetNumberField("GlassLightTransmission", Glass);
    // Clamped while still a double: a huge number would not fit a float.
    Contents.GlassLightTransmission = static_cast<float>(std::clamp(Glass, 0.0, 1.0));

    FConfiguration& C = Contents.Configuration;
    for (const FScalarKey& Entry : ScalarKeys)
    {
        // Relies on the table order: the front suspension has been read by now and the rear keys
        // are still to come. Moving RearSpringRate behind another rear key would let the seeding
        // wipe out that key's value. Flag entries have a null Number and can't match.
        if (Entry.Number == &FConfiguration::RearSpringRate)
        {
            SeedRearSuspensionFromFront(C);
        }
        switch (Entry.Kind)
        {
        case EKeyKind::Number:
            (void)Object.TryGetNumberField(Entry.Key, C.*Entry.Number);
            break;
        case EKeyKind::Flag:
            (void)Object.TryGetBoolField(Entry.Key, C.*Entry.Flag);
            break;
        case EKeyKind::DrivenAxle:
        {
            std::string Axle;
            (void)Object.TryGetStringField(Entry.Key, Axle);
            // The text stays empty when the key is missing, so a missing, misspelt or "Rear" value
            // gives 0, and only "Front" in any letter case gives 1.
            C.TwoWheelDriveAxle = KorvathText::EqualsIgnoreCase(Axle, "Front") ? 1 : 0;
            break;
        }
        }
    }
    ReadNumberArray(Object, "PressureBar", C.PressureBar);
    ReadNumberArray(Object, "Gears", C.Gears);
    (void)Object.TryGetBoolField("AnalogClutch", Contents.AnalogClutch);
}

// The counterpart of ApplyVehicleConfigurationObject. It writes all the keys, also those equal to
// a default, so a saved file doesn't depend on the fallbacks used when reading.
FJsonObject BuildVehicleConfigurationObject(const FKorvathVehicleFileContents& Contents)
{
    const FConfiguration& C = Contents.Configuration;
    FJsonObject Object;
    for (const FScalarKey& Entry : ScalarKeys)
    {
        switch (Entry.Kind)
        {
        case EKeyKind::Number:
            Object.SetNumberField(Entry.Key, C.*Entry.Number);
            break;
        case EKeyKind::Flag:
            Object.SetBoolField(Entry.Key, C.*Entry.Flag);
            break;
        case EKeyKind::DrivenAxle:
            // Mirrors the reader: 1 is the front axle and any other value is written as "Rear".
            Object.SetStringField(Entry.Key, C.TwoWheelDriveAxle == 1 ? "Front" : "Rear");
            break;
        }
    }
    Object.SetArrayField("PressureBar", NumberArray(C.PressureBar));
    Object.SetArrayField("Gears", NumberArray(C.Gears));
    Object.SetBoolField("AnalogClutch", Contents.AnalogClutch);
    Object.SetNumberField("GlassLightTransmission", Contents.GlassLightTransmission);
    // The reader above does not consult this number; it deals with older or partial files key by
    // key.
    Object.SetIntegerField("schemaVersion", 4);
    return Object;
}

// Line endings are converted last, on the finished text, so the whole file uses CRLF.
std::string WriteVehicleConfigurationText(const FKorvathVehicleFileContents& Contents)
{
    return FFileHelper::NormalizeLineEndingsToCrlf(FJson::Write(BuildVehicleConfigurationObject(Contents)));
}

// Contents is changed only when the result is Loaded. The other results return before anything is
// applied, so the caller can keep using what it passed in.
EKorvathVehicleFileLoad LoadVehicleConfigurationFile(std::string_view Path, FKorvathVehicleFileContents& Contents)
{
    std::string Text;
    switch (FKorvathSettingsFile::Load(Text, Path))
    {
    case EFileReadStatus::Ok:
        break;
    // Both cases give NotRead, so the caller can't tell an absent file from one that could not be
    // opened.
    case EFileReadStatus::Missing:
    case EFileReadStatus::Unreadable:
        return EKorvathVehicleFileLoad::NotRead;
    case EFileReadStatus::TooLarge:
        return EKorvathVehicleFileLoad::Invalid;
    }
    const std::optional<FJsonObject> Object = FJson::ParseObject(Text);
    if (!Object)
    {
        // Reached only for text that was read but isn't a JSON object. A file that is too large
        // returns earlier, without this call.
        FKorvathSettingsFile::Refuse(Path);
        return EKorvathVehicleFileLoad::Invalid;
    }
    ApplyVehicleConfigurationObject(*Object, Contents);
    // Runs after all the keys are in, so it sees the complete configuration and not a half-read
    // one. It covers Configuration alone; the glass value was already clamped while being applied.
    Contents.Configuration.Sanitize();
    return EKorvathVehicleFileLoad::Loaded;
}

// Writes the contents as they are, without sanitizing them first, and passes on whether the save
// succeeded.
bool SaveVehicleConfigurationFile(std::string_view Path, const FKorvathVehicleFileContents& Contents)
{
    return FKorvathSettingsFile::Save(WriteVehicleConfigurationText(Contents), Path);
}
