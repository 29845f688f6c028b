// The vehicle configuration's scalar fields in one table: the key each is saved under in Vehicle.json, in the
// order the file is written, and the range the sanitiser keeps each number in. BrakeFadeEnd has no fixed range
// (its lower bound follows the sanitised BrakeFadeStart); the thrusters' masses are sanitised but saved elsewhere.
#pragma once

#include "Drovane/Shared/Records/KorvathVehicleConfiguration.h"

#include <array>

// Tells code that walks the table how to reach a field's value: through the Number pointer,
// through the Flag pointer, or, for the driven axle, by naming the member itself.
enum class EKorvathConfigurationFieldKind
{
    Number,
    Flag,
    DrivenAxle, // TwoWheelDriveAxle: the text "Front" or "Rear"
};

// One row of the table. It holds pointers to members rather than addresses inside a record, so the
// same constant table serves every configuration: the sanitiser applies one row both to the record
// being cleaned and to the default record.
struct FKorvathConfigurationField
{
    // Only the pointer is kept, so the text must outlive the table; the string literals used below
    // do.
    const char* Key; // in Vehicle.json; null: not saved there
    // Check this before using either member pointer, because at most one of them is set.
    EKorvathConfigurationFieldKind Kind;
    // Null for flags and for the driven axle, where applying it to a record would be undefined
    // behaviour.
    double FKorvathVehicleConfiguration::*Number;
    // Null for every kind but Flag.
    bool FKorvathVehicleConfiguration::*Flag;
    // When true, Number must be set, since the sanitiser follows it without a further test.
    bool bRanged; // the sanitiser keeps the number in [Minimum, Maximum]; a non-finite one takes its default
    // Both limits are inclusive. They are 0 in rows that are not ranged, where they are fillers
    // and not a range of [0, 0].
    double Minimum;
    double Maximum;
};

namespace KorvathConfigurationFields
{
using FConfiguration = FKorvathVehicleConfiguration;
using EKind = EKorvathConfigurationFieldKind;

// A saved number without a fixed range. The sanitiser's loop passes over it, so its limits have to
// be applied separately, as Sanitize does for BrakeFadeEnd after the loop. A new field added this
// way stays unchecked until such a step is written.
constexpr FKorvathConfigurationField Number(const char* Key, double FConfiguration::*Field)
{
    // The values fill the struct by position, here and in the other helpers, so a change to the
    // order of its members must be repeated in each. Minimum and Maximum share a type, and
    // swapping them would still compile.
    return {Key, EKind::Number, Field, nullptr, false, 0.0, 0.0};
}

// A saved number with fixed limits. Minimum must not exceed Maximum, which nothing here checks.
// The row for Radius, with 0.3 and 0.6, makes the sanitiser turn 0.7 into 0.6, 0.1 into 0.3 and a
// NaN into the default 0.435.
constexpr FKorvathConfigurationField Ranged(const char* Key, double FConfiguration::*Field, double Minimum,
                                            double Maximum)
{
    return {Key, EKind::Number, Field, nullptr, true, Minimum, Maximum};
}

// A number that is clamped like the others but has no key. The row for RcsAirMass turns 350 into
// 300. Code that looks fields up by key or writes them out has to skip these rows before it uses
// the key as text.
constexpr FKorvathConfigurationField Unsaved(double FConfiguration::*Field, double Minimum, double Maximum)
{
    return {nullptr, EKind::Number, Field, nullptr, true, Minimum, Maximum};
}

// An on/off field. There is nothing to clamp, and leaving bRanged false keeps the sanitiser away
// from the null Number pointer.
constexpr FKorvathConfigurationField Flag(const char* Key, bool FConfiguration::*Field)
{
    return {Key, EKind::Flag, nullptr, Field, false, 0.0, 0.0};
}

// The driven axle is an int32_t, which neither member pointer can address, so the row carries just
// its key and kind. That still gives it a place in the file order. Sanitize checks the value by
// name, outside its loop over the table.
constexpr FKorvathConfigurationField DrivenAxle(const char* Key)
{
    return {Key, EKind::DrivenAxle, nullptr, nullptr, false, 0.0, 0.0};
}

// Reading Vehicle.json follows the same order; it matters only in that the rear suspension is seeded from the
// front values just before RearSpringRate.
inline constexpr std::array<FKorvathConfigurationField, 79> All = {
    Ranged("SprungMass", &FConfiguration::SprungMass, 800.0, 3500.0),
    Ranged("UnsprungMass", &FConfiguration::UnsprungMass, 20.0, 100.0),
    Ranged("Wheelbase", &FConfiguration::Wheelbase, 2.0, 4.0),
    Ranged("Track", &FConfiguration::Track, 1.3, 2.4),
    Ranged("ComHeightOffset", &FConfiguration::ComHeightOffset, -0.4, 0.2),
    Ranged("Radius", &FConfiguration::Radius, 0.3, 0.6),
    Ranged("TireWidth", &FConfiguration::TireWidth, 0.18, 0.4),
    Ranged("WheelInertia", &FConfiguration::WheelInertia, 1.0, 8.0),
    Ranged("SpringRate", &FConfiguration::SpringRate, 20000.0, 100000.0),
    Ranged("CompressionDamping", &FConfiguration::CompressionDamping, 1000.0, 8000.0),
    Ranged("ReboundDamping", &FConfiguration::ReboundDamping, 1000.0, 10000.0),
    Ranged("RestLength", &FConfiguration::RestLength, 0.3, 0.65),
    Ranged("MaxCompression", &FConfiguration::MaxCompression, 0.15, 0.28),
    Ranged("MaxDroop", &FConfiguration::MaxDroop, 0.04, 0.18),
    Ranged("AntiRollRate", &FConfiguration::AntiRollRate, 0.0, 30000.0),
    Ranged("TireStiffness", &FConfiguration::TireStiffness, 100000.0, 400000.0),
    Ranged("TireDamping", &FConfiguration::TireDamping, 100.0, 1000.0),
    Ranged("LongitudinalStiffness", &FConfiguration::LongitudinalStiffness, 30000.0, 160000.0),
    Ranged("LateralStiffness", &FConfiguration::LateralStiffness, 30000.0, 160000.0),
    Ranged("RelaxationLength", &FConfiguration::RelaxationLength, 0.05, 0.6),
    Ranged("PeakTorque", &FConfiguration::PeakTorque, 100.0, 650.0),
    Ranged("EngineInertia", &FConfiguration::EngineInertia, 0.15, 1.0),
    Ranged("IdleRpm", &FConfiguration::IdleRpm, 650.0, 1200.0),
    Ranged("MaxRpm", &FConfiguration::MaxRpm, 4000.0, 7500.0),
    Ranged("ReverseRatio", &FConfiguration::ReverseRatio, 2.0, 5.0),
    Ranged("FinalDrive", &FConfiguration::FinalDrive, 2.5, 5.5),
    Ranged("LowRangeRatio", &FConfiguration::LowRangeRatio, 1.5, 4.0),
    Ranged("Efficiency", &FConfiguration::Efficiency, 0.7, 1.0),
    Ranged("ClutchCapacity", &FConfiguration::ClutchCapacity, 300.0, 1000.0),
    Ranged("MaxBrakeTorque", &FConfiguration::MaxBrakeTorque, 1000.0, 4000.0),
    Ranged("BrakeFrontFraction", &FConfiguration::BrakeFrontFraction, 0.5, 0.8),
    Ranged("DragArea", &FConfiguration::DragArea, 0.4, 1.8),
    Ranged("AmbientC", &FConfiguration::AmbientC, -10.0, 45.0),
    Ranged("SteeringDegrees", &FConfiguration::SteeringDegrees, 20.0, 42.0),
    Ranged("SteeringRate", &FConfiguration::SteeringRate, 0.3, 4.0),
    Ranged("DeadZone", &FConfiguration::DeadZone, 0.0, 0.3),
    Flag("Automatic", &FConfiguration::Automatic),
    Flag("AssistedClutch", &FConfiguration::AssistedClutch),
    Flag("FourWheelDrive", &FConfiguration::FourWheelDrive),
    Flag("LowRange", &FConfiguration::LowRange),
    Flag("FrontLock", &FConfiguration::FrontLock),
    Flag("RearLock", &FConfiguration::RearLock),
    Flag("LimitedSlip", &FConfiguration::LimitedSlip),
    Flag("Abs", &FConfiguration::Abs),
    DrivenAxle("TwoWheelDriveAxle"),
    Ranged("SteeringResponseSeconds", &FConfiguration::SteeringResponseSeconds, 0.04, 0.3),
    Ranged("GamepadSteeringExponent", &FConfiguration::GamepadSteeringExponent, 1.0, 2.5),
    Ranged("BrakeApplySeconds", &FConfiguration::BrakeApplySeconds, 0.02, 0.3),
    Ranged("BrakeReleaseSeconds", &FConfiguration::BrakeReleaseSeconds, 0.02, 0.3),
    Ranged("BrakeHeatCapacity", &FConfiguration::BrakeHeatCapacity, 8000.0, 40000.0),
    Ranged("BrakeCooling", &FConfiguration::BrakeCooling, 10.0, 100.0),
    Ranged("BrakeFadeStart", &FConfiguration::BrakeFadeStart, 150.0, 500.0),
    Number("BrakeFadeEnd", &FConfiguration::BrakeFadeEnd),
    Ranged("HillHoldSeconds", &FConfiguration::HillHoldSeconds, 0.5, 4.0),
    Ranged("DescentSpeed", &FConfiguration::DescentSpeed, 0.8, 5.0),
    Flag("Ebd", &FConfiguration::Ebd),
    Flag("HillStartAssist", &FConfiguration::HillStartAssist),
    Flag("HillDescent", &FConfiguration::HillDescent),
    Ranged("RearSpringRate", &FConfiguration::RearSpringRate, 20000.0, 100000.0),
    Ranged("RearCompressionDamping", &FConfiguration::RearCompressionDamping, 1000.0, 8000.0),
    Ranged("RearReboundDamping", &FConfiguration::RearReboundDamping, 1000.0, 10000.0),
    Ranged("RearRestLength", &FConfiguration::RearRestLength, 0.3, 0.65),
    Ranged("RearMaxCompression", &FConfiguration::RearMaxCompression, 0.15, 0.28),
    Ranged("RearMaxDroop", &FConfiguration::RearMaxDroop, 0.04, 0.18),
    Ranged("RearAntiRollRate", &FConfiguration::RearAntiRollRate, 0.0, 30000.0),
    Ranged("FrontAxleRollInertia", &FConfiguration::FrontAxleRollInertia, 20.0, 180.0),
    Ranged("RearAxleRollInertia", &FConfiguration::RearAxleRollInertia, 20.0, 180.0),
    Ranged("FrontRadiusArmLength", &FConfiguration::FrontRadiusArmLength, 0.85, 1.4),
    Ranged("RearRadiusArmLength", &FConfiguration::RearRadiusArmLength, 0.85, 1.4),
    Ranged("DriverMass", &FConfiguration::DriverMass, 0.0, 120.0),
    Ranged("PassengerMass", &FConfiguration::PassengerMass, 0.0, 120.0),
    Ranged("CargoMass", &FConfiguration::CargoMass, 0.0, 500.0),
    Ranged("RoofMass", &FConfiguration::RoofMass, 0.0, 200.0),
    Ranged("FuelMass", &FConfiguration::FuelMass, 0.0, 90.0),
    Ranged("CargoOffsetY", &FConfiguration::CargoOffsetY, -0.65, 0.65),
    Flag("FrontBarConnected", &FConfiguration::FrontBarConnected),
    Flag("RearBarConnected", &FConfiguration::RearBarConnected),
    Unsaved(&FConfiguration::RcsEquipmentMass, 0.0, 1000.0),
    Unsaved(&FConfiguration::RcsAirMass, 0.0, 300.0),
};
} // namespace KorvathConfigurationFields
